// The lists that fill sheets against the harness's MariaDB: the choices of an element
// sheet (options, combo values, properties, artists, the channel's flag), the value lists
// of the setup sheets, and the searches of the pickers and of the song packets.

#include "catalog/mysql/sheet_db/pickers.hpp"
#include "catalog/server_catalog.hpp"
#include "catalog/sheet/sheet_layouts.hpp"
#include "db/db_test_support.hpp"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace nuv::catalog;
using mysql::MysqlCatalog;
using nuv::config::ChannelKind;
using nuv::domain::Value;
using nuv::testing::ScratchSchema;
using sheet::OptionSource;

// RAD is a radio channel; TV shows the common rows too and takes its songs from RAD. Each
// channel has its properties, one name standing once per channel; Allegro is common.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, UseCommonChannel, RefChannel_Songs, UpdatePlaylistsOnMediaModified)
  VALUES (1, 'RAD', 'Radio', 0, 0, NULL, 1), (2, 'TV', 'Televisione', 1, 1, 'RAD', 0);
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Album, Year, Category, GroupName) VALUES
  (1, 'RAD', 'S1', 'Alba', 'abba ', 'Primo', 1975, 'Pop', 'G1'),
  (2, 'RAD', 'S2', '50%_off', 'Beatles', 'Secondo', 1980, '  ', NULL),
  (3, 'TV', 'S3', '50 off', 'Zeta', '', 0, 'Tv', ''),
  (4, '', 'X_1', 'Comune', 'Coro', '', 0, 'Comune', '');
INSERT INTO zn_songs_artist (IdSong, Artist) VALUES (1, 'ABBA'), (3, 'Ospite TV');
INSERT INTO zn_automation (ID, Channel, Name, GroupName, Category) VALUES
  (7, '', 'Comune', 'GA', 'CA'), (8, 'RAD', 'Radio', 'GB', ''), (9, 'TV', 'Tele', '', '');
INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Dischi', 0, '/media'), (2, 'Linea', 1, '');
INSERT INTO zn_epg_category (ID, Code, Description) VALUES (4, 'N', 'News');
INSERT INTO zn_origin (ID, Description) VALUES (2, 'Studio'), (1, 'Archivio');
INSERT INTO zn_nationality (ID, Description) VALUES (1, 'Italia');
INSERT INTO zn_programdetails (ID, Typology, Details) VALUES (1, 'Musica', ''), (2, 'Film', 'Giallo'), (3, 'Zoo', ' ');
INSERT INTO zn_properties (ID, Channel, Description, GroupType) VALUES
  (1, 'RAD', 'Lento', 0), (2, 'RAD', 'Clip', 1), (3, '', 'Allegro', 0), (4, 'TV', 'Lento', 0), (5, 'TV', 'Clip', 1);
INSERT INTO zn_clips (ID, Channel, Title, GroupName) VALUES (1, 'RAD', 'Clip', 'time signal'), (2, 'RAD', 'Altro', 'Jingle');
INSERT INTO zn_commercials (ID, Channel, Title, Category) VALUES
  (1, '', 'Spot', 'Auto'), (2, 'RAD', 'Spot', 'Moda'), (3, 'TV', 'Spot', 'Cibo'), (4, '', 'Spot', '');
INSERT INTO zn_programs (ID, Channel, Code, Title) VALUES (1, 'RAD', 'P1', 'Programma');
INSERT INTO zn_programs_segment (ID_ELEMENT, Segment, Title) VALUES (1, 1, 'a'), (1, 2, 'b');
)";

class SheetListsTest : public nuv::testing::CatalogSuite<SheetListsTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_sheet_lists", kData); }
    static sheet::SheetLayout layout(TableRef table) {
        return *sheet::sheet_layout(table, ChannelKind::Radio, {});
    }
    static std::vector<std::string> texts(const std::vector<OptionItem>& items) {
        std::vector<std::string> listed;
        for (const OptionItem& item : items) listed.push_back(item.text);
        return listed;
    }
};

using Texts = std::vector<std::string>;

// The list of a combo field; none when the choices lack it.
Texts listed(const std::map<std::string, Texts>& choices, const std::string& name) {
    const auto found = choices.find(name);
    return found == choices.end() ? Texts{"(none)"} : found->second;
}

