// Clocks and show clocks read from the harness's MariaDB: heads, element rows with every
// column, the rows the elements name (one statement per table), and the clocks and elements
// of many clocks at once.

#include "catalog/mysql/clock_db/clock_reading.hpp"
#include "catalog/mysql/clock_db/filter_rows.hpp"
#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/mysql/daily_db/row_maps.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clock_reading_test {

using namespace nuv::catalog;
using nuv::domain::DateTime;

// Clock 10 of RAD holds a song twice (the second time in upper case), a note with an id, a
// filter written in mixed case, a block, a parametric entry, a song that is gone and a second
// element at position 1 (after the first by ID). Clock 13 has elements but no head.
constexpr const char* kRows = R"(
CREATE TABLE zn_blocks (ID int(11) NOT NULL, Title varchar(50), PRIMARY KEY (ID));
INSERT INTO zn_blocks VALUES (3, 'Blocco');
INSERT INTO zn_channel (ID, Acronym, Name) VALUES (1, 'RAD', 'Radio Uno');
INSERT INTO zn_songs (ID, Channel, Title, Category, GroupName, Duration, MarkIn, MarkOut)
VALUES (1, 'RAD', 'Uno', 'ROCK', 'G1', 10000, 0, 0), (2, 'RAD', 'Due', 'POP', 'G1', 20000, 1000, 12999);
INSERT INTO zn_filters (ID, Channel, Description, Table_Element) VALUES (7, 'RAD', 'Rock e pop', 'zn_songs'),
  (6, 'RAD', 'Misto', 'zn_songs');
INSERT INTO zn_filters_detail (IDFilter, Element, ValueFrom) VALUES (7, 'Category', 'ROCK'), (7, 'category', 'POP'),
  (7, 'GroupName', 'G1'), (6, 'GroupName', 'G1'), (6, 'Category', 'ROCK'), (6, 'artist', 'X'), (6, 'category', 'POP');
INSERT INTO zn_clock_list (ID, Channel, Name, ReplaceName, Duration, IDAutomation, Note, RulesList, CreationDate,
  ModifyDate)
VALUES (10, 'RAD', 'Mattina', 'Alba', 3600000, 4, 'nota', ' 7,3,-1,x,12.9', '2024-01-02 03:04:05', NULL),
       (11, '', 'Comune', NULL, 0, 0, NULL, NULL, NULL, NULL), (12, 'TV1', 'Tele', NULL, 0, 0, NULL, '', NULL, NULL);
INSERT INTO zn_clock_element (ID, ID_Clock, Position, Table_Element, ID_Element, Title, Channel, Category, Note,
  Filename, Fileaudio, RadioFileaudio, Duration, RunTime, Adjustable, Suspended, Chain, ModifiedByUser,
  ID_EpisodeSchedule, Segment, BlockDays, BlockType, SkipIfWithoutAnnounce, MarkIn, MarkOut, Intro, Outtro, RefrainIn,
  RefrainOut, MixIn, MixOut, ShortMarkIn, ShortMarkOut, Volume, ExecutionMode, FadeInOffset, FadeOutOffset,
  ShortMarkFadeInOffset, ShortMarkFadeOutOffset, ShortMarkMixIn, ShortMarkMixOut, RefrainFadeInOffset,
  RefrainFadeOutOffset, RefrainMixIn, RefrainMixOut)
VALUES (101, 10, 1, 'zn_songs', 1, 'Uno', 'RAD', 'ROCK', 'n', 'uno.mp3', 'uno.wav', 'uno-r.mp3', 10000, 500, NULL, 1,
  1, 0, 6, 2, 3, 4, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 90, 2, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20);
INSERT INTO zn_clock_element (ID, ID_Clock, Position, Table_Element, ID_Element, Title) VALUES
  (100, 10, 2, 'ZN_SONGS', 1, 'Uno ancora'), (102, 10, 1, 'NOTE', 5, 'BLOCKBEGIN News'),
  (103, 10, 3, 'Zn_Filters', 7, 'Filtro'), (104, 10, 4, 'zn_blocks', 3, 'Blocco'),
  (105, 10, 5, 'PARAMETRIC-X', 5, 'Parametrico'), (106, 10, 6, 'zn_songs', 99, 'Sparita'),
  (110, 11, 1, 'zn_songs', 2, 'Due'), (111, 11, 0, 'NOTE', 0, 'Prima'), (130, 13, 1, 'zn_songs', 1, 'Orfana');
