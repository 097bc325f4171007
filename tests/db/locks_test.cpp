// Record locks on the server: the sequence of holders, and an installation without the lock
// table.

#include "db/db_test_support.hpp"
#include "db/locks.hpp"
#include "db/pool.hpp"
#include "db/test_database.hpp"
#include "db/transaction.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace locks_test {

using namespace nuv::db;
using nuv::testing::ScratchSchema;
using nuv::testing::single_text;

// Runs the record-lock calls against a real server and checks both the outcomes they return and
// the rows they leave in table_record_lock. The suite shares two scratch schemas, one with the
// lock table and one without tables. A test opens its own pool on one of them, makes its calls
// through the pool or on one connection, and may read the table back with plain SQL. Rows outlive
// the test that wrote them, so the tests keep apart by table names and ids.
LockOutcome held_by(std::string name) { return LockHeldBy{std::move(name)}; }

class LocksTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        schema_ = new ScratchSchema("db_locks");
        bare_ = new ScratchSchema("db_nolocks", ScratchSchema::Tables::None);
    }
    static void TearDownTestSuite() {
        delete schema_;
        delete bare_;
    }
    // A new pool for each call, so a connection that one test breaks or whose session settings it
    // changes does not reach the next test.
    static Pool pool_on(const ScratchSchema& schema) { return std::move(config::connect(schema.settings())).value(); }

    // Static because SetUpTestSuite runs once before the first test, when no fixture object exists
    // yet.
    static ScratchSchema* schema_;
    static ScratchSchema* bare_;
};
ScratchSchema* LocksTest::schema_ = nullptr;
ScratchSchema* LocksTest::bare_ = nullptr;

TEST_F(LocksTest, TakenHeldAndReleased) {
    Pool pool = pool_on(*schema_);
    NUV_ASSERT_OK(LockOutcome first, locks::lock(pool, "Songs", 12, "studio"));
    EXPECT_EQ(first, LockOutcome(LockAcquired{}));
    NUV_ASSERT_OK(PooledConnection conn, pool.acquire());
    // Shows the stored form: the table name in lower case, the holder in upper case. The query has
    // no WHERE, so the lock just taken must be the only row; the test therefore has to run before
    // those that leave locks behind.
    EXPECT_EQ(single_text(*conn, "SELECT CONCAT(TABLE_NAME,'/',ID_ELEMENT,'/',LOCK_NAME) FROM table_record_lock"),
              "songs/12/STUDIO");
    NUV_ASSERT_OK(LockOutcome second, locks::lock(pool, "songs", 12, "office"));
    EXPECT_EQ(second, held_by("STUDIO"));
    // The holder asking again is not granted the lock a second time: it gets its own name back, in
    // the stored upper case, whatever case it passed.
    NUV_ASSERT_OK(LockOutcome own, locks::lock(pool, "songs", 12, "Studio"));
    EXPECT_EQ(own, held_by("STUDIO"));

    NUV_ASSERT_OK(bool by_studio, locks::locked_by_other(pool, "songs", 12, "studio"));
    EXPECT_FALSE(by_studio);
    NUV_ASSERT_OK(bool by_office, locks::locked_by_other(pool, "songs", 12, "office"));
    EXPECT_TRUE(by_office);

    // Only the holder's own unlock removes the lock.
    EXPECT_TRUE(locks::unlock(pool, "songs", 12, "office").has_value());
    // The refused unlock also reports success, so its result does not tell whether a row went.
    // Asking for the lock again does: STUDIO still has it.
    NUV_ASSERT_OK(LockOutcome still, locks::lock(pool, "songs", 12, "office"));
    EXPECT_EQ(still, held_by("STUDIO"));
    EXPECT_TRUE(locks::unlock(pool, "SONGS", 12, "Studio").has_value());
    NUV_ASSERT_OK(LockOutcome after, locks::lock(pool, "songs", 12, "office"));
    EXPECT_EQ(after, LockOutcome(LockAcquired{}));
    // Removing a lock that does not exist is a success.
    EXPECT_TRUE(locks::unlock(pool, "songs", 999, "office").has_value());
}

TEST_F(LocksTest, ReleasingAHolderRemovesOnlyItsLocks) {
    Pool pool = pool_on(*schema_);
    for (int id : {21, 22}) NUV_EXPECT_OK(locks::lock(pool, "clips", id, "desk"));
    NUV_EXPECT_OK(locks::lock(pool, "clips", 23, "other"));
    // Goes by holder, in any case: 21 and 22 belong to DESK and go, 23 belongs to OTHER and stays.
    EXPECT_TRUE(locks::unlock_all(pool, "Desk").has_value());
    NUV_ASSERT_OK(PooledConnection conn, pool.acquire());
    EXPECT_EQ(single_text(*conn, "SELECT GROUP_CONCAT(ID_ELEMENT) FROM table_record_lock WHERE TABLE_NAME='clips'"),
              "23");
}

