// The playlists-and-generation reads of the MySQL catalog against the harness's MariaDB:
// element lookups by keys and by category within a channel, the rows as maps, the colour
// rules, the media sources and the clock elements a template plans at an hour.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/mysql/daily_db/element_lookups.hpp"
#include "catalog/server_catalog.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace element_lookups_test {

using namespace nuv::catalog;
using nuv::testing::ScratchSchema;

// REF takes its songs from ABC; the last acronym holds a quote and a backslash. The songs
// here have no Track column, for the lookup of code-tracks in a table without one.
constexpr const char* kRows = R"(
ALTER TABLE zn_songs DROP COLUMN Track;
INSERT INTO zn_channel (ID, Acronym, Name, UseCommonChannel, RefChannel_Songs)
VALUES (1, 'ABC', 'Radio Abc', 1, NULL), (2, 'REF', 'Radio Ref', 0, 'ABC'), (3, 'O''K\\X', 'Radio Ok', 0, NULL);
INSERT INTO zn_songs (ID, Channel, Code, Title, Category, ValidityFrom, ValidityTo, ModifyDate)
VALUES (1, 'ABC', 'A1', 'Alpha', 'ROCK', '2024-03-05', NULL, '2024-03-05 10:11:12'),
       (2, '', 'A1', 'Common one', 'ROCK', NULL, NULL, NULL),
       (3, 'XYZ', 'A1', 'Other', 'ROCK', NULL, NULL, NULL),
       (4, 'ABC', 'B2', 'It''s \\ back', 'pop', NULL, NULL, NULL),
       (5, 'ABC', 'C3', 'Gamma', 'Rock', NULL, NULL, NULL),
       (6, 'O''K\\X', 'Q1', 'Quoted', 'ROCK', NULL, NULL, NULL),
       (7, 'ABC', 'D''4\\', 'Delta', 'JAZZ', NULL, NULL, NULL),
       (8, 'REF', 'A1', 'Own of REF', 'ROCK', NULL, NULL, NULL);
INSERT INTO zn_dcp (ID, Channel, Code, Title, Track)
VALUES (1, 'ABC', 'T1', 'Track two', 2), (2, 'ABC', 'T1', 'Track three', 3), (3, '', 'T1', 'Common two', 2);
INSERT INTO zn_source (ID, Name, Type, Path, Path1, Path2, Path3, CommandIn)
VALUES (2, 'Empty', 0, '', NULL, '', NULL, NULL),
       (1, 'Main', 1, '/media/main', '  ', ' /alt/two ', NULL, 'run in');
INSERT INTO zn_template (ID, Channel, Name) VALUES (10, 'ABC', 'Week A'), (11, 'XYZ', 'Week A'),
       (12, 'ABC', 'Bob''s \\ week');
INSERT INTO zn_template_week (ID, ID_Template, ID_Clock, DayOfWeek, BeginHour)
VALUES (1, 10, 100, 7, 50400000), (2, 10, 101, 1, 50400000), (3, 10, 0, 2, 0), (4, 11, 102, 7, 50400000),
       (5, 12, 103, 7, 0), (6, 10, 104, 7, 50400000);
INSERT INTO zn_clock_element (ID_Clock, Position, Title, Note, Filename, Duration, MarkIn, MarkOut)
VALUES (100, 2, 'Second', 'BREAK H', 'b.mp3', 30000, 100, 29000),
       (100, 1, 'First', 'CLOCKEVENTS', 'a.mp3', 60000, 0, 0),
       (101, 1, 'Monday', NULL, NULL, 0, 0, 0),
       (102, 1, 'Other channel', NULL, NULL, 0, 0, 0),
       (103, 1, 'Quoted', NULL, NULL, 0, 0, 0),
       (104, 1, 'Later week row', NULL, NULL, 0, 0, 0);
INSERT INTO zn_programs (ID, Title, Source, Filename) VALUES (20, 'Show', '4', 'show.mp4'), (21, 'Other', '6', NULL);
INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Filename, Fileaudio, RadioFileaudio)
VALUES (31, 21, 1, 'o1.mp4', NULL, NULL), (32, 20, 2, 's2.mp4', 's2.wav', 'r2.mp3'),
       (33, 20, 1, 's1.mp4', '', ''), (34, 99, 1, 'orphan.mp4', '', '');
