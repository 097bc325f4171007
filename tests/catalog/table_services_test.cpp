// The small table services beside the table reader: detail groups, display columns, text
// membership and orders, record names, split clips' Artist, commercial export groups, the songs channels of a channel, rule names and the
// column-list rules of the reader.

#include "catalog/code_order.hpp"
#include "catalog/commercial_schedule.hpp"
#include "catalog/commsched/export_groups.hpp"
#include "catalog/detail_tables.hpp"
#include "catalog/mysql/sheet_db/songs_channels.hpp"
#include "catalog/mysql/table_reader.hpp"
#include "catalog/record_name.hpp"
#include "catalog/split/split_artist.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace nuv::catalog;
using columns::ResultColumn;

// An Artist splits into area and label only behind the "#SPLIT:" prefix, whose letters may be in
// either case and which must open the text. The area is digits with no leading zero, so 0 and 02
// both give nullopt. The label is all that follows the second colon and may not be empty:
// "#split:10:a:b" gives 10 and "a:b".
TEST(TableServices, SplitArtists) {
    struct Case {
        std::string_view artist;
        std::optional<split::SplitArtist> parts;
    };
    const Case cases[] = {
        {"#SPLIT:2:Top", split::SplitArtist{"2", "Top"}},
        {"#split:10:a:b", split::SplitArtist{"10", "a:b"}},  // the label keeps further colons
        {"#Split:9:x", split::SplitArtist{"9", "x"}},
        {"#SPLIT:0:Top", std::nullopt},   // area 0
        {"#SPLIT:02:Top", std::nullopt},  // a leading zero
        {"#SPLIT:2a:Top", std::nullopt},
        {"#SPLIT:2:", std::nullopt},  // no label
        {"#SPLIT::Top", std::nullopt},
        {"#SPLIT:2", std::nullopt},
        {"#SPLIT:", std::nullopt},
        {"SPLIT:2:Top", std::nullopt},
        {" #SPLIT:2:Top", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(split::parse_split_artist(c.artist), c.parts) << c.artist;
}

TEST(TableServices, CommercialExportGroups) {
    using commsched::ExportGroup;
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // C sends to B, B to A: the chain ends in A's group; a reference to no channel is none.
    const Pairs chain = {{"A", ""}, {"B", "A"}, {"C", "B"}, {"D", "X"}, {"E", "D"}};
    // D refers to X, which is not in the list, so D heads a group of its own and E joins it there.
    // B's and C's references both lead to A.
    const std::vector<ExportGroup> groups = commsched::build_export_groups(chain);
    EXPECT_EQ(groups, (std::vector<ExportGroup>{{"A", {"A", "B", "C"}}, {"D", {"D", "E"}}}));

    using Texts = std::vector<std::string>;
    // With the first argument false the groups play no part: the selection is the given channel
    // alone, even though B belongs to A's group.
    EXPECT_EQ(commsched::select_export_groups(false, "B", groups), (commsched::ExportSelection{{}, Texts{"B"}, false}));
    // C is looked up among the members, not just the heads, so the whole group of A is selected.
    // The texts then start with an empty one, ahead of the members.
    EXPECT_EQ(commsched::select_export_groups(true, "C", groups),
              (commsched::ExportSelection{{{"A", {"A", "B", "C"}}}, Texts{"", "A", "B", "C"}, true}));
    // A channel found in no group still gets one, holding only itself.
    EXPECT_EQ(commsched::select_export_groups(true, "Z", groups),
              (commsched::ExportSelection{{{"Z", {"Z"}}}, Texts{"", "Z"}, true}));
}

// Table names match in any ASCII case but are not trimmed, hence nullopt for "shows ". The lookup
// goes one level at a time: Shows leads to shows_episodes, which has a detail table of its own.
TEST(TableServices, DetailGroups) {
    EXPECT_EQ(table_group_columns("Shows"), (DetailGroup{"shows_episodes", "ID_Shows", "TITLE"}));
    EXPECT_EQ(table_group_columns("PROGRAMS"), (DetailGroup{"programs_segment", "ID_Element", "SEGMENT"}));
    EXPECT_EQ(table_group_columns("shows_episodes"), (DetailGroup{"shows_episodes_segment", "ID_Element", "SEGMENT"}));
    EXPECT_EQ(table_group_columns("properties"), (DetailGroup{"properties", "GroupType", "DESCRIPTION"}));
    EXPECT_EQ(table_group_columns("settings"), (DetailGroup{"settings", "Type", "TABLENAME"}));
    EXPECT_EQ(table_group_columns("songs"), std::nullopt);
    EXPECT_EQ(table_group_columns("shows "), std::nullopt);
}

TEST(TableServices, DisplayColumns) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"TAG", "Description"},       {"tag_schedule", "Description"}, {"Rules", "DESCRIPTION"},
        {"manual_playlist", "DESCRIPTION"}, {"settings", "TABLENAME"}, {"clock_list", "NAME"},
        {"song_packet", "TITLE"},     {"artist_packet", "ARTIST"},     {"epg_category", "CODE"},
        {"programdetails", "TYPOLOGY,DETAILS"}, {"songs", ""},         {"", ""},
    };
    // A table without a display column gives an empty text, not an error. For programdetails one
    // text carries two column names joined by a comma.
    for (const auto& [table, column] : cases) EXPECT_EQ(table_display_column(table), column) << table;
}