TEST_F(LocksTest, ManyOfOneTableReleasedInOneGoOnlyTheHolders) {
    Pool pool = pool_on(*schema_);
    for (int id : {31, 32, 33}) NUV_EXPECT_OK(locks::lock(pool, "voiceover", id, "desk"));
    NUV_EXPECT_OK(locks::lock(pool, "voiceover", 34, "other"));
    NUV_EXPECT_OK(locks::lock(pool, "announces", 31, "desk"));
    // Of these, 31 and 32 are DESK's and go, 34 is OTHER's and stays, and 99 has no lock at all.
    // Number 33 stays because it is not listed, and announces/31 because it is another table's,
    // though id and holder match.
    const std::int64_t ids[] = {31, 32, 34, 99};
    EXPECT_TRUE(locks::unlock_many(pool, "VOICEOVER", ids, "Desk").has_value());
    // An empty list is a success that removes nothing: DESK's lock on 33 is still there in the
    // read below.
    EXPECT_TRUE(locks::unlock_many(pool, "voiceover", {}, "desk").has_value());
    NUV_ASSERT_OK(PooledConnection conn, pool.acquire());
    EXPECT_EQ(single_text(*conn, "SELECT GROUP_CONCAT(TABLE_NAME,'/',ID_ELEMENT,'/',LOCK_NAME ORDER BY TABLE_NAME, "
                                 "ID_ELEMENT) FROM table_record_lock WHERE TABLE_NAME IN ('voiceover','announces')"),
              "announces/31/DESK,voiceover/33/DESK,voiceover/34/OTHER");
}

TEST_F(LocksTest, LocksOnTheCallersConnectionFollowItsTransaction) {
    Pool pool = pool_on(*schema_);
    NUV_ASSERT_OK(PooledConnection conn, pool.acquire());
    {
        NUV_ASSERT_OK(Transaction tx, Transaction::begin(*conn));
        // Given a connection instead of the pool, the lock row is written inside the caller's
        // transaction, and the check two lines down sees it before any commit.
        NUV_ASSERT_OK(LockOutcome taken, locks::lock(tx.connection(), "programs", 5, "desk"));
        EXPECT_EQ(taken, LockOutcome(LockAcquired{}));
        NUV_ASSERT_OK(bool other, locks::locked_by_other(tx.connection(), "programs", 5, "office"));
        EXPECT_TRUE(other);
    }
    // The transaction left its block without a commit and was rolled back, taking the lock with
    // it.
    EXPECT_EQ(single_text(*conn, "SELECT COUNT(*) FROM table_record_lock WHERE TABLE_NAME='programs'"), "0");
}

TEST_F(LocksTest, LockedByOthersAmongManyIdsInOneRead) {
    Pool pool = pool_on(*schema_);
    NUV_EXPECT_OK(locks::lock(pool, "dcp", 31, "desk"));
    NUV_EXPECT_OK(locks::lock(pool, "dcp", 32, "office"));
    NUV_EXPECT_OK(locks::lock(pool, "DCP", 33, "studio"));
    NUV_EXPECT_OK(locks::lock(pool, "clips", 34, "office"));
    NUV_ASSERT_OK(PooledConnection conn, pool.acquire());
    // For Desk, 31 is its own lock, 32 and 33 are held by others, 34 is locked under clips rather
    // than dcp, and 35 is free. The repeated 32 must come back once.
    const std::vector<std::int64_t> ids = {31, 32, 33, 34, 35, 32};
    NUV_ASSERT_OK(std::vector<std::int64_t> locked, locks::locked_by_others(*conn, "Dcp", ids, "Desk"));
    // Sorted here so that the comparison does not depend on the order in which the ids are
    // returned.
    std::sort(locked.begin(), locked.end());
    EXPECT_EQ(locked, (std::vector<std::int64_t>{32, 33}));
    NUV_ASSERT_OK(std::vector<std::int64_t> none, locks::locked_by_others(*conn, "dcp", {}, "desk"));
    EXPECT_TRUE(none.empty());
}

TEST_F(LocksTest, InsideATransactionTheReadHoldsOffNewLocks) {
    Pool pool = pool_on(*schema_);
    NUV_ASSERT_OK(PooledConnection checker, pool.acquire());
    NUV_ASSERT_OK(PooledConnection other, pool.acquire());
    // Cuts the server's wait for a row lock to one second, so the blocked insert below fails soon
    // with 1205.
    ASSERT_TRUE(other->execute_text("SET SESSION innodb_lock_wait_timeout=1"));
    {
        NUV_ASSERT_OK(Transaction tx, Transaction::begin(*checker));
        const std::vector<std::int64_t> ids = {41};
        // No row for 41 exists yet, but the read still has to keep others from inserting one; a
        // plain read would let the lock through between this check and the commit.
        NUV_ASSERT_OK(std::vector<std::int64_t> locked, locks::locked_by_others(tx.connection(), "shows", ids, "desk"));
        EXPECT_TRUE(locked.empty());
        // Until the checking transaction ends, the element cannot be locked by anyone else.
        auto waited = locks::lock(*other, "shows", 41, "office");
        ASSERT_FALSE(waited.has_value());
        EXPECT_EQ(waited.error().code, 1205u) << waited.error().message();  // lock wait time-out
        NUV_EXPECT_OK(tx.commit());
    }
    // The earlier time-out ended just that statement, so the same connection can take the lock
    // now.
    NUV_ASSERT_OK(LockOutcome taken, locks::lock(*other, "shows", 41, "office"));
    EXPECT_EQ(taken, LockOutcome(LockAcquired{}));
}