TEST_F(SheetListsTest, ChoicesOfASongsSheet) {
    sheet::SheetLayout songs = layout("songs");
    // A second select of automations reads the same list.
    sheet::Field second;
    second.name = "ID_AutomationDefault";
    second.kind = sheet::FieldKind::select(OptionSource::Automation);
    songs.fields.push_back(second);
    songs.fields.push_back(second);
    const SheetChoices choices = catalog_->elements().sheet_choices("songs", "TV", songs);

    // TV takes its songs from RAD and sees the common ones; the artists of the artist lists
    // join the songs' own, ordered without regard to case, both spellings of ABBA kept.
    EXPECT_EQ(listed(choices.choices, "artist"), (Texts{"abba", "ABBA", "Beatles", "Coro"}));
    EXPECT_EQ(choices.artists, listed(choices.choices, "artist"));
    EXPECT_EQ(listed(choices.choices, "category"), (Texts{"Comune", "Pop"}));
    EXPECT_EQ(listed(choices.choices, "groupname"), (Texts{"G1"}));
    EXPECT_EQ(texts(choices.options.at(OptionSource::Automation)), (Texts{"<None>", "<Default>", "Comune", "Radio"}));
    EXPECT_EQ(choices.options.at(OptionSource::Source),
              (std::vector<OptionItem>{{Value::text("1"), "Dischi", 0}, {Value::text("2"), "Linea", 1}}));
    EXPECT_EQ(texts(choices.options.at(OptionSource::EpgCategory)), (Texts{"", "N: News"}));
    EXPECT_EQ(texts(choices.options.at(OptionSource::Origin)), (Texts{"", "Archivio", "Studio"}));
    EXPECT_EQ(choices.options.at(OptionSource::Origin).front().code, Value::text("0"));
    EXPECT_EQ(texts(choices.options.at(OptionSource::MixerInput)), (Texts{"<None>", "3", "4", "5", "6", "7", "8"}));
    EXPECT_FALSE(choices.update_playlists_on_media_modified);

    // On RAD: its own rows only, and the channel's flag.
    const SheetChoices radio = catalog_->elements().sheet_choices("songs", "RAD", songs);
    EXPECT_EQ(listed(radio.choices, "artist"), (Texts{"abba", "ABBA", "Beatles"}));
    EXPECT_EQ(texts(radio.options.at(OptionSource::Automation)), (Texts{"<None>", "<Default>", "Radio"}));
    EXPECT_TRUE(radio.update_playlists_on_media_modified);

    EXPECT_EQ(catalog_->elements().sheet_choices("songs", "NOPE", layout("songs")), SheetChoices{});
    EXPECT_FALSE(catalog_->elements().sheet_choices("songs", "ALL", layout("songs")).update_playlists_on_media_modified);
}