INSERT INTO zn_shows (ID, Channel, Title, Duration) VALUES (20, 'RAD', 'Spettacolo', 99), (21, NULL, NULL, 0);
INSERT INTO zn_shows_clock_element (ID, ID_Clock, Position, Table_Element, ID_Element, Title) VALUES
  (200, 20, 1, 'zn_songs', 2, 'Due'), (201, 20, 2, 'zn_filters', 7, 'Filtro'), (202, 10, 1, 'zn_songs', 1, 'Altro');
)";

class ClockReadingTest : public nuv::testing::CatalogSuite<ClockReadingTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_clock_reading", kRows); }
    void SetUp() override { ASSERT_TRUE(catalog_); }
};

std::vector<std::string> titles(const std::vector<ClockElementRow>& elements) {
    std::vector<std::string> seen;
    for (const auto& e : elements) seen.push_back(e.element.title + (e.row ? ":" + e.row->at("id") : ":-"));
    return seen;
}

TEST_F(ClockReadingTest, HeadAndElementRowsWithEveryColumn) {
    NUV_ASSERT_OK(const auto clock, catalog_->clocks().read_clock_full(10));
    ASSERT_TRUE(clock.has_value());
    ClockRecord head;
    head.id = 10;
    head.channel = "RAD";
    head.name = "Mattina";
    head.replace_name = "Alba";
    head.duration = 3600000;
    head.id_automation = 4;
    head.note = "nota";
    head.rules = {7, 3, 12};
    head.creation_date = DateTime{2024, 1, 2, 3, 4, 5, 0};
    EXPECT_EQ(clock->head, head);

    ClockElementRecord first;
    first.marks = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 90, 2, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    first.id = 101;
    first.channel = "RAD";
    first.table_element = "zn_songs";
    first.id_element = 1;
    first.title = "Uno";
    first.filename = "uno.mp3";
    first.fileaudio = "uno.wav";
    first.radio_fileaudio = "uno-r.mp3";
    first.duration = 10000;
    first.category = "ROCK";
    first.note = "n";
    first.run_time = 500;
    first.position = 1;
    first.adjustable = false;  // NULL
    first.suspended = true;
    first.chain = true;
    first.id_episode_schedule = 6;
    first.segment = 2;
    first.block_days = 3;
    first.block_type = 4;
    first.skip_if_without_announce = true;
    ASSERT_FALSE(clock->elements.empty());
    EXPECT_EQ(clock->elements[0].element, first);
}

// The editor's rows: one song row for both elements that name it, the filter with its first
// category and group, none for the note, the block, the parametric entry and the gone song.
TEST_F(ClockReadingTest, EditorRowsOfTheElements) {
    NUV_ASSERT_OK(const auto clock, catalog_->clocks().read_clock_full(10));
    ASSERT_TRUE(clock.has_value());
    EXPECT_EQ(titles(clock->elements),
              (std::vector<std::string>{"Uno:1", "BLOCKBEGIN News:-", "Uno ancora:1", "Filtro:7", "Blocco:-",
                                        "Parametrico:-", "Sparita:-"}));
    const RowMap& filter = *clock->elements[3].row;
    EXPECT_EQ(filter.at("category"), "ROCK");
    EXPECT_EQ(filter.at("groupname"), "G1");
    EXPECT_EQ(filter.at("description"), "Rock e pop");
    EXPECT_FALSE(filter.contains("averagelength"));
    EXPECT_EQ(clock->elements[2].row, clock->elements[0].row);
}

// The export's rows: every table element's row once, keyed by its table in lower case; the
// block's too, the filter as a plain row, nothing for the note and the parametric entry.
TEST_F(ClockReadingTest, ExportRowsByTableAndId) {
    NUV_ASSERT_OK(const auto clock, catalog_->clocks().read_clock(10));
    ASSERT_TRUE(clock.has_value());
    EXPECT_EQ(clock->elements.size(), 7u);
    std::vector<std::string> keys;
    for (const auto& [key, row] : clock->rows) keys.push_back(key.first + ":" + std::to_string(key.second));
    EXPECT_EQ(keys, (std::vector<std::string>{"zn_blocks:3", "zn_filters:7", "zn_songs:1"}));
    EXPECT_FALSE(clock->rows.at({"zn_filters", 7}).contains("category"));
    EXPECT_EQ(clock->rows.at({"zn_songs", 1}).at("title"), "Uno");
}

