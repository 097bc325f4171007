// A channel's day read from the harness's MariaDB: its rows in Position, ID order with every
// column in its field, each with a copy of its element's row, notes never with one, the
// segments of programmes with their programme's group, category and title, and the element
// rows of a table in the order of the ids asked.

#include "catalog/mysql/daily_db/day_rows.hpp"

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace day_rows_test {

using namespace nuv::catalog;
using nuv::domain::Date;

// Day 5 March 2024 of R1: songs named in two letter cases, the same song twice, a song that
// is gone, a table the database lacks, notes in two letter cases with an ID_Element, two
// segments of programme 20 and one of a programme that is gone. Row 19 is another day's, 20
// another channel's.
constexpr const char* kRows = R"(
INSERT INTO zn_songs (ID, Channel, Title, Category, ValidityFrom, ModifyDate) VALUES
  (3, 'R1', 'Tre', 'POP', NULL, '2024-03-05 07:08:09'), (7, 'R1', 'Sette', 'ROCK', '2024-01-02', NULL);
INSERT INTO zn_programs (ID, Title, Category, GroupName) VALUES (20, 'Il programma', 'TALK', 'MATTINA'),
  (21, NULL, NULL, NULL);
INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title) VALUES
  (31, 20, 1, 'Parte uno'), (32, 21, 1, 'Senza titolo'), (34, 99, 1, 'Orfana');
