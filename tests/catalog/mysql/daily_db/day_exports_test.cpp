// What the export of a day, the mirror blocks and the missing-files checks read and mark,
// against the harness's MariaDB: block-begin notes newest day first, mirror blocks from a
// day on, the export mark of a day's status row, the media flags of an element table.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace day_exports_test {

using namespace nuv::catalog;
using nuv::domain::Date;
using nuv::domain::DateTime;

// The status table comes with the day's own tables; a schema that has it already keeps its
// own.
constexpr const char* kRows = R"(
CREATE TABLE IF NOT EXISTS zn_playlist_status (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  DT_Element date DEFAULT NULL,
  MissingTime int(11) DEFAULT 0,
  Exported datetime DEFAULT NULL,
  RuntimeStart int(11) DEFAULT 0,
  RuntimeEnd int(11) DEFAULT 0,
  RuntimeStartDay int(11) DEFAULT 0,
  LastUpdate datetime DEFAULT NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;
INSERT INTO zn_playlist (ID, Channel, DT_Element, Table_Element, Title, BlockType)
VALUES (1, 'A', '2024-03-03', 'NOTE', 'BLOCKBEGIN Morning', 0),
       (2, 'A', '2024-03-05', 'NOTE', 'BLOCKBEGIN Evening', 0),
       (3, 'A', NULL, 'NOTE', 'BLOCKBEGIN', 0),
       (4, 'A', '2024-03-05', 'NOTE', 'BLOCKEND', 0),
       (5, 'B', '2024-03-04', 'NOTE', 'BLOCKBEGIN Of B', 0),
       (6, 'A', '2024-03-04', 'zn_songs', 'BLOCKBEGIN a song', 0),
       (7, 'O''K\\X', '2024-03-02', 'NOTE', 'BLOCKBEGIN Quoted', 0),
       (10, 'A', '2024-03-05', 'zn_blocks', 'Mirror', 2),
       (11, 'A', '2024-03-05', 'zn_blocks', 'Mirror', 2),
       (12, 'A', '2024-03-04', 'zn_blocks', 'Before', 2),
       (13, 'A', '2024-03-06', 'zn_blocks', 'Copy', 1),
       (14, 'A', '2024-03-07', 'zn_blocks', 'Later', 2),
       (15, 'B', '2024-03-06', 'zn_blocks', 'Of B', 2),
       (16, 'A', '2024-03-08', 'zn_songs', 'Not a block', 2);
INSERT INTO zn_playlist_status (ID, Channel, DT_Element, MissingTime, Exported)
VALUES (1, 'A', '2024-03-05', 5, NULL);
INSERT INTO zn_songs (ID, Title, MediaExist) VALUES (1, 'a', 7), (2, 'b', 7), (3, 'c', 7), (9, 'd', 7), (10, 'e', 7);
INSERT INTO zn_automation (ID, Name) VALUES (1, 'No flag');
)";

class DayExportsTest : public nuv::testing::CatalogSuite<DayExportsTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_day_exports", kRows); }
    // Stops a test before its body when the suite's catalog did not open, since the bodies use
    // catalog_ unchecked.
    void SetUp() override { ASSERT_TRUE(catalog_); }
};

// A note counts only with the channel, a day, the table NOTE and a title that starts with
// BLOCKBEGIN. For A this leaves out row 3, which has no day, row 4, a BLOCKEND, and row 6, a song
// with a similar title. The quoted channel shows that its acronym reaches the query unchanged, and
// a channel without notes gives an empty list, not an error.
TEST_F(DayExportsTest, BlockBeginNotesNewestDayFirst) {
    const struct {
        const char* channel;
        std::vector<BlockBeginNote> expected;
    } cases[] = {
        {"A", {{"BLOCKBEGIN Evening", {2024, 3, 5}}, {"BLOCKBEGIN Morning", {2024, 3, 3}}}},
        {"O'K\\X", {{"BLOCKBEGIN Quoted", {2024, 3, 2}}}},
        {"C", {}},
    };
    for (const auto& c : cases) {
        NUV_ASSERT_OK(const auto notes, catalog_->daily_playlists().block_begin_notes(c.channel));
        EXPECT_EQ(notes, c.expected) << c.channel;
    }
}

TEST_F(DayExportsTest, MirrorBlocksFromTheFirstDayOn) {
    NUV_ASSERT_OK(const auto blocks, catalog_->daily_playlists().playlist_blocks("A", {2024, 3, 5}));
    // The first day itself is included. Rows 10 and 11 have the same day and title and give one
    // block. Row 12 is too early, row 13 has BlockType 1, row 15 belongs to B and row 16 is not in
    // zn_blocks.
    EXPECT_EQ(blocks, (std::vector<MirrorBlock>{{{2024, 3, 5}, "Mirror"}, {{2024, 3, 7}, "Later"}}));
    // A's last mirror block is on 7 March, so asking from the 9th succeeds with an empty list.
    NUV_ASSERT_OK(const auto none, catalog_->daily_playlists().playlist_blocks("A", {2024, 3, 9}));
    EXPECT_TRUE(none.empty());
}

