// The fixed rules of deletion: plans per table, scan tables per usage class, link conditions,
// stored lists, and the file entries a deletion hands back.

#include "catalog/mysql/delete_db/delete_elements.hpp"
#include "catalog/mysql/delete_db/delete_rules.hpp"
#include "config/files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;
using namespace nuv::catalog::mysql;

// Keeps the plan's order, so comparing the result as a vector also fails when a link has moved.
std::vector<std::string> link_tables(const DeletePlan& plan) {
    std::vector<std::string> tables;
    for (const LinkRule& link : plan.links) tables.emplace_back(link.table.name());
    return tables;
}

TEST(DeleteRules, PlansByTable) {
    const auto songs = delete_plan("songs");
    ASSERT_TRUE(songs);
    EXPECT_EQ(songs->usage_class, (UsageClass{UsageKind::Element, ""}));
    EXPECT_EQ(link_tables(*songs), (std::vector<std::string>{"events", "songs_artist"}));
    EXPECT_EQ(songs->first_name_column, "title");
    EXPECT_EQ(songs->second_name_column, "artist");
    EXPECT_TRUE(songs->has_media);
    EXPECT_TRUE(songs->has_images);
    EXPECT_EQ(songs->list_kind, std::nullopt);

    struct Lookup {
        TableRef table;
        UsageClass usage;
    };
    // For lookups the class also carries the column that refers to the record, such as CopyR3 for
    // an origin. The users table has a plan although its class is None: its rows can be deleted,
    // but no search for their uses is made.
    const Lookup lookups[] = {
        {"origin", {UsageKind::Lookup, "CopyR3"}},
        {"nationality", {UsageKind::Lookup, "CopyR4"}},
        {"programdetails", {UsageKind::Lookup, "CopyR2"}},
        {"epg_category", {UsageKind::Lookup, "ID_EpgCategory"}},
        {"source", {UsageKind::Source, ""}},
        {"clock_list", {UsageKind::Clock, ""}},
        {"template", {UsageKind::Template, ""}},
        {"properties", {UsageKind::Property, ""}},
        {"content_type", {UsageKind::ContentType, ""}},
        {"users", {UsageKind::None, ""}},
    };
    for (const auto& [table, usage] : lookups) {
        const auto plan = delete_plan(table);
        ASSERT_TRUE(plan) << table;
        EXPECT_EQ(plan->usage_class, usage) << table;
    }
    // The column is part of the comparison. If only the kind counted, the loop above would accept
    // an origin planned with the column of a nationality.
    EXPECT_NE((UsageClass{UsageKind::Lookup, "CopyR3"}), (UsageClass{UsageKind::Lookup, "CopyR4"}));
    EXPECT_TRUE(delete_plan("source")->links.empty());
    EXPECT_EQ(delete_plan("compositions")->list_kind, "Compositions");
    EXPECT_EQ(delete_plan("manual_playlist")->list_kind, "Playlist");
    EXPECT_EQ(link_tables(*delete_plan("clock_list")), (std::vector<std::string>{"clock_element", "events"}));
    EXPECT_EQ(delete_plan("programs")->links[1].parent, "programs");
    // Rows referring to episodes and schedule lists go before those.
    EXPECT_EQ(link_tables(*delete_plan("shows")),
              (std::vector<std::string>{"events", "shows_clock_element", "shows_episodes_segment", "shows_episodes",
                                        "shows_episodes_schedule_element", "shows_episodes_schedule_list",
                                        "shows_segment"}));
    // Index 2 is shows_episodes_segment in the order above. It hangs on the episodes and not
    // directly on the show.
    EXPECT_EQ(delete_plan("shows")->links[2].parent, "shows_episodes");
    for (const TableRef table : {TableRef("song_packet"), TableRef("channel"), TableRef("playlist"),
                                 TableRef("recyclebin"), TableRef("properties_songs"), TableRef("settings_mix")})
        EXPECT_FALSE(delete_plan(table)) << table;
}

TEST(DeleteRules, ScanTablesByClass) {
    const auto tables = [](UsageClass usage) {
        std::vector<std::string> names;
        for (const UsageScanTable& scan : usage_scan_tables(usage)) names.emplace_back(scan.table.name());
        return names;
    };
    EXPECT_EQ(tables({UsageKind::Property, ""}),
              (std::vector<std::string>{"songs", "programs", "clips", "dcp", "commercials"}));
    EXPECT_EQ(tables({UsageKind::Lookup, "CopyR3"}).size(), 9u);
    EXPECT_EQ(tables({UsageKind::Source, ""}).size(), 9u);
    // An entry gives a table, the label its finds are reported under and the column their names
    // are read from. Segments of programs are reported as Programs.
    EXPECT_EQ(usage_scan_tables({UsageKind::ContentType, ""})[4],
              (UsageScanTable{"programs_segment", "Programs", "Title"}));
    // These classes get no scan tables. None is not searched, and the others are searched by
    // find_usages in fixed tables such as the clocks and the playlist.
    for (UsageKind kind : {UsageKind::None, UsageKind::Element, UsageKind::Filter, UsageKind::Rule, UsageKind::Clock,
                           UsageKind::Template})
        EXPECT_TRUE(usage_scan_tables({kind, ""}).empty());
}