TEST_F(ClockReadingTest, NoneWithoutAHead) {
    for (std::int64_t id : {13, 999}) {
        NUV_ASSERT_OK(const auto read, catalog_->clocks().read_clock(id));
        EXPECT_FALSE(read.has_value()) << id;
        NUV_ASSERT_OK(const auto full, catalog_->clocks().read_clock_full(id));
        EXPECT_FALSE(full.has_value()) << id;
    }
}

TEST_F(ClockReadingTest, ShowClocksMadeFromTheShow) {
    NUV_ASSERT_OK(const auto show, catalog_->clocks().read_show_clock(20));
    ASSERT_TRUE(show.has_value());
    ClockRecord head;
    head.id = 20;
    head.channel = "RAD";
    head.name = "Spettacolo";
    EXPECT_EQ(show->head, head);  // no length, rules or dates, whatever the show holds
    EXPECT_EQ(titles(show->elements), (std::vector<std::string>{"Due:2", "Filtro:7"}));  // not clock 10's show rows
    EXPECT_EQ(show->elements[1].row->at("category"), "ROCK");

    NUV_ASSERT_OK(const auto bare, catalog_->clocks().read_show_clock(21));
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->head.channel, "");
    EXPECT_EQ(bare->head.name, "");
    EXPECT_TRUE(bare->elements.empty());
    NUV_ASSERT_OK(const auto none, catalog_->clocks().read_show_clock(22));
    EXPECT_FALSE(none.has_value());
}

TEST_F(ClockReadingTest, ClocksAndElementsOfMany) {
    const std::vector<std::string> channels = {"RAD", ""};
    NUV_ASSERT_OK(const auto clocks, catalog_->clocks().clocks_of_channels(channels));
    std::vector<std::int64_t> ids;
    for (const auto& clock : clocks) ids.push_back(clock.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{10, 11}));
    EXPECT_TRUE(clocks[1].rules.empty());

    const std::vector<std::int64_t> asked = {11, 10, 404};
    NUV_ASSERT_OK(const auto elements, catalog_->clocks().clock_elements_of(asked));
    std::vector<std::string> seen;
    for (const auto& e : elements) seen.push_back(std::to_string(e.clock) + ":" + std::to_string(e.element.id));
    EXPECT_EQ(seen, (std::vector<std::string>{"10:101", "10:102", "10:100", "10:103", "10:104", "10:105", "10:106",
                                              "11:111", "11:110"}));
    NUV_ASSERT_OK(const auto no_clocks, catalog_->clocks().clocks_of_channels({}));
    EXPECT_TRUE(no_clocks.empty());
    NUV_ASSERT_OK(const auto no_elements, catalog_->clocks().clock_elements_of({}));
    EXPECT_TRUE(no_elements.empty());
}

// A filter's details by their element upper-cased, equal ones in their stored order.
TEST_F(ClockReadingTest, FilterDetailsSortedByElement) {
    NUV_ASSERT_OK(const auto details, mysql::clock_db::filter_details(catalog_->backend(), 6));
    std::vector<std::string> seen;
    for (const auto& detail : details) seen.push_back(detail.element + "=" + detail.value_from);
    EXPECT_EQ(seen, (std::vector<std::string>{"artist=X", "Category=ROCK", "category=POP", "GroupName=G1"}));
    NUV_ASSERT_OK(const auto none, mysql::clock_db::filter_details(catalog_->backend(), 404));
    EXPECT_TRUE(none.empty());
}

// Repeated ids give their row once, in ID order; a table the database lacks gives none.
TEST_F(ClockReadingTest, RowsByIds) {
    NUV_ASSERT_OK(auto conn, catalog_->backend().pool().acquire());
    const std::vector<std::int64_t> ids = {2, 1, 2};
    NUV_ASSERT_OK(const auto rows, mysql::select_by_ids(catalog_->backend(), *conn, "ZN_Songs", ids));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("id"), "1");
    EXPECT_EQ(rows[1].at("id"), "2");
    NUV_ASSERT_OK(const auto none, mysql::select_by_ids(catalog_->backend(), *conn, "zn_nothing", ids));
    EXPECT_TRUE(none.empty());
}

}  // namespace clock_reading_test