TEST_F(DayExportsTest, ExportMarksMakeOneStatusRowADay) {
    const DateTime at{2024, 3, 6, 10, 11, 12, 0};
    // 5 March already has a status row, which must be updated in place: it keeps its ID and its
    // MissingTime of 5.
    NUV_EXPECT_OK(catalog_->daily_playlists().set_playlist_exported("A", {2024, 3, 5}, at));
    NUV_EXPECT_OK(catalog_->daily_playlists().set_playlist_exported("A", {2024, 3, 6}, at));
    // MySQL and MariaDB by default count an UPDATE that sets the same value as zero rows changed.
    // Code that took that zero for a missing row would add a second one here.
    NUV_EXPECT_OK(catalog_->daily_playlists().set_playlist_exported("A", {2024, 3, 6}, at));  // the same second again
    NUV_EXPECT_OK(catalog_->daily_playlists().set_playlist_exported("O'K\\X", {2024, 3, 6}, at));
    // A later export of the same day replaces the earlier time in the row already made.
    NUV_EXPECT_OK(catalog_->daily_playlists().set_playlist_exported("O'K\\X", {2024, 3, 6}, {2024, 3, 6, 11, 0, 0, 0}));
    EXPECT_EQ(rows_of("zn_playlist_status", "ID, Channel, DT_Element, MissingTime, Exported", "ID"),
              "1|A|2024-03-05|5|2024-03-06 10:11:12|\n"
              "2|A|2024-03-06|0|2024-03-06 10:11:12|\n"
              "3|O'K\\X|2024-03-06|0|2024-03-06 11:00:00|\n");
}

// Each song starts at 7, a value the call does not write, so 7 in the result means untouched. Of
// the ids looked for, 2 is listed as missing and gets 0, while 1 and 3 get 1. Song 9 is listed as
// missing but was not looked for, so it keeps its 7, as does song 10, in neither list.
TEST_F(DayExportsTest, MediaFlagsOfTheRowsLookedFor) {
    const std::vector<std::int64_t> ids = {1, 2, 3};
    const std::vector<std::int64_t> missing = {2, 9};
    const std::vector<std::int64_t> none;
    const struct {
        const char* what;
        const char* table;
        // These members are references, so the vectors must be declared before the cases and
        // outlive them.
        const std::vector<std::int64_t>& ids;
        const std::vector<std::int64_t>& missing;
        const char* expected;  // MediaExist of 1, 2, 3, 9, 10
    } cases[] = {
        {"found and missing", "zn_songs", ids, missing, "1|0|1|7|7|"},
        {"the table in capitals", "ZN_SONGS", ids, missing, "1|0|1|7|7|"},
        {"nothing missing", "zn_songs", ids, none, "1|1|1|7|7|"},
        {"no rows to flag", "zn_songs", none, missing, "7|7|7|7|7|"},
        {"a table the database lacks", "zn_nothing", ids, missing, "7|7|7|7|7|"},
        {"a table without the column", "zn_automation", ids, missing, "7|7|7|7|7|"},
    };
    for (const auto& c : cases) {
        // The cases share the same five songs, so the flags of the case before are wiped first.
        schema_->run("UPDATE zn_songs SET MediaExist=7");
        // A table that the database lacks, or one without the MediaExist column, is passed over
        // and still reported as success.
        NUV_EXPECT_OK(catalog_->daily_playlists().set_media_exist(c.table, c.ids, c.missing));
        std::string flags;
        // Each row ends in a newline, which is dropped so that the five flags form one short text.
        for (char cell : rows_of("zn_songs", "MediaExist", "ID"))
            if (cell != '\n') flags += cell;
        EXPECT_EQ(flags, c.expected) << c.what;
    }
}

// More ids than one statement takes: every row flagged, or after a failure in the last
// statement none.
TEST_F(DayExportsTest, MediaFlagsOfManyRowsAreWrittenAllOrNothing) {
    // seq_101_to_4600 is a virtual table of MariaDB's Sequence engine, which yields 4500 numbers.
    // Starting above 100 keeps these rows apart from the fixed songs.
    schema_->run("INSERT INTO zn_songs (ID, Title, MediaExist) SELECT seq, 'm', 7 FROM seq_101_to_4600");
    std::vector<std::int64_t> ids, missing;
    for (std::int64_t id = 101; id <= 4600; ++id) {
        ids.push_back(id);
        // Every third id is missing: there are 1533 multiples of 3 up to 4600 and 33 up to 100,
        // which leaves 1500 missing and 3000 found.
        if (id % 3 == 0) missing.push_back(id);
    }
    // The filter and the grouping travel in the table argument, so the result is one line per flag
    // value with its count instead of thousands of rows.
    const auto flags = [] { return rows_of("zn_songs WHERE ID > 100 GROUP BY MediaExist", "MediaExist, COUNT(*)"); };
    // The refused row is the last id, so the earlier ones have been written by the time the error
    // comes.
    schema_->run("CREATE TRIGGER refused BEFORE UPDATE ON zn_songs FOR EACH ROW IF NEW.ID = 4600 "
                 "THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'flag rifiutato'; END IF");
    const auto refused = catalog_->daily_playlists().set_media_exist("zn_songs", ids, missing);
    // Dropped before the assertion, which could leave the test, and before the second call, which
    // must meet no obstacle.
    schema_->run("DROP TRIGGER refused");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "database: flag rifiutato");
    // All 4500 rows still have their 7: what was written before the failure has been undone too.
    EXPECT_EQ(flags(), "7|4500|\n");

    // The same call with the trigger gone succeeds, so the refusal above came from the trigger and
    // not from the number of ids.
    NUV_EXPECT_OK(catalog_->daily_playlists().set_media_exist("zn_songs", ids, missing));
    EXPECT_EQ(flags(), "0|1500|\n1|3000|\n");
    // The added rows must go, because the flag test on the five fixed songs reads the whole of
    // zn_songs and would find them too.
    schema_->run("DELETE FROM zn_songs WHERE ID > 100");
}

}  // namespace day_exports_test