INSERT INTO zn_shows_episodes (ID, Source) VALUES (40, '8');
INSERT INTO zn_colors (ID, Channel, TableName, GroupName, Category, ForeColor, BackColor)
VALUES (2, '', 'NOTE', '*BREAK*', NULL, '255', '16777215'), (1, 'ABC', 'songs', 'G1', 'ROCK', 0, 12.5);
INSERT INTO zn_shows_episodes_segment (ID, ID_Element, Segment, Filename) VALUES (50, 40, 1, 'e1.mp4');
)";

// One schema and one catalog serve the whole suite, so these tests only read. The one that drops
// tables makes a schema of its own.
class ElementLookupsTest : public nuv::testing::CatalogSuite<ElementLookupsTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_lookups", kRows); }
    void SetUp() override { ASSERT_TRUE(catalog_); }

    // Reduces an answer to its IDs in the order received, so that a comparison checks both which
    // rows came and their order. It returns a value, which rules out the ASSERT macros; a failed
    // read is recorded with ADD_FAILURE instead.
    static std::vector<std::string> ids(const CatalogResult<std::vector<RowMap>>& rows) {
        std::vector<std::string> ids;
        // Without this branch a failed read would look like an empty answer and pass the cases
        // that expect no rows.
        if (!rows) {
            ADD_FAILURE() << rows.error();
            return ids;
        }
        for (const RowMap& row : *rows) ids.push_back(row.at("id"));
        return ids;
    }
};

using Ids = std::vector<std::string>;

