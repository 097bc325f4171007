// The mirror rows brought up to date after a day is generated, on the harness's MariaDB: the
// generated day's own first, then the later days that mirror its blocks, each under its
// record lock; a day held elsewhere is left as it is, and a day already up to date is not
// saved again.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"
#include "generate/create/mirror_blocks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirror_blocks_server_test {

using nuv::catalog::DailyRow;
using nuv::domain::Date;
using nuv::domain::DateTime;
using namespace nuv::generate::create;

// The dates carry the scenario: one day before the generated one, then four days after it, each
// set up for a different outcome of the update.
constexpr Date kEarlier{2024, 1, 5};
constexpr Date kGenerated{2024, 1, 10};
constexpr Date kStale{2024, 1, 11};
constexpr Date kCurrent{2024, 1, 12};
constexpr Date kHeld{2024, 1, 13};
constexpr Date kOtherBlock{2024, 1, 14};
// Every stored day starts with this stamp, while the update writes kNow. LastUpdate thus tells
// which days were saved again.
constexpr DateTime kStored{2024, 1, 1, 9, 0, 0, 0};
constexpr DateTime kNow{2024, 1, 9, 18, 30, 0, 0};
// 180,000 + 200,000: the song in background mode does not count.
constexpr std::int64_t kMorning = 380'000;

DailyRow note(std::string title) {
    DailyRow row;
    row.table_element = "NOTE";
    row.title = std::move(title);
    return row;
}

// The mark-in is not set, so the length is simply the mark-out. A mode of 7 puts the song in the
// background and keeps it out of a block's length.
DailyRow song(std::int64_t id, std::int64_t length, std::int64_t mode = 0) {
    DailyRow row;
    row.table_element = "zn_songs";
    row.id_element = id;
    row.title = "Song " + std::to_string(id);
    row.key = "song" + std::to_string(id);
    row.marks.markout = length;
    row.marks.executionmode = mode;
    row.on_air_mark_out = length;
    row.on_air_duration = length;
    return row;
}

DailyRow mirror(std::string name, std::int64_t block_days, std::optional<Date> block_date, std::int64_t length) {
    DailyRow row;
    row.table_element = "zn_blocks";
    row.key = "mirror " + name;
    row.title = std::move(name);
    // Type 2 is what makes the row a mirror. With block_days 0 it follows a block of its own day;
    // with -1 it follows one from an earlier day.
    row.block_type = 2;
    row.block_days = block_days;
    row.block_date = block_date;
    row.marks.markout = length;
    row.duration = length;
    row.on_air_mark_out = length;
    row.on_air_duration = length;
    return row;
}