TEST(TableServices, MembershipIgnoringAsciiCase) {
    const std::vector<std::string> list = {"Title", "ARTIST", "Città"};
    EXPECT_TRUE(contains_ignore_case(list, "title"));
    EXPECT_TRUE(contains_ignore_case(list, "Artist"));
    // The bytes of "à" are the same on both sides, so folding the ASCII letters is enough for a
    // match.
    EXPECT_TRUE(contains_ignore_case(list, "CITTà"));
    EXPECT_FALSE(contains_ignore_case(list, "CITTÀ"));  // only A-Z fold
    EXPECT_FALSE(contains_ignore_case(list, "Titles"));
    EXPECT_FALSE(contains_ignore_case({}, ""));
}

// Codes sort by the number after their first two bytes, then by their text. "AB-3" counts as -3
// and "Z+4" as 4, so they fall before XY2 and between XY2 and XY10. A rest that is empty, not
// wholly a number or too big for 64 bits gets INT64_MAX, which puts those codes last, in byte
// order among themselves.
TEST(TableServices, NumberedCodes) {
    std::vector<std::string> codes = {"XY", "XY1A", "XY10", "XY2", "AB-3", "Z+4", "AB", "XY99999999999999999999",
                                      "XYé"};
    std::stable_sort(codes.begin(), codes.end(), numbered_code_less);
    EXPECT_EQ(codes, (std::vector<std::string>{"AB-3", "XY2", "Z+4", "XY10", "AB", "XY", "XY1A",
                                               "XY99999999999999999999", "XYé"}));
    EXPECT_EQ(numbered_code_key("XY10"), (std::pair<std::int64_t, std::string_view>{10, "XY10"}));
    EXPECT_EQ(numbered_code_key("XY-").first, INT64_MAX);
    EXPECT_EQ(numbered_code_key("Aé5").first, INT64_MAX);  // the rest starts inside a character
    // "é" takes two bytes in UTF-8, so the rest is "5".
    EXPECT_EQ(numbered_code_key("é5").first, 5);
    EXPECT_EQ(numbered_code_key("10").first, INT64_MAX);
}

// The parts are joined with " - " only when both are filled and differ by more than letter case;
// "Spot" and "SPOT" give the first spelling alone.
TEST(TableServices, RecordNames) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"Volare", "Modugno", "Volare - Modugno"},
        {"Volare", "", "Volare"},
        {"", "Modugno", "Modugno"},
        {"", "", ""},
        {"Spot", "SPOT", "Spot"},
        {"Spot", "Spots", "Spot - Spots"},
    };
    for (const auto& [first, second, name] : cases) EXPECT_EQ(join_name_parts(first, second), name);
}

// The argument lists characters to leave out of the forbidden ones; the others keep their fixed
// order.
TEST(TableServices, ForbiddenNameCharacters) {
    using Chars = std::vector<std::string>;
    EXPECT_EQ(forbidden_name_chars(""), (Chars{"\"", "<", ">", "|", ":", "*", "?", "\\", "/"}));
    EXPECT_EQ(forbidden_name_chars("<>"), (Chars{"\"", "|", ":", "*", "?", "\\", "/"}));
    EXPECT_EQ(forbidden_name_chars("\"<>|:*?\\/"), Chars{});
}