// A property belongs to a channel: a sheet offers those its element's channel may carry, by
// the channel rules of the element's table (its own channel's, or those of the channel it
// takes the table from, and the common ones where it uses them); on every channel, all of
// them with their channels.
TEST_F(SheetListsTest, PropertiesFollowTheChannelRulesOfTheTable) {
    struct Case {
        std::string channel;
        TableRef table;
        std::vector<SheetProperty> offered;
    };
    const std::vector<Case> cases = {
        {"RAD", "songs", {{1, "Lento", "RAD"}}},
        {"TV", "songs", {{3, "Allegro", ""}, {1, "Lento", "RAD"}}},
        {"TV", "clips", {{5, "Clip", "TV"}}},
        {"CMN", "songs", {{3, "Allegro", ""}}},
        {"ALL", "songs", {{3, "Allegro", ""}, {1, "Lento", "RAD"}, {4, "Lento", "TV"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel + " " + std::string(c.table.name()));
        EXPECT_EQ(catalog_->elements().sheet_choices(c.table, c.channel, layout(c.table)).properties, c.offered);
    }
}

// The suggestions scan their whole table, so they are kept until the table's change stamp
// moves; a stamp of the last moments could hide a change made in the same second, so then
// they are read every time.
TEST_F(SheetListsTest, SuggestionsAreReadAgainWhenTheTableIsStamped) {
    const auto artists = [this] { return listed(catalog_->elements().sheet_choices("songs", "RAD", layout("songs")).choices, "artist"); };
    schema_->run("INSERT INTO table_last_update (TABLE_NAME, UPDATE_NAME, UPDATE_TIME) VALUES ('zn_songs:RAD', 'PC', '2020-01-01 10:00:00')");
    const Texts before = artists();
    EXPECT_EQ(before, (Texts{"abba", "ABBA", "Beatles"}));
    schema_->run("INSERT INTO zn_songs (ID, Channel, Title, Artist) VALUES (50, 'RAD', 'Nuova', 'Nuovo')");
    EXPECT_EQ(artists(), before);
    schema_->run("UPDATE table_last_update SET UPDATE_TIME='2020-01-01 10:00:01'");
    EXPECT_EQ(artists(), (Texts{"abba", "ABBA", "Beatles", "Nuovo"}));

    schema_->run("UPDATE table_last_update SET UPDATE_TIME=NOW()");
    EXPECT_EQ(artists(), (Texts{"abba", "ABBA", "Beatles", "Nuovo"}));
    schema_->run("INSERT INTO zn_songs (ID, Channel, Title, Artist) VALUES (51, 'RAD', 'Subito', 'Recente')");
    EXPECT_EQ(artists(), (Texts{"abba", "ABBA", "Beatles", "Nuovo", "Recente"}));

    schema_->run("DELETE FROM zn_songs WHERE ID IN (50, 51); DELETE FROM table_last_update");
}

TEST_F(SheetListsTest, ClipsListTheTimeSignalOnceAndTheirOwnProperties) {
    const SheetChoices clips = catalog_->elements().sheet_choices("clips", "RAD", layout("clips"));
    EXPECT_EQ(listed(clips.choices, "groupname"), (Texts{"Jingle", "time signal"}));
    EXPECT_EQ(clips.properties, (std::vector<SheetProperty>{{2, "Clip", "RAD"}}));
    EXPECT_EQ(texts(clips.options.at(OptionSource::ExecutionMode)).back(), "Use as background");

    schema_->run("UPDATE zn_clips SET GroupName='Spot' WHERE ID=1");
    const SheetChoices added = catalog_->elements().sheet_choices("clips", "RAD", layout("clips"));
    schema_->run("UPDATE zn_clips SET GroupName='time signal' WHERE ID=1");
    EXPECT_EQ(listed(added.choices, "groupname"), (Texts{"Jingle", "Spot", "Time Signal"}));
}

TEST_F(SheetListsTest, ValueListsOfTheSetupSheets) {
    const FieldValueLists colors = catalog_->elements().field_values("colors", "RAD");
    ASSERT_EQ(colors.group_names.size(), 12u);
    ASSERT_EQ(colors.categories.size(), 12u);
    EXPECT_EQ(colors.group_names[0], (NamedValues{"", {"G1", "GA", "GB", "Jingle", "time signal"}}));
    // The server compares with trailing blanks padded: blanks alone are no value.
    EXPECT_EQ(colors.categories[1], (NamedValues{"songs", {"Comune", "Pop", "Tv"}}));
    EXPECT_EQ(colors.group_names[8].name, "filters");

    const FieldValueLists channel = catalog_->elements().field_values("channel", "RAD");
    EXPECT_EQ(channel.sources, (std::vector<IdText>{{1, "Dischi"}, {2, "Linea"}}));
    EXPECT_EQ(channel.commercial_categories, (Texts{"Auto", "Moda"}));
    EXPECT_EQ(catalog_->elements().field_values("channel", "CMN").commercial_categories, (Texts{"Auto"}));

    const FieldValueLists settings = catalog_->elements().field_values("settings", "RAD");
    EXPECT_EQ(settings.automations, (std::vector<IdText>{{8, "Radio"}}));
    ASSERT_FALSE(settings.group_names.empty());
    EXPECT_EQ(settings.group_names[0], (NamedValues{"songs", {"G1"}}));
    EXPECT_EQ(settings.categories[0], (NamedValues{"songs", {"Pop"}}));
    EXPECT_EQ(catalog_->elements().field_values("settings", "ALL").automations.size(), 3u);
    EXPECT_EQ(catalog_->elements().field_values("settings", "CMN").automations, (std::vector<IdText>{{7, "Comune"}}));
    EXPECT_EQ(catalog_->elements().field_values("settings", "NOPE"), FieldValueLists{});

    const FieldValueLists content = catalog_->elements().field_values("content_type", "RAD");
    EXPECT_EQ(content.origins, (std::vector<IdText>{{1, "Archivio"}, {2, "Studio"}}));
    EXPECT_EQ(content.program_details, (std::vector<IdText>{{2, "Giallo (Film)"}, {1, "Musica"}, {3, "  (Zoo)"}}));
    EXPECT_EQ(catalog_->elements().field_values("users", "RAD"), FieldValueLists{});
}

TEST(ContainsPattern, EscapesTheWildcardsOfLike) {
    using mysql::sheet_db::contains_pattern;
    EXPECT_EQ(contains_pattern(" 50%_off "), "%50\\%\\_off%");
    EXPECT_EQ(contains_pattern("a\\b"), "%a\\\\b%");
    EXPECT_EQ(contains_pattern("   "), "%%");
}

TEST_F(SheetListsTest, SongSearchAndPickersMatchWildcardsLiterally) {
    const auto found = catalog_->elements().search_songs("TV", "50%_", 200);
    ASSERT_TRUE(found.has_value()) << found.error().message();
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front(), (PacketSong{2, "50%_off", "Beatles", "Secondo", 1980, "S2", ""}));

    // TV's songs are its own, the common ones and RAD's; every song for all channels.
    const auto tv = catalog_->elements().search_songs("TV", "", 200);
    ASSERT_TRUE(tv.has_value());
    EXPECT_EQ(tv->size(), 4u);
    EXPECT_EQ(catalog_->elements().search_songs("RAD", "_", 200)->size(), 1u) << "of RAD's songs only 50%_off holds an underscore";
    EXPECT_EQ(catalog_->elements().search_songs("ALL", "", 2)->size(), 2u);
    EXPECT_EQ(catalog_->elements().search_songs("NOPE", "", 2).error().message(), "database: canale NOPE non trovato");

    const auto picked = catalog_->elements().pick_elements("songs", "RAD", "s", 200);
    ASSERT_TRUE(picked.has_value()) << picked.error().message();
    ASSERT_EQ(picked->size(), 2u);
    EXPECT_EQ(picked->front().title, "50%_off");
    EXPECT_FALSE(picked->front().segments);

    const auto programs = catalog_->elements().pick_elements("programs", "ALL", "P1", 200);
    ASSERT_TRUE(programs.has_value()) << programs.error().message();
    ASSERT_EQ(programs->size(), 1u);
    EXPECT_EQ(programs->front().segments, 2);
    EXPECT_EQ(programs->front().artist, "");
}

}  // namespace