TEST_F(LocksTest, WithoutTheLockTableEveryLockIsGranted) {
    Pool pool = pool_on(*bare_);
    NUV_ASSERT_OK(LockOutcome taken, locks::lock(pool, "songs", 1, "desk"));
    // Granted without being recorded anywhere, so it keeps nobody out: the check for another
    // holder right after it says no.
    EXPECT_EQ(taken, LockOutcome(LockAcquired{}));
    NUV_ASSERT_OK(bool other, locks::locked_by_other(pool, "songs", 1, "office"));
    EXPECT_FALSE(other);
    EXPECT_TRUE(locks::unlock(pool, "songs", 1, "desk").has_value());
    EXPECT_TRUE(locks::unlock_all(pool, "desk").has_value());
    const std::vector<std::int64_t> ids = {1, 2};
    EXPECT_TRUE(locks::unlock_many(pool, "songs", ids, "desk").has_value());
    NUV_ASSERT_OK(PooledConnection conn, pool.acquire());
    NUV_ASSERT_OK(std::vector<std::int64_t> locked, locks::locked_by_others(*conn, "songs", ids, "desk"));
    EXPECT_TRUE(locked.empty());
}

// The holder's row vanishing between the refused insert and the read of the holder stands in
// a trigger that refuses an insert as a duplicate without any row being there: the first
// time for "race" (the lock is then taken by the second insert), every time for "gone".
TEST_F(LocksTest, AHolderThatLetGoMeanwhileIsNotReportedAsNobody) {
    // The attempts table is MyISAM because that engine takes no part in transactions: the row the
    // trigger writes stays even though the insert that fired it is refused. With InnoDB it would
    // be undone, and the count for RACE would stay at 1.
    schema_->run(R"(
CREATE TABLE lock_attempts (LOCK_NAME varchar(255)) ENGINE=MyISAM;
CREATE TRIGGER lock_released_meanwhile BEFORE INSERT ON table_record_lock FOR EACH ROW BEGIN
  INSERT INTO lock_attempts VALUES (NEW.LOCK_NAME);
  IF NEW.LOCK_NAME = 'GONE' OR (NEW.LOCK_NAME = 'RACE' AND
      (SELECT COUNT(*) FROM lock_attempts WHERE LOCK_NAME = 'RACE') = 1) THEN
    SIGNAL SQLSTATE '23000' SET MESSAGE_TEXT = 'duplicato';
  END IF;
END
)");
    Pool pool = pool_on(*schema_);
    // First insert: one attempt counted, refused. The read of the holder finds no row, so a second
    // insert follows, counts two and goes through.
    NUV_ASSERT_OK(LockOutcome raced, locks::lock(pool, "songs", 81, "race"));
    EXPECT_EQ(raced, LockOutcome(LockAcquired{}));
    // Refused both times with no holder to read, the call ends as held by someone, not as acquired
    // and not as an error.
    NUV_ASSERT_OK(LockOutcome gone, locks::lock(pool, "songs", 82, "gone"));
    EXPECT_EQ(gone, held_by(""));
    NUV_ASSERT_OK(PooledConnection conn, pool.acquire());
    // Two attempts for each name: the insert is repeated once and not in an endless loop.
    EXPECT_EQ(single_text(*conn, "SELECT GROUP_CONCAT(LOCK_NAME ORDER BY LOCK_NAME) FROM lock_attempts"),
              "GONE,GONE,RACE,RACE");
    EXPECT_EQ(single_text(*conn, "SELECT GROUP_CONCAT(ID_ELEMENT) FROM table_record_lock WHERE ID_ELEMENT > 80"),
              "81");
    // The schema is shared with later tests. The trigger goes first, since without its table it
    // would make every insert of a lock fail.
    schema_->run("DROP TRIGGER lock_released_meanwhile; DROP TABLE lock_attempts");
}

TEST_F(LocksTest, ALostConnectionIsAnErrorNotALock) {
    Pool pool = pool_on(*schema_);
    NUV_ASSERT_OK(PooledConnection conn, pool.acquire());
    const std::string id = single_text(*conn, "SELECT CONNECTION_ID()");
    {
        // A second connection taken while the first is still out, so the schema's settings have to
        // allow at least two.
        NUV_ASSERT_OK(PooledConnection killer, pool.acquire());
        NUV_EXPECT_OK(killer->execute("KILL CONNECTION " + id));
    }
    auto lost = locks::lock(*conn, "songs", 77, "desk");
    ASSERT_FALSE(lost.has_value());
    // An empty SQLSTATE marks a failure seen by the client; a refusal by the server would carry
    // one.
    EXPECT_TRUE(lost.error().sqlstate.empty()) << lost.error().message();
    EXPECT_TRUE(conn->broken());
}

}  // namespace locks_test