TEST(DeleteRules, LinkConditions) {
    const auto songs = delete_plan("songs");
    // The prefix and the table make the stored table name: zn and songs give zn_songs. The ID
    // alone is not enough, since a clip may have the same number.
    EXPECT_EQ(expand_link_condition(songs->links[0], "zn", "songs", 7), "ID_ELEMENT=7 AND TABLE_ELEMENT='zn_songs'");
    EXPECT_EQ(expand_link_condition(songs->links[1], "zn", "songs", -7), "IDSONG=-7");
    // The link goes by user name, which is read from the user's row by its ID. That row must still
    // exist when the condition runs, or the subquery finds nothing.
    EXPECT_EQ(expand_link_condition(delete_plan("users")->links[0], "zn", "users", 7),
              "User IN (SELECT User FROM zn_users WHERE ID=7)");
    // The events belong to the episodes, which are found through the show's ID. They must go while
    // the episodes are still there, so the plan puts events first.
    EXPECT_EQ(expand_link_condition(delete_plan("shows")->links[0], "st", "shows", 3),
              "(ID_ELEMENT IN (SELECT DISTINCT ID FROM st_shows_episodes WHERE ID_SHOWS=3)) AND "
              "TABLE_ELEMENT='st_shows_episodes'");
    EXPECT_EQ(expand_link_condition(LinkRule{"songs_artist", "A=1", std::nullopt}, "zn", "songs", 7), "A=1");
}

TEST(DeleteRules, LinkConditionsBindTheirLiterals) {
    using nuv::db::BoundSql;
    using nuv::domain::Value;
    struct Case {
        LinkRule rule;
        std::string prefix;
        BoundSql expected;
    };
    // Quoted text becomes a question mark and its content a bound value, in order of appearance,
    // while the ID stays in the SQL as a number. In the last case {p} is expanded inside its
    // quotes, so the bound value is zn and not the placeholder.
    const std::vector<Case> cases = {
        {delete_plan("songs")->links[0], "zn", {"ID_ELEMENT=7 AND TABLE_ELEMENT=?", {Value::text("zn_songs")}}},
        {delete_plan("songs")->links[1], "zn", {"IDSONG=7", {}}},
        {delete_plan("shows")->links[0], "st",
         {"(ID_ELEMENT IN (SELECT DISTINCT ID FROM st_shows_episodes WHERE ID_SHOWS=7)) AND TABLE_ELEMENT=?",
          {Value::text("st_shows_episodes")}}},
        {LinkRule{"songs_artist", "A='{p}' OR B='' OR C=%ID%", std::nullopt}, "zn",
         {"A=? OR B=? OR C=7", {Value::text("zn"), Value::text("")}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bound_link_condition(c.rule, c.prefix, "songs", 7), c.expected) << c.rule.condition;
}

TEST(DeleteRules, StoredListsHoldTheirItems) {
    struct Case {
        std::string list;
        char separator;
        std::int64_t id;
        bool holds;
    };
    // An item must equal the ID as a whole: 5 is not in 15;25, nor 55 in 5. Spaces around items
    // and separators at either end do not matter. With a comma as separator, 5;3 is one single
    // item, which is not 5.
    const std::vector<Case> cases = {
        {";3;5;", ';', 5, true},  {"5;3", ';', 5, true},    {"3;5", ';', 5, true},   {"5", ';', 5, true},
        {"15;25", ';', 5, false}, {"3, 5", ',', 5, true},   {" 5 ,3", ',', 5, true}, {"15,25", ',', 5, false},
        {"", ',', 5, false},      {"5", ',', 55, false},    {"-5,3", ',', -5, true}, {"5;3", ',', 5, false},
    };
    for (const auto& c : cases) EXPECT_EQ(list_holds(c.list, c.separator, c.id), c.holds) << c.list << " " << c.id;
}

// An image handed back for removal: its folder up to the metadata folder, then a name that
// the remover joins under it. Names that would leave the folder are refused by the join.
TEST(DeleteRules, MetadataImagesAreRelativeNames) {
    // The split comes after the metadata folder, whatever its case, and the folder keeps its final
    // backslash. That is why full() can put the two parts together with nothing between them.
    EXPECT_EQ(metadata_image("D:\\Media\\METADATA\\cover.jpg"), (file_ref::Path{"D:\\Media\\METADATA\\", "cover.jpg"}));
    EXPECT_EQ(metadata_image("D:\\Media\\metadata\\a\\Metadata\\x.png"),
              (file_ref::Path{"D:\\Media\\metadata\\a\\Metadata\\", "x.png"}));
    // Without a metadata folder the whole path lands in the name, and the join below refuses it.
    EXPECT_EQ(metadata_image("D:\\Media\\x.png"), (file_ref::Path{"", "D:\\Media\\x.png"}));
    EXPECT_EQ(metadata_image("D:\\Media\\METADATA\\cover.jpg").full(), "D:\\Media\\METADATA\\cover.jpg");

    const std::filesystem::path folder = "/srv/shared/METADATA";
    EXPECT_EQ(nuv::config::join_under(folder, {metadata_image("D:\\Media\\METADATA\\cover.jpg").name}),
              std::filesystem::path("/srv/shared/METADATA/cover.jpg"));
    // A backslash separates folders for the join even where the system would take it as part of a
    // file name. A subfolder is refused like a step upwards, and so is a path that ends at the
    // folder and leaves no name.
    for (const char* stored : {"D:\\Media\\METADATA\\..\\..\\boot.ini", "D:\\Media\\METADATA\\sub\\x.jpg",
                               "D:\\Media\\METADATA\\..", "D:\\Media\\METADATA\\C:x.jpg", "D:\\Media\\METADATA\\",
                               "D:\\Media\\METADATA\\a/../../x", "D:\\Media\\x.png"})
        EXPECT_EQ(nuv::config::join_under(folder, {metadata_image(stored).name}), std::nullopt) << stored;
    // The names of playlists and compositions are their DESCRIPTION texts, joined the same way.
    for (const char* description : {"..", "..\\Other", "a/b", "C:list", "", "."})
        EXPECT_EQ(nuv::config::join_under("/srv/shared/RAD/Playlist", {description}), std::nullopt) << description;
}

}  // namespace
