// Change stamps written and read on the server, also inside a caller's transaction.

#include "db/db_test_support.hpp"
#include "db/last_update.hpp"
#include "db/pool.hpp"
#include "db/test_database.hpp"
#include "db/transaction.hpp"

#include <gtest/gtest.h>

namespace stamps_server_test {

using namespace nuv::db;
using nuv::testing::ScratchSchema;
using nuv::testing::single_text;

// Checks that last_update::touch and read_all keep one row per key in table_last_update. Each test
// gets its own schema and pool, so it starts without stamps. A touch through the pool stands
// alone, while one on a caller's connection belongs to the transaction open there. rows_of_stamps
// borrows a separate connection while a test holds its own, and so shows only what has been
// committed.
class StampsServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        schema_ = std::make_unique<ScratchSchema>("db_stamps");
        auto pool = config::connect(schema_->settings());
        ASSERT_TRUE(pool.has_value()) << pool.error().message();
        pool_ = std::make_unique<Pool>(std::move(pool).value());
    }
    std::string rows_of_stamps() {
        auto conn = pool_->acquire();
        // Gives "key/NAME" pairs joined by commas in key order. GROUP_CONCAT over no rows is NULL,
        // which the tests see as the empty text.
        return single_text(**conn, "SELECT GROUP_CONCAT(TABLE_NAME, '/', IFNULL(UPDATE_NAME, '-') ORDER BY TABLE_NAME) "
                                   "FROM table_last_update");
    }
    std::unique_ptr<ScratchSchema> schema_;
    // Declared after schema_, so it is destroyed before it.
    std::unique_ptr<Pool> pool_;
};

TEST_F(StampsServerTest, TouchInsertsOnceThenMovesTheTime) {
    ASSERT_TRUE(last_update::touch(*pool_, "Prefix_Songs:Rad", "web").has_value());
    EXPECT_EQ(rows_of_stamps(), "prefix_songs:rad/WEB");
    // Set far back so that the next touch changes the time visibly without waiting.
    schema_->run("UPDATE table_last_update SET UPDATE_TIME='2000-01-01 00:00:00'");
    // The key differs only in case and finds the same row; the name given later does not replace
    // WEB.
    ASSERT_TRUE(last_update::touch(*pool_, "prefix_songs:RAD", "other").has_value());
    EXPECT_EQ(rows_of_stamps(), "prefix_songs:rad/WEB");
    NUV_ASSERT_OK(auto stamps, last_update::read_all(*pool_));
    ASSERT_EQ(stamps.size(), 1u);
    EXPECT_EQ(stamps[0].key, "prefix_songs:rad");
    ASSERT_TRUE(stamps[0].time.has_value());
    EXPECT_GT(stamps[0].time->year, 2000);
}

TEST_F(StampsServerTest, AStampInARolledBackTransactionLeavesNoRow) {
    NUV_ASSERT_OK(PooledConnection conn, pool_->acquire());
    {
        NUV_ASSERT_OK(Transaction tx, Transaction::begin(*conn));
        ASSERT_TRUE(last_update::touch(tx.connection(), "zn_songs:RAD", "studio").has_value());
        EXPECT_EQ(single_text(tx.connection(), "SELECT COUNT(*) FROM table_last_update"), "1");
        // Another connection does not see the uncommitted stamp.
        EXPECT_EQ(rows_of_stamps(), "");
    }
    // The transaction left its block without a commit, and its destructor rolled the stamp back.
    EXPECT_EQ(single_text(*conn, "SELECT COUNT(*) FROM table_last_update"), "0");
    {
        // The same connection is used again, so the rollback must also have left it ready for a
        // new transaction.
        NUV_ASSERT_OK(Transaction tx, Transaction::begin(*conn));
        ASSERT_TRUE(last_update::touch(tx.connection(), "zn_songs:RAD", "studio").has_value());
        ASSERT_TRUE(tx.commit().has_value());
    }
    EXPECT_EQ(rows_of_stamps(), "zn_songs:rad/STUDIO");
}

TEST_F(StampsServerTest, StampsWithoutATimeReadAsNone) {
    schema_->run("INSERT INTO table_last_update VALUES ('zn_clips:TV', 'X', NULL), "
                 "('zn_clips', 'X', '0000-00-00 00:00:00')");
    NUV_ASSERT_OK(auto stamps, last_update::read_all(*pool_));
    ASSERT_EQ(stamps.size(), 2u);
    // One time is NULL and the other the zero date; both read as none, so the order of the two
    // rows does not matter.
    EXPECT_EQ(stamps[0].time, std::nullopt);
    EXPECT_EQ(stamps[1].time, std::nullopt);
}

}  // namespace stamps_server_test