// The songs with code A1 are spread over ABC, the common channel '', XYZ and REF (rows 1, 2, 3 and
// 8), so the IDs that come back tell which channel was really searched.
TEST_F(ElementLookupsTest, RowsByKeysWithinTheChannel) {
    struct Case {
        const char* what;
        std::string channel;
        TableRef table;
        // Three lists in this order: codes, code-tracks and titles. A row that matches an entry of
        // one list is enough: code C3 with title ALPHA gives rows 5 and 1, returned by ID as 1, 5.
        ElementKeys keys;
        // Adds the rows whose Channel is empty to those of the channel.
        bool include_common;
        Ids expected;
    };
    const std::vector<Case> cases = {
        {"a code of the channel", "ABC", "songs", {{"A1"}, {}, {}}, false, {"1"}},
        {"with the common channel", "ABC", "songs", {{"A1"}, {}, {}}, true, {"1", "2"}},
        {"the channel named in any case", "abc", "songs", {{"A1"}, {}, {}}, false, {"1"}},
        {"REF takes its songs from ABC", "REF", "songs", {{"A1"}, {}, {}}, false, {"1"}},
        {"no channel: the text as written", "XYZ", "songs", {{"A1"}, {}, {}}, false, {"3"}},
        {"codes or titles, by ID", "ABC", "songs", {{"C3"}, {}, {"ALPHA"}}, false, {"1", "5"}},
        {"a title with a quote and a backslash", "ABC", "songs", {{}, {}, {"IT'S \\ BACK"}}, false, {"4"}},
        {"two backslashes are not one", "ABC", "songs", {{}, {}, {"IT'S \\\\ BACK"}}, false, {}},
        {"a code with a quote and a backslash", "ABC", "songs", {{"D'4\\"}, {}, {}}, false, {"7"}},
        {"a text that would end the literal", "ABC", "songs", {{"X' OR '1'='1"}, {}, {}}, true, {}},
        {"an acronym with a quote and a backslash", "O'K\\X", "songs", {{"Q1"}, {}, {}}, false, {"6"}},
        {"code and track", "ABC", "dcp", {{}, {"T1-2"}, {}}, false, {"1"}},
        {"code and track with the common channel", "ABC", "dcp", {{}, {"T1-2"}, {}}, true, {"1", "3"}},
        {"no Track column: code-tracks ignored", "ABC", "songs", {{}, {"A1-0"}, {}}, true, {}},
        {"no keys", "ABC", "songs", {}, true, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(catalog_->daily_playlists().find_by_keys(c.channel, c.table, c.keys, c.include_common)), c.expected) << c.what;
}

// Unlike the lookup by keys, this one takes no flag for the common channel: its rows are left out
// in every case. The category matches in any case of letters, as row 5 is stored as 'Rock' and is
// found for ROCK.
TEST_F(ElementLookupsTest, RowsOfACategoryNeverTheCommonOnes) {
    struct Case {
        std::string channel;
        TableRef table;
        std::string category;
        Ids expected;
    };
    // Row 3 of XYZ is also ROCK and must not appear for ABC. REF is expected to give exactly what
    // ABC gives, since its RefChannel_Songs names ABC.
    const std::vector<Case> cases = {
        {"ABC", "songs", "ROCK", {"1", "5"}},  // not 2, the common channel's
        {"REF", "songs", "ROCK", {"1", "5"}},  // ABC's songs, not its own 8
        {"O'K\\X", "songs", "ROCK", {"6"}},
        {"ABC", "songs", "JAZZ", {"7"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(catalog_->daily_playlists().rows_in_category(c.channel, c.table, c.category)), c.expected)
            << c.channel << " " << c.category;
}

// All values arrive as text, whatever the type of the column, so callers depend on these exact
// forms.
TEST_F(ElementLookupsTest, RowsComeAsMapsOfLowerCaseNames) {
    const auto rows = catalog_->daily_playlists().find_by_keys("ABC", "songs", {{"A1"}, {}, {}}, false);
    ASSERT_TRUE(rows.has_value()) << rows.error();
    // Has to be fatal: front() on an empty vector is undefined.
    ASSERT_EQ(rows->size(), 1u);
    const RowMap& row = rows->front();
    EXPECT_EQ(row.at("id"), "1");
    EXPECT_EQ(row.at("channel"), "ABC");
    EXPECT_EQ(row.at("title"), "Alpha");
    // The insert gives this song no MarkIn; the key is still there and reads 0.
    EXPECT_EQ(row.at("markin"), "0");
    EXPECT_EQ(row.at("artist"), "");  // NULL
    // Dates are written as eight digits, year first, with no separators: 2024-03-05 becomes
    // 20240305. The date with time below adds hours, minutes and seconds for fourteen digits.
    EXPECT_EQ(row.at("validityfrom"), "20240305");
    EXPECT_EQ(row.at("validityto"), "");
    EXPECT_EQ(row.at("modifydate"), "20240305101112");
    // The map's keys are matched exactly, so asking with the column's own spelling finds nothing,
    // and at() would throw.
    EXPECT_FALSE(row.contains("Title"));
}

// The channel goes into the statement as a placeholder with a bound value, never as text, which is
// what lets an acronym hold a quote or a backslash.
TEST_F(ElementLookupsTest, TheChannelClauseBindsTheReferencedChannel) {
    // REF refers to another channel for its songs only, so for clips it stays itself.
    const auto own = mysql::daily_db::channel_clause(catalog_->backend(), "REF", "clips", false);
    EXPECT_EQ(own.sql, "(Channel=?)");
    EXPECT_EQ(own.values, std::vector<nuv::domain::Value>{nuv::domain::Value::text("REF")});
    // The name is given in lower case and still resolves: the value bound is ABC, the channel REF
    // takes songs from. The common channel's empty name is fixed text in the clause, so only one
    // value is bound.
    const auto referenced = mysql::daily_db::channel_clause(catalog_->backend(), "ref", "songs", true);
    EXPECT_EQ(referenced.sql, "(Channel='' OR Channel=?)");
    EXPECT_EQ(referenced.values, std::vector<nuv::domain::Value>{nuv::domain::Value::text("ABC")});
}

TEST_F(ElementLookupsTest, SourcesByIdWithTheirAlternatePaths) {
    const auto sources = catalog_->daily_playlists().sources();
    ASSERT_TRUE(sources.has_value()) << sources.error();
    // Source 2 is inserted first, yet the answer is by ID. Path1 of source 1 is only blanks: it is
    // kept in its own field but left out of the list of alternates. Path2 goes into that list with
    // its surrounding spaces untouched. NULL paths and a NULL CommandIn read as empty text.
    const std::vector<SourceRecord> expected = {
        {1, 1, "Main", "/media/main", "  ", " /alt/two ", "", {" /alt/two "}, "run in"},
        {2, 0, "Empty", "", "", "", "", {}, ""},
    };
    EXPECT_EQ(*sources, expected);
}

// Every channel's rules by ID; colours read as the desktop program reads numbers.
TEST_F(ElementLookupsTest, ColourRulesOfEveryChannel) {
    const auto colors = catalog_->daily_playlists().colors();
    ASSERT_TRUE(colors.has_value()) << colors.error();
    // Rule 1 is inserted after rule 2 and comes first. The text '255' reads as the number 255, the
    // stored 12.5 comes back as 12, and the NULL Category as empty text.
    const std::vector<ColorRecord> expected = {
        {"ABC", "songs", "G1", "ROCK", 0, 12},
        {"", "NOTE", "*BREAK*", "", 255, 16777215},
    };
    EXPECT_EQ(*colors, expected);
}

// Follows a template by name and channel to its week row for the day and hour, and from there to
// the elements of that row's clock.
TEST_F(ElementLookupsTest, TheClockATemplatePlansAtAnHour) {
    // Position is not part of the record; it shows only in the order. In zn_clock_element 'Second'
    // is inserted before 'First', so the expected order has to come from sorting.
    const TemplateHourElement first{"CLOCKEVENTS", "First", "a.mp3", 60000, 0, 0};
    const TemplateHourElement second{"BREAK H", "Second", "b.mp3", 30000, 100, 29000};
    // For the elements stored with a NULL Note and Filename, which are expected as empty text.
    auto titled = [](const char* title) { return TemplateHourElement{"", title, "", 0, 0, 0}; };
    // Times are milliseconds since midnight: 14 * 3600 * 1000 = 50400000, the BeginHour of the
    // week rows in kRows.
    constexpr std::int64_t kTwoPm = 14 * 3600 * 1000;
    struct Case {
        const char* what;
        std::string name;
        std::string channel;
        nuv::domain::Date date;
        std::int64_t time;
        std::vector<TemplateHourElement> expected;
    };
    // 10 March 2024 is a Sunday, and template 10 has two week rows for day 7 at 14:00. Only clock
    // 100 of row 1 is used; the element of clock 104 from row 6 must not be added. XYZ has a
    // template of the same name, told apart by its channel. A time one second past the hour
    // matches no week row, because BeginHour has to be equal.
    const std::vector<Case> cases = {
        {"a Sunday is day 7, in position order", "Week A", "ABC", {2024, 3, 10}, kTwoPm, {first, second}},
        {"a Monday is day 1", "Week A", "ABC", {2024, 3, 11}, kTwoPm, {titled("Monday")}},
        {"only the start of the hour", "Week A", "ABC", {2024, 3, 10}, kTwoPm + 1000, {}},
        {"clock 0 plans nothing", "Week A", "ABC", {2024, 3, 12}, 0, {}},
        {"the template of the channel", "Week A", "XYZ", {2024, 3, 10}, kTwoPm, {titled("Other channel")}},
        {"a name with a quote and a backslash", "Bob's \\ week", "ABC", {2024, 3, 17}, 0, {titled("Quoted")}},
        {"no name", "", "ABC", {2024, 3, 10}, kTwoPm, {}},
        {"an unknown template", "Week B", "ABC", {2024, 3, 10}, kTwoPm, {}},
    };
    for (const Case& c : cases) {
        const auto elements = catalog_->daily_playlists().template_hour_elements(c.name, c.channel, c.date, c.time);
        ASSERT_TRUE(elements.has_value()) << c.what << ": " << elements.error();
        // Compares the elements in order, so a clock returned out of position order fails too.
        EXPECT_EQ(*elements, c.expected) << c.what;
    }
}

// Reads whole rows by the values of one numeric column. Neither the order of the values nor the
// case of the table's name matters.
TEST_F(ElementLookupsTest, RowsByColumnSegmentsAfterTheirParent) {
    struct Case {
        std::string table;
        std::string column;
        std::vector<std::int64_t> values;
        Ids expected;
    };
    // Programme 20 has segments 1 and 2 in rows 33 and 32, and programme 21 has row 31. Sorting by
    // parent and then by segment gives 33, 32, 31, which is neither the order of the IDs nor that
    // of the values asked for. The value -1 matches nothing. No values, or a table the catalog
    // does not know, give an empty answer, not an error.
    const std::vector<Case> cases = {
        {"PROGRAMS_SEGMENT", "ID_Element", {21, 20, -1}, {"33", "32", "31"}},  // by parent, then segment
        {"songs", "ID", {7, 3, 5}, {"3", "5", "7"}},
        {"songs", "ID", {}, {}},
        {"nothing", "ID", {1}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(catalog_->daily_playlists().rows_by_column(c.table, c.column, c.values)), c.expected) << c.table;
    // The result is a tail for an existing ORDER BY, hence the leading comma, and is empty for
    // tables that are not segments. The column differs by table: SegmentNumber for shows_segment,
    // Segment for shows_episodes_segment. 'xsegment' shows that ending in "segment" without the
    // underscore is not enough.
    EXPECT_EQ(mysql::daily_db::segment_order("shows_segment"), ", SegmentNumber");
    EXPECT_EQ(mysql::daily_db::segment_order("shows_episodes_segment"), ", Segment");
    EXPECT_EQ(mysql::daily_db::segment_order("songs"), "");
    EXPECT_EQ(mysql::daily_db::segment_order("xsegment"), "");
}

// A segment has no source of its own, so it takes that of its parent: rows 32 and 33 belong to
// programme 20 with Source '4', and row 50 to episode 40 with Source '8'. Programme 21 is no
// segment and uses its own '6'.
TEST_F(ElementLookupsTest, ElementFilesWithTheSourceOfSegmentParents) {
    // The answers follow the order of the requests. Row 34 points to programme 99, which does not
    // exist, so no file comes back for it.
    const std::vector<TableIds> requests = {
        {"programs_segment", {32, 33, 34}},  // 34's programme is gone
        {"clips", {}},                       // skipped
        {"programs", {21}},
        {"shows_episodes_segment", {50}},  // no RadioFileaudio column
    };
    auto files = catalog_->daily_playlists().element_files(requests);
    ASSERT_TRUE(files.has_value()) << files.error();
    // Guards the sort below, which reaches to begin() + 2 and would run past the end of a shorter
    // list.
    ASSERT_GE(files->size(), 2u);
    // Within a request the database's order.
    std::sort(files->begin(), files->begin() + 2,
              [](const ElementFile& a, const ElementFile& b) { return a.id < b.id; });
    // A NULL file name, as for programme 21, is expected as empty text, and so is an audio column
    // the table does not have.
    const std::vector<ElementFile> expected = {
        {"programs_segment", "s2.mp4", "s2.wav", "r2.mp3", 32, 4},
        {"programs_segment", "s1.mp4", "", "", 33, 4},
        {"programs", "", "", "", 21, 6},
        {"shows_episodes_segment", "e1.mp4", "", "", 50, 8},
    };
    EXPECT_EQ(*files, expected);
}

// A read that fails says so: an empty answer means nothing was found.
TEST_F(ElementLookupsTest, DatabaseFailuresAreErrors) {
    // A schema of its own, because its tables are dropped for good and the suite's schema must
    // stay whole for the other tests.
    ScratchSchema schema("cat_lookups_gone");
    schema.run("INSERT INTO zn_channel (ID, Acronym) VALUES (1, 'ABC')");
    // Opened before the tables are dropped, so the catalog still counts on them and its statements
    // fail in the database. A table it never knew gives an empty answer instead, as in the lookup
    // by column.
    auto catalog = nuv::testing::open_catalog(schema);
    ASSERT_TRUE(catalog);
    schema.run("DROP TABLE zn_songs; DROP TABLE zn_dcp; DROP TABLE zn_source; DROP TABLE zn_template_week; "
               "DROP TABLE zn_colors");
    // Builds the server's own message behind the "database: " prefix. The schema's name is part of
    // it, so it is taken from the schema and not written out.
    auto gone = [&](std::string_view table) {
        return "database: Table '" + schema.name() + "." + std::string(table) + "' doesn't exist";
    };
    EXPECT_EQ(catalog->daily_playlists().find_by_keys("ABC", "songs", {{"A1"}, {}, {}}, false).error().message(), gone("zn_songs"));
    EXPECT_EQ(catalog->daily_playlists().find_by_keys("ABC", "dcp", {{}, {"T1-2"}, {}}, false).error().message(), gone("zn_dcp"));
    EXPECT_EQ(catalog->daily_playlists().rows_in_category("ABC", "songs", "ROCK").error().message(), gone("zn_songs"));
    EXPECT_EQ(catalog->daily_playlists().rows_by_column("songs", "ID", std::vector<std::int64_t>{1}).error().message(),
              gone("zn_songs"));
    // The table clips is still there and is asked first, so the failure comes after a request that
    // could be answered.
    const std::vector<TableIds> requests = {{"clips", {1}}, {"songs", {1}}};
    EXPECT_EQ(catalog->daily_playlists().element_files(requests).error().message(), gone("zn_songs"));  // no partial list
    EXPECT_EQ(catalog->daily_playlists().sources().error().message(), gone("zn_source"));
    EXPECT_EQ(catalog->daily_playlists().colors().error().message(), gone("zn_colors"));
    EXPECT_EQ(catalog->daily_playlists().template_hour_elements("Week A", "ABC", {2024, 3, 10}, 0).error().message(),
              gone("zn_template_week"));
}

}  // namespace element_lookups_test