TEST(TableServices, SongsChannelsOfAChannel) {
    EXPECT_EQ(mysql::sheet_db::ref_songs_channel(nullptr), std::nullopt);
    nuv::db::Channel channel;
    channel.acronym = "RAD";
    EXPECT_EQ(mysql::sheet_db::ref_songs_channel(&channel), (std::vector<std::string>{"RAD"}));
    channel.use_common_channel = true;
    channel.ref_settings = {{"REFCHANNEL_SONGS", "TV"}};
    // With use_common_channel set, the empty channel follows the own acronym, and the channel
    // named in the settings comes last.
    EXPECT_EQ(mysql::sheet_db::ref_songs_channel(&channel), (std::vector<std::string>{"RAD", "", "TV"}));
    // The setting now names the channel itself, and RAD is still listed only once.
    channel.ref_settings = {{"RefChannel_Songs", "RAD"}};
    EXPECT_EQ(mysql::sheet_db::ref_songs_channel(&channel), (std::vector<std::string>{"RAD", ""}));
}

TEST(TableServices, CommercialScheduleOrder) {
    // Lower-casing here reaches beyond ASCII, unlike in contains_ignore_case: ÉTÉ and été tie as
    // channels, so b's priority 1 puts it ahead of a's 2.
    CommercialScheduleRecord a, b, c;
    a.channel = "ÉTÉ";
    a.priority = 2;
    b.channel = "été";
    b.priority = 1;
    c.channel = "Abc";
    c.priority = 9;
    std::vector<ScheduleEntry> entries = {
        {a, 1, 600, 1}, {b, 2, 600, 1}, {c, 3, 600, 1}, {c, 3, 300, 1}, {b, 2, 600, 2}, {b, 4, 600, 2},
    };
    std::stable_sort(entries.begin(), entries.end(), schedule_entry_less);
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> order;
    for (const auto& entry : entries) order.emplace_back(entry.time, entry.position, entry.occurrence);
    // By time; then channel lower-cased (Abc before été, which ÉTÉ also is), priority,
    // occurrence, position.
    EXPECT_EQ(order, (std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>>{
                         {300, 3, 1}, {600, 3, 1}, {600, 2, 1}, {600, 2, 2}, {600, 4, 2}, {600, 1, 1}}));
}

// Names come out sorted by name, not in the list's order: " 12 ,3" gives "Alfa, Beta". Blanks
// around a number are ignored, but "03" does not match rule 3, and numbers without a rule are
// dropped. A rule with an empty name still takes its place, which leaves the leading comma for
// "5,1".
TEST(TableServices, RuleNamesOfARulesList) {
    const std::vector<mysql::RuleDescription> rules = {{1, "Zeta"}, {3, "Alfa"}, {12, "Beta"}, {5, ""}};
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"3, 1,7", "Alfa, Zeta"},
        {" 12 ,3", "Alfa, Beta"},
        {"03", ""},
        {"", ""},
        {"7", ""},
        {"5,1", ", Zeta"},
    };
    for (const auto& [list, text] : cases) EXPECT_EQ(mysql::rule_list_text(list, rules), text) << list;
}

TEST(TableServices, ColumnListRules) {
    std::vector<ResultColumn> columns = {{"ID", "int(11)"}, {"PWD", "varchar(5)"}, {"User", "varchar(5)"},
                                         {"pwd", "text"},   {"Pwd2", "text"}};
    // Columns are removed in place by their whole name in any letter case, so both PWD and pwd go
    // while Pwd2 stays; the rest keep their order.
    mysql::drop_password_columns(columns);
    EXPECT_EQ(columns, (std::vector<ResultColumn>{{"ID", "int(11)"}, {"User", "varchar(5)"}, {"Pwd2", "text"}}));
    // The position counts from 0.
    EXPECT_EQ(mysql::utc_column_position(std::vector<ResultColumn>{{"ID", "int"}, {"datetimeutc", "datetime"}}), 1u);
    EXPECT_EQ(mysql::utc_column_position(columns), std::nullopt);
    // A MARKOUT of 0 stands for the end of the clip: with DURATION 5000 and MARKIN 100 the length
    // is 4900, and with MARKOUT 3000 it is 2900.
    EXPECT_EQ(mysql::mark_length_column("TotLength"),
              (mysql::ComputedColumn{"TotLength", "bigint(20)", "(IF(MARKOUT=0,DURATION,MARKOUT)-MARKIN)"}));
}

}  // namespace