INSERT INTO zn_playlist (ID, Channel, DT_Element, Position, Table_Element, ID_Element, Id_Id, ChannelDB, Title,
    Category, Note, Filename, Fileaudio, RadioFileaudio, Certificate, Duration, RunTime, RunTimeEnd, Adjustable,
    Suspended, Chain, Errors, ModifiedByUser, IgnoredUnimportantRules, Segment, ID_Shows, ID_Episode,
    EpisodesNumber, BlockDays, BlockType, BlockDate, BreakDate, ClockBeginHour, SpotType, ID_Filter, CheckBit,
    ID_ClockElement, ID_SourcePlaylistElement, OnAirMarkIn, OnAirMarkOut, OnAirDuration, MarkIn, Volume,
    RefrainMixOut) VALUES
  (10, 'R1', '2024-03-05', 2, 'zn_songs', 7, 'k10', 'R1', 'Sette', 'ROCK', 'n', 'f.mp4', 'a.wav', 'r.mp3', 'VM14',
    180000, 3600000, 3780000, 1, 0, 1, NULL, 1, 1, 2, 3, 4, 5, 6, 7, '2024-03-01', '2024-03-02', 3600000, 8, 9, 1,
    11, 12, 100, 170000, 169900, 100, 90, 22),
  (9, 'R1', '2024-03-05', 2, 'ZN_SONGS', 7, 'k9', '', '', '', '', '', '', '', NULL, 0, 0, 0, 0, 0, 0, 1, 0, 0,
    0, 0, 0, 0, 0, 0, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
  (11, 'R1', '2024-03-05', 1, 'NOTE', 7, 'k11', '', 'BREAK 1', '', 'BREAK 1', '', '', '', NULL, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
  (12, 'R1', '2024-03-05', 3, 'zn_programs_segment', 31, 'k12', '', '', '', '', '', '', '', NULL, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
  (13, 'R1', '2024-03-05', 4, 'zn_programs_segment', 34, 'k13', '', '', '', '', '', '', '', NULL, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
  (14, 'R1', '2024-03-05', 5, 'zn_songs', 404, 'k14', '', '', '', '', '', '', '', NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
  (15, 'R1', '2024-03-05', 6, 'zn_gone', 5, 'k15', '', '', '', '', '', '', '', NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
  (16, 'R1', '2024-03-05', 7, 'note', 3, 'k16', '', '', '', '', '', '', '', NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
  (17, 'R1', '2024-03-05', 8, 'zn_programs_segment', 32, 'k17', '', '', '', '', '', '', '', NULL, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
  (19, 'R1', '2024-03-06', 1, 'zn_songs', 3, 'k19', '', '', '', '', '', '', '', NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
  (20, 'TV1', '2024-03-05', 1, 'zn_songs', 3, 'k20', '', '', '', '', '', '', '', NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
)";

// The day of most rows above. Rows 19 and 20 differ from it by date or by channel, and a read that
// dropped either condition would return them too.
constexpr Date kDay{2024, 3, 5};

// The rows are inserted once for the suite and the tests leave them as they are, so the tests
// share one schema and can run in any order. A test that changes a table here has to put it back
// itself.
class DayRowsTest : public nuv::testing::CatalogSuite<DayRowsTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_day_rows", kRows); }
    void SetUp() override { ASSERT_TRUE(catalog_); }
};

// Keeps three outcomes apart for the comparisons below: no element or no such key gives nullopt,
// while a key whose column was NULL gives an empty string. A plain string result would merge a
// missing programme with a programme full of NULLs.
std::optional<std::string> entry(const DailyRow& row, const char* key) {
    if (!row.element) return std::nullopt;
    const auto found = row.element->find(key);
    if (found == row.element->end()) return std::nullopt;
    return found->second;
}

// Walks the whole day of R1 against a table of expected rows. Positions run from 1 to 8 with 2
// used twice, so nine rows come back, and the tie at 2 is settled by ID: 9 before 10, although 10
// is inserted first.
TEST_F(DayRowsTest, TheDayInPositionAndIdOrderWithTheElementsItPlays) {
    NUV_ASSERT_OK(const auto day, catalog_->daily_playlists().read_playlist("R1", kDay));
    // The optionals follow entry(). Row 13 has its segment but no programme, so the three
    // programme keys are absent; row 17 has programme 21, whose columns are NULL, so the same keys
    // exist and are empty. A song has no parent_title key at all, but does have a group, which is
    // empty here.
    const struct {
        std::int64_t id;
        std::optional<std::string> title;  // the element's; none without an element
        std::optional<std::string> parent_title;
        std::optional<std::string> group;
        std::optional<std::string> category;
    } expected[] = {
        {11, std::nullopt, std::nullopt, std::nullopt, std::nullopt},  // a note, whatever its ID_Element
        {9, "Sette", std::nullopt, "", "ROCK"},                        // Position 2, then ID
        {10, "Sette", std::nullopt, "", "ROCK"},                       // the same element again
        {12, "Parte uno", "Il programma", "MATTINA", "TALK"},          // the programme's
        {13, "Orfana", std::nullopt, std::nullopt, std::nullopt},      // its programme is gone
        {14, std::nullopt, std::nullopt, std::nullopt, std::nullopt},  // the song is gone
        {15, std::nullopt, std::nullopt, std::nullopt, std::nullopt},  // the table is not there
        {16, std::nullopt, std::nullopt, std::nullopt, std::nullopt},  // a note in lower case
        {17, "Senza titolo", "", "", ""},                              // a programme of NULLs
    };
    // Fatal, because the loop indexes expected by the size of day and would run past its end if
    // more rows came back.
    ASSERT_EQ(day.size(), std::size(expected));
    for (std::size_t i = 0; i < day.size(); ++i) {
        // Adds the row's ID to the message of a failure inside the loop, since the assertions are
        // the same for all rows.
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(day[i].id, expected[i].id);
        EXPECT_EQ(entry(day[i], "title"), expected[i].title);
        EXPECT_EQ(entry(day[i], "parent_title"), expected[i].parent_title);
        EXPECT_EQ(entry(day[i], "groupname"), expected[i].group);
        EXPECT_EQ(entry(day[i], "category"), expected[i].category);
        EXPECT_EQ(day[i].row_id, 0u);
        EXPECT_FALSE(day[i].late);
    }
    // The element's row in the map forms of the day's rows.
    EXPECT_EQ(entry(day[2], "modifydate"), "");
    // Index 2 is row 10, which plays song 7. Its ModifyDate is NULL and reads as an empty text,
    // and its ValidityFrom 2024-01-02 reads as the digits 20240102, without separators.
    EXPECT_EQ(entry(day[2], "validityfrom"), "20240102");
}

// Row 10 fills the columns with recognisable values, and the row read back is compared with one
// built by hand. Row 9 serves for the opposite cases: Errors set and dates NULL.
TEST_F(DayRowsTest, EveryColumnInItsField) {
    NUV_ASSERT_OK(const auto day, catalog_->daily_playlists().read_playlist("R1", kDay));
    // Guards the indexes 1 and 2 used below. Row 11 is at Position 1, then come 9 and 10 at
    // Position 2, so day[2] is row 10.
    ASSERT_GE(day.size(), 3u);
    const DailyRow& row = day[2];
    // Fields not assigned below keep their defaults and are compared as well: suspended stays
    // false for the stored 0, and errors stays false for the stored NULL.
    DailyRow expected;
    expected.id = 10;
    expected.key = "k10";
    expected.table_element = "zn_songs";
    expected.id_element = 7;
    expected.channel = "R1";
    expected.title = "Sette";
    expected.category = "ROCK";
    expected.note = "n";
    expected.filename = "f.mp4";
    expected.fileaudio = "a.wav";
    expected.radiofileaudio = "r.mp3";
    expected.certificate = "VM14";
    expected.duration = 180000;
    expected.run_time = 3600000;
    expected.run_time_end = 3780000;
    expected.adjustable = true;
    expected.chain = true;
    expected.modified_by_user = true;
    expected.ignored_unimportant_rules = true;
    expected.segment = 2;
    expected.id_shows = 3;
    expected.id_episode = 4;
    expected.episodes_number = 5;
    expected.block_days = 6;
    expected.block_type = 7;
    expected.block_date = Date{2024, 3, 1};
    expected.break_date = Date{2024, 3, 2};
    expected.clock_begin_hour = 3600000;
    expected.spot_type = 8;
    expected.id_filter = 9;
    expected.check_bit = 1;
    expected.id_clock_element = 11;
    expected.id_source_playlist_element = 12;
    expected.on_air_mark_in = 100;
    expected.on_air_mark_out = 170000;
    expected.on_air_duration = 169900;
    expected.position = 2;
    // Three marks are given in the INSERT. The others are left to the table's defaults and have to
    // equal the defaults of the struct, because marks is compared as a whole.
    expected.marks.markin = 100;
    expected.marks.volume = 90;
    expected.marks.refrainmixout = 22;
    expected.element = row.element;
    EXPECT_EQ(row.key, expected.key);
    EXPECT_EQ(row.table_element, expected.table_element);
    EXPECT_EQ(row.channel, expected.channel);
    EXPECT_EQ(row.title, expected.title);
    EXPECT_EQ(row.category, expected.category);
    EXPECT_EQ(row.note, expected.note);
    EXPECT_EQ(row.filename, expected.filename);
    EXPECT_EQ(row.fileaudio, expected.fileaudio);
    EXPECT_EQ(row.radiofileaudio, expected.radiofileaudio);
    EXPECT_EQ(row.certificate, expected.certificate);
    // Both rows pass through the same list, so one comparison covers the numeric fields. When it
    // fails, the index in the message is the place in this list, counting r.id as 0. A new numeric
    // field has to be added here to be checked.
    const auto numbers = [](const DailyRow& r) {
        return std::vector<std::int64_t>{r.id, r.id_element, r.duration, r.segment, r.id_shows, r.id_episode,
                                         r.episodes_number, r.block_days, r.block_type, r.clock_begin_hour,
                                         r.spot_type, r.id_filter, r.check_bit, r.id_clock_element,
                                         r.id_source_playlist_element, r.position, r.run_time, r.run_time_end,
                                         r.on_air_mark_in, r.on_air_mark_out, r.on_air_duration};
    };
    EXPECT_EQ(numbers(row), numbers(expected));
    // The same approach for the booleans, where index 1 is suspended and index 3 is errors.
    const auto flags = [](const DailyRow& r) {
        return std::vector<bool>{r.adjustable, r.suspended, r.chain, r.errors, r.modified_by_user,
                                 r.ignored_unimportant_rules};
    };
    EXPECT_EQ(flags(row), flags(expected));  // Errors NULL reads false
    EXPECT_EQ(row.block_date, expected.block_date);
    EXPECT_EQ(row.break_date, expected.break_date);
    EXPECT_EQ(row.marks, expected.marks);
    // Row 9 stores Errors as 1, the counterpart of the NULL in row 10, so a reader that always
    // gave false would fail here.
    EXPECT_TRUE(day[1].errors);
    EXPECT_FALSE(day[1].block_date.has_value());  // NULL
}

// A channel or day without rows is an empty result and not an error: NUV_ASSERT_OK has to pass
// before the size is looked at.
TEST_F(DayRowsTest, DaysWithoutRows) {
    const struct {
        const char* channel;
        Date day;
        std::size_t rows;
    } cases[] = {
        {"R1", {2024, 3, 6}, 1},
        {"TV1", kDay, 1},
        {"R1", {2024, 3, 7}, 0},
        {"", kDay, 0},
        {"r1'\\", kDay, 0},
    };
    for (const auto& c : cases) {
        NUV_ASSERT_OK(const auto day, catalog_->daily_playlists().read_playlist(c.channel, c.day));
        EXPECT_EQ(day.size(), c.rows) << c.channel;
    }
}

TEST_F(DayRowsTest, ElementRowsInTheOrderOfTheIds) {
    // Reduces the rows to their ids as text, in the order returned. The at() call throws if a row
    // lacks the lower-case key "id", so the key's presence is checked too.
    const auto ids_of = [](const std::vector<RowMap>& rows) {
        std::vector<std::string> ids;
        for (const RowMap& row : rows) ids.push_back(row.at("id"));
        return ids;
    };
    using Ids = std::vector<std::int64_t>;
    using Texts = std::vector<std::string>;
    // The result follows the ids asked, not the table: 7, 3, 7 gives 7 then 3, the repeated id
    // counting once at its first place. An id without a row is skipped, so 404, 3 gives 3. No ids,
    // or a table the database lacks, give an empty list without an error.
    const struct {
        const char* table;
        Ids ids;
        Texts expected;
    } cases[] = {
        {"zn_songs", {7, 3, 7}, {"7", "3"}},
        {"ZN_SONGS", {404, 3}, {"3"}},
        {"zn_songs", {}, {}},
        {"zn_gone", {1}, {}},
        {"zn_programs_segment", {34, 31}, {"34", "31"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        NUV_ASSERT_OK(const auto rows, catalog_->daily_playlists().playlist_element_refs(c.table, c.ids));
        EXPECT_EQ(ids_of(rows), c.expected);
    }
    // Element rows asked for directly carry the programme's entries just as those of a day do.
    // Segment 31 belongs to programme 20; the programme of segment 34 does not exist, so its row
    // comes back without the parent_title key.
    NUV_ASSERT_OK(const auto segments, catalog_->daily_playlists().playlist_element_refs("zn_programs_segment", Ids{31, 34}));
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].at("parent_title"), "Il programma");
    EXPECT_EQ(segments[0].at("groupname"), "MATTINA");
    EXPECT_FALSE(segments[1].contains("parent_title"));
}

TEST_F(DayRowsTest, NoPlaylistTableReadsAnEmptyDay) {
    // The table is away just while the second catalog opens. It is back, with R1's rows in it,
    // before the day is read, so the empty day comes from what that catalog found when it opened
    // and not from an empty table.
    schema_->run("RENAME TABLE zn_playlist TO zn_playlist_gone");
    auto bare = nuv::testing::open_catalog(*schema_);
    // Renamed back before the assertion on bare: a fatal failure there would otherwise leave the
    // rest of the suite without its playlist table.
    schema_->run("RENAME TABLE zn_playlist_gone TO zn_playlist");
    ASSERT_TRUE(bare);
    NUV_ASSERT_OK(const auto day, bare->daily_playlists().read_playlist("R1", kDay));
    EXPECT_TRUE(day.empty());
}

}  // namespace day_rows_test
