// Edits of a day carried to the channels that share its playlist, against the harness's
// MariaDB: the copies with the same key take the element, duration and marks, whatever
// their day; each channel touched is stamped once; one log line per row with copies; and a
// failure anywhere leaves every copy and stamp as it was.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/mysql/daily_db/carried_edits.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace carried_edits_test {

using namespace nuv::catalog;
using nuv::domain::Date;

// B and C play A's playlist, D another's. K1 is copied into B and C (and D), K2 twice into B
// on two days, K3 once into B, K4 nowhere.
constexpr const char* kRows = R"(
INSERT INTO zn_channel (ID, Acronym, Name, RefChannel_Playlist)
VALUES (1, 'A', 'Source', NULL), (2, 'B', 'Copy B', 'A'), (3, 'C', 'Copy C', 'A'), (4, 'D', 'Other', 'X');
INSERT INTO zn_playlist (ID, Channel, DT_Element, Position, Id_Id, Table_Element, ID_Element, Title, Duration,
  MarkIn, MarkOut, RunTime)
VALUES (1, 'A', '2024-03-05', 1, 'K1', 'zn_songs', 5, 'Own', 1000, 0, 900, 0),
       (2, 'B', '2024-03-05', 1, 'K1', 'zn_songs', 5, 'Copy', 1000, 0, 900, 0),
       (3, 'C', '2024-03-05', 4, 'K1', 'zn_songs', 5, 'Copy', 1000, 0, 900, 0),
       (4, 'D', '2024-03-05', 1, 'K1', 'zn_songs', 5, 'Not shared', 1000, 0, 900, 0),
       (5, 'B', '2024-03-05', 2, 'K2', 'zn_songs', 6, 'Copy', 1000, 0, 900, 0),
       (6, 'B', '2024-03-06', 2, 'K2', 'zn_songs', 6, 'Copy', 1000, 0, 900, 0),
       (7, 'B', '2024-03-05', 3, 'K3', 'zn_songs', 7, 'Copy', 1000, 0, 900, 0);
)";

// Builds an edited row whose carried fields all differ from what kRows stores: zn_clips for
// zn_songs, 2000 for 1000, marks 10 and 1900 for 0 and 900. A copy that took the edit can thus be
// told from one that did not, and a title wrongly carried would show as Edited.
DailyRow edited(std::string key, std::int64_t id_element, std::int64_t run_time) {
    DailyRow row;
    row.key = std::move(key);
    row.table_element = "zn_clips";
    row.id_element = id_element;
    row.duration = 2000;
    row.marks.markin = 10;
    row.marks.markout = 1900;
    row.marks.intro = 500;  // not carried
    row.title = "Edited";   // not carried
    row.run_time = run_time;
    return row;
}

class CarriedEditsTest : public nuv::testing::CatalogSuite<CarriedEditsTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_day_carried", kRows); }
    void SetUp() override { ASSERT_TRUE(catalog_); }

    // Reads the whole of zn_playlist, not just the copies, so that a write to A's own rows or to
    // D's shows up in the comparison as well. Each row becomes one line in ID order, with a bar
    // after each column.
    static std::string copies() {
        return rows_of("zn_playlist", "ID, Channel, DT_Element, Position, Table_Element, ID_Element, Title, Duration, "
                       "MarkIn, MarkOut", "ID");
    }
};