// The generated day: block "Morning", then a mirror of it on the same day.
std::vector<DailyRow> generated_rows() {
    // The mirror comes last, at index 5, with a wrong length of 1,000, so that its correction to
    // 380,000 can be seen.
    return {note("BLOCKBEGIN Morning"), song(1, 180'000), song(2, 200'000), song(3, 90'000, 7),
            note("BLOCKEND"),           mirror("Morning", 0, std::nullopt, 1'000)};
}

class MirrorBlocksServerTest : public nuv::testing::CatalogSuite<MirrorBlocksServerTest> {
protected:
    static void SetUpTestSuite() {
        // The schema and channel R1 are made once for the whole suite; the tests share them and
        // SetUp resets the rest.
        open_suite("gen_mirror_blocks", "INSERT INTO zn_channel (ID, Acronym, Name) VALUES (1, 'R1', 'Radio 1')");
    }

    // The stored days: an earlier day defining "Morning", and later days mirroring it.
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test uses a catalog that
        // did not open.
        ASSERT_TRUE(catalog_);
        // Leftover locks must go along with the playlists: one from an earlier test would make its
        // day count as held.
        schema_->run("DELETE FROM zn_playlist; DELETE FROM zn_playlist_status; DELETE FROM table_record_lock");
        store(kEarlier, {note("BLOCKBEGIN Morning"), song(9, 10'000), note("BLOCKEND")});
        // This mirror still has the length and date of 5 January. After the generated day defines
        // "Morning", both its length and its source are out of date.
        store(kStale, {song(5, 60'000), mirror("Morning", -1, kEarlier, 10'000)});
        // Already at 380,000 and dated the generated day, this mirror gives the update nothing to
        // change, so its day must keep the old stamp.
        store(kCurrent, {mirror("Morning", -1, kGenerated, kMorning)});
        store(kHeld, {mirror("Morning", -1, kEarlier, 10'000)});
        // No generated block is called "Evening", so this day must stay as it is although it holds
        // a mirror.
        store(kOtherBlock, {mirror("Evening", -1, kEarlier, 10'000)});
    }

    static void store(const Date& day, const std::vector<DailyRow>& rows) {
        nuv::catalog::PlaylistSave save;
        save.channel = "R1";
        save.rows = rows;
        save.updater = "REGIA";
        save.day = day;
        save.last_update = kStored;
        NUV_EXPECT_OK(catalog_->daily_playlists().save_playlist(save));
    }

    static std::string lock_key(const Date& day) {
        // The day is packed into one number, so 13 January 2024 gives a key ending in
        // ":R1:20240113". It must match the key the update locks, or the tests' locks would hold
        // nothing back.
        return catalog_->tables().table_name("playlist") + ":R1:" + std::to_string(day.year * 10000 + day.month * 100 + day.day);
    }

    static DailyRow stored_mirror(const Date& day) {
        auto rows = catalog_->daily_playlists().read_playlist("R1", day);
        EXPECT_TRUE(rows.has_value());
        for (const DailyRow& row : *rows)
            if (row.table_element == "zn_blocks") return row;
        // A day without a mirror row is reported as a failure, and the empty row returned then
        // lets the caller's comparisons run on.
        ADD_FAILURE() << "no mirror row";
        return {};
    }

    static std::string updates() { return rows_of("zn_playlist_status", "DT_Element, LastUpdate", "DT_Element"); }

    static MirrorSaveSettings settings() {
        MirrorSaveSettings save;
        // This name owns the locks the update takes, and now becomes the LastUpdate of the days it
        // saves.
        save.computer = "STUDIO";
        save.now = kNow;
        return save;
    }
};

TEST_F(MirrorBlocksServerTest, OwnMirrorsFirstThenTheLaterDaysThatChanged) {
    std::vector<DailyRow> rows = generated_rows();
    // The generated rows are corrected in memory, with nothing written to the later days. The
    // returned names and date drive the second step, so this call has to come first.
    NUV_ASSERT_OK(const GeneratedBlocks blocks, update_own_mirrors(*catalog_, "R1", kGenerated, rows));
    EXPECT_EQ(blocks.names, (std::vector<std::string>{"Morning"}));
    EXPECT_EQ(blocks.in_day, 1);
    EXPECT_EQ(rows[5].marks.markout, kMorning);
    EXPECT_EQ(rows[5].block_date, kGenerated);
    // The later days are untouched until the generated day is saved.
    EXPECT_EQ(stored_mirror(kStale).marks.markout, 10'000);

    // The held day's lock belongs to another computer.
    NUV_ASSERT_OK(const auto taken, catalog_->elements().lock_key(lock_key(kHeld), "REGIA2"));
    // Asking for a lock can succeed as a call and still not give the lock, so the alternative held
    // in the result is checked too.
    ASSERT_TRUE(std::holds_alternative<nuv::catalog::LockAcquired>(taken));
    // Taken after the other computer's lock is in place, so the comparison at the end shows both
    // that this lock survived and that none was added.
    const std::string locks_before = rows_of("table_record_lock", "TABLE_NAME, LOCK_NAME");

    const MirrorUpdate update = update_later_mirrors(*catalog_, blocks, settings());
    // The message is read only when the expectation fails, which is just when there is an error to
    // read.
    EXPECT_FALSE(update.error.has_value()) << update.error->message();
    // The count is of mirror rows changed, not of rows in the day: 11 January also holds a song.
    EXPECT_EQ(update.days, (std::vector<MirrorDay>{{kStale, 1}}));
    EXPECT_EQ(update.held, (std::vector<std::string>{"[R1] 13/01/2024: aperto su REGIA2, non aggiornato"}));
    EXPECT_FALSE(update.log.empty());

    const DailyRow stale = stored_mirror(kStale);
    EXPECT_EQ(stale.marks.markout, kMorning);
    EXPECT_EQ(stale.duration, kMorning);
    EXPECT_EQ(stale.block_date, kGenerated);
    EXPECT_EQ(stored_mirror(kHeld).marks.markout, 10'000);
    EXPECT_EQ(stored_mirror(kOtherBlock).marks.markout, 10'000);
    // Only the day that changed was saved again.
    EXPECT_EQ(updates(), "2024-01-05|2024-01-01 09:00:00|\n"
                         "2024-01-11|2024-01-09 18:30:00|\n"
                         "2024-01-12|2024-01-01 09:00:00|\n"
                         "2024-01-13|2024-01-01 09:00:00|\n"
                         "2024-01-14|2024-01-01 09:00:00|\n");
    // The update's own locks are gone; the other computer's stays.
    EXPECT_EQ(rows_of("table_record_lock", "TABLE_NAME, LOCK_NAME"), locks_before);
    catalog_->elements().unlock_key(lock_key(kHeld), "REGIA2");
}

TEST_F(MirrorBlocksServerTest, ADayOpenInATabOfThisServerIsLeftToo) {
    std::vector<DailyRow> rows = generated_rows();
    NUV_ASSERT_OK(const GeneratedBlocks blocks, update_own_mirrors(*catalog_, "R1", kGenerated, rows));
    // The lock is held under the same computer name that the update uses. An equal name must not
    // be taken as the update's own lock, or the day would be overwritten under an open tab.
    NUV_ASSERT_OK(const auto taken, catalog_->elements().lock_key(lock_key(kStale), "STUDIO"));
    ASSERT_TRUE(std::holds_alternative<nuv::catalog::LockAcquired>(taken));

    const MirrorUpdate update = update_later_mirrors(*catalog_, blocks, settings());
    // Nobody holds 13 January in this test, so it is updated. A held day is passed over and does
    // not end the run.
    EXPECT_EQ(update.days, (std::vector<MirrorDay>{{kHeld, 1}}));
    EXPECT_EQ(update.held, (std::vector<std::string>{"[R1] 11/01/2024: aperto su STUDIO, non aggiornato"}));
    EXPECT_EQ(stored_mirror(kStale).marks.markout, 10'000);
    EXPECT_EQ(stored_mirror(kHeld).marks.markout, kMorning);
    // The tab's lock is still held, and only it.
    EXPECT_EQ(rows_of("table_record_lock", "LOCK_NAME"), "STUDIO|\n");
    catalog_->elements().unlock_key(lock_key(kStale), "STUDIO");
}

TEST_F(MirrorBlocksServerTest, AFailedSaveEndsTheUpdateAndKeepsWhatWasSaved) {
    std::vector<DailyRow> rows = generated_rows();
    NUV_ASSERT_OK(const GeneratedBlocks blocks, update_own_mirrors(*catalog_, "R1", kGenerated, rows));
    // The trigger makes the database refuse the status row of 13 January. That row exists from
    // SetUp, so saving the day again is an update and fires it; 11 January goes through before.
    schema_->run("CREATE TRIGGER refused BEFORE UPDATE ON zn_playlist_status FOR EACH ROW IF NEW.DT_Element = "
                 "'2024-01-13' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'giorno rifiutato'; END IF");
    const MirrorUpdate update = update_later_mirrors(*catalog_, blocks, settings());
    // Dropped before the assertions, since a failed ASSERT leaves the test at once and the trigger
    // would then stay in the schema for the other tests.
    schema_->run("DROP TRIGGER refused");

    ASSERT_TRUE(update.error.has_value());
    EXPECT_NE(update.error->message().find("giorno rifiutato"), std::string::npos) << update.error->message();
    // The day saved before the failure is reported with its log.
    EXPECT_EQ(update.days, (std::vector<MirrorDay>{{kStale, 1}}));
    EXPECT_FALSE(update.log.empty());
    EXPECT_EQ(stored_mirror(kStale).marks.markout, kMorning);
    // The trigger sits on the status table, yet the playlist rows keep their old length too: a
    // refused save leaves no half-written day.
    EXPECT_EQ(stored_mirror(kHeld).marks.markout, 10'000);
    // The refused day's lock was given back.
    EXPECT_EQ(rows_of("table_record_lock", "LOCK_NAME"), "");
}

TEST_F(MirrorBlocksServerTest, ADayWithoutBlocksChangesNothing) {
    // The day has a mirror but no BLOCKBEGIN of its own. Its names list is empty, so even this
    // outdated mirror is left alone.
    std::vector<DailyRow> rows = {song(1, 180'000), mirror("Morning", -1, kEarlier, 10'000)};
    const std::vector<DailyRow> before = rows;
    NUV_ASSERT_OK(const GeneratedBlocks blocks, update_own_mirrors(*catalog_, "R1", kGenerated, rows));
    EXPECT_TRUE(blocks.names.empty());
    EXPECT_EQ(blocks.in_day, 0);
    EXPECT_EQ(rows, before);
    // The stamps are read before the call, because an unneeded save would change no row but would
    // still move LastUpdate.
    const std::string stored = updates();
    const MirrorUpdate update = update_later_mirrors(*catalog_, blocks, settings());
    EXPECT_TRUE(update.days.empty());
    EXPECT_TRUE(update.held.empty());
    EXPECT_FALSE(update.error.has_value());
    EXPECT_EQ(updates(), stored);
}

}  // namespace mirror_blocks_server_test