// Run times are milliseconds from the day's midnight and may fall outside the day. 5'400'000 is an
// hour and a half; 48'600'000 is 13:30, which prints the same 01:30:00 since the text has no AM or
// PM. 90'000'000 is 25 hours and moves to the next day. -500 is half a second before midnight and
// is cut down to 11:59:59 of the day before, while midnight itself prints as 12:00:00.
TEST(CarriedEditTime, TheDaysMidnightPlusTheRunTimeOnTheTwelveHourClock) {
    const Date day{2024, 3, 5};
    const struct {
        std::int64_t run_time;
        const char* expected;
    } cases[] = {
        {5'400'000, "05-03-2024 01:30:00"},
        {48'600'000, "05-03-2024 01:30:00"},
        {90'000'000, "06-03-2024 01:00:00"},
        {-500, "04-03-2024 11:59:59"},
        {0, "05-03-2024 12:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mysql::daily_db::carried_edit_time(day, c.run_time), c.expected) << c.run_time;
}

TEST_F(CarriedEditsTest, CopiesTakeTheEditAndEachChannelIsStampedOnce) {
    // K1 has copies in B and C, K2 two in B and K3 one in B. The blank key and K4 have nothing to
    // reach and must be passed over without stopping the rows after them.
    const std::vector<DailyRow> rows = {edited("K1", 9, 5'400'000), edited("  ", 9, 0), edited("K4", 9, 0),
                                        edited("K2", 10, 90'000'000), edited("K3", 11, 48'600'000)};
    NUV_ASSERT_OK(const auto log, catalog_->daily_playlists().propagate_playlist_edit("A", {2024, 3, 5}, rows, "saver"));
    // The entries follow the order of the edited rows. A channel is named once per copy, so K2,
    // copied into B on two days, gives "B, B". The time comes from the edited row: 90'000'000 ms
    // after 5 March is 01:00 on 6 March, whatever day the copies have.
    const std::vector<LogEntry> expected = {
        {"A", "Propagated [A]  Playlist element [05-03-2024 01:30:00] edit to Channel(s) B, C", 4},
        {"A", "Propagated [A]  Playlist element [06-03-2024 01:00:00] edit to Channel(s) B, B", 4},
        {"A", "Propagated [A]  Playlist element [05-03-2024 01:30:00] edit to Channel(s) B", 4},
    };
    EXPECT_EQ(log, expected);
    // The copies keep their own day, position and title. Row 1 is the edited channel's own and
    // stays as it was, as does row 4, whose channel D follows X although its key is K1 too.
    EXPECT_EQ(copies(),
              "1|A|2024-03-05|1|zn_songs|5|Own|1000|0|900|\n"
              "2|B|2024-03-05|1|zn_clips|9|Copy|2000|10|1900|\n"
              "3|C|2024-03-05|4|zn_clips|9|Copy|2000|10|1900|\n"
              "4|D|2024-03-05|1|zn_songs|5|Not shared|1000|0|900|\n"
              "5|B|2024-03-05|2|zn_clips|10|Copy|2000|10|1900|\n"
              "6|B|2024-03-06|2|zn_clips|10|Copy|2000|10|1900|\n"
              "7|B|2024-03-05|3|zn_clips|11|Copy|2000|10|1900|\n");
    // Four rows of B changed, through three keys, yet B has a single stamp. The stamp's name
    // carries the channel in lower case and the user is stored in capitals.
    EXPECT_EQ(stamps(), "zn_playlist:b|SAVER|\nzn_playlist:c|SAVER|\n");
}

TEST_F(CarriedEditsTest, NothingToCarryWritesNothing) {
    // Copies and stamps are joined into one text, so that a single comparison covers both.
    const std::string before = copies() + stamps();
    const std::vector<DailyRow> none;
    const std::vector<DailyRow> without_copies = {edited("K4", 1, 0), edited("", 1, 0)};
    // An empty list of edits and a list whose keys match no copy must both succeed with an empty
    // log, not fail.
    for (const auto& rows : {none, without_copies}) {
        NUV_ASSERT_OK(const auto log, catalog_->daily_playlists().propagate_playlist_edit("A", {2024, 3, 5}, rows, "saver"));
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(copies() + stamps(), before);
    }
    // D's playlist comes from X: an edit of D's own day reaches nobody.
    const std::vector<DailyRow> of_d = {edited("K1", 1, 0)};
    // B and C do hold rows with the key K1, but a matching key is not enough: the channel must
    // also name the edited one in RefChannel_Playlist.
    NUV_ASSERT_OK(const auto log, catalog_->daily_playlists().propagate_playlist_edit("D", {2024, 3, 5}, of_d, "saver"));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(copies() + stamps(), before);
}

TEST_F(CarriedEditsTest, AFailureLeavesEveryCopyAsItWas) {
    const std::vector<DailyRow> rows = {edited("K1", 77, 0), edited("K2", 78, 0), edited("K3", 79, 0)};
    // Builds a trigger that refuses the writes meeting the condition; SQLSTATE 45000 is the
    // standard state for errors raised by the user. The trigger's name is the same in each case,
    // so one must be dropped before the next is created.
    const auto signal = [](const char* when, const char* condition) {
        return std::string("CREATE TRIGGER refused ") + when + " FOR EACH ROW IF " + condition +
               " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'rifiutato'; END IF";
    };
    // The failure is placed at different stages: on a copy, on a new stamp and on the change of an
    // existing stamp. In the last two the copies would be changed while the stamps are not, unless
    // both belong to one transaction.
    const std::string cases[] = {
        signal("BEFORE UPDATE ON zn_playlist", "NEW.ID = 6"),  // half-way, after K1's copies
        signal("BEFORE INSERT ON table_last_update", "NEW.TABLE_NAME LIKE 'zn_playlist:%'"),
        signal("BEFORE UPDATE ON table_last_update", "NEW.TABLE_NAME LIKE 'zn_playlist:%'"),
    };
    for (const std::string& trigger : cases) {
        SCOPED_TRACE(trigger);
        // B's stamp is there to be updated, C's to be added.
        schema_->run("DELETE FROM table_last_update WHERE TABLE_NAME LIKE 'zn_playlist:%';"
                     "INSERT INTO table_last_update (TABLE_NAME, UPDATE_NAME) VALUES ('zn_playlist:b', 'EARLIER')");
        // Created only after the stamps are laid out, because the trigger on inserts would refuse
        // B's prepared stamp too.
        schema_->run(trigger);
        const std::string before = copies() + stamps();
        const auto log = catalog_->daily_playlists().propagate_playlist_edit("A", {2024, 3, 5}, rows, "saver");
        // Dropped before the assertions: a failed ASSERT leaves the test at once, and the trigger
        // would then stay in the schema and refuse later writes.
        schema_->run("DROP TRIGGER refused");
        ASSERT_FALSE(log.has_value());
        // The server's own message text reaches the caller, after the prefix "database: ".
        EXPECT_EQ(log.error().message(), "database: rifiutato");
        EXPECT_EQ(copies() + stamps(), before);
    }
}

}  // namespace carried_edits_test
