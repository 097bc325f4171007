// Cells of real rows as grid values, by their declared types.

#include "catalog/mysql/core/cell_value.hpp"
#include "db/db_test_support.hpp"
#include "db/pool.hpp"
#include "db/schema.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

namespace {

using namespace nuv::catalog;
using nuv::domain::DateTime;
using nuv::domain::Value;
using nuv::testing::ScratchSchema;

// Reads real MySQL cells and compares the Value that cell_value builds from a row, a column index
// and a declared type. The suite creates one scratch schema with a two-row table, then a pool
// connected to it, and both tests borrow connections from that pool. One test takes the types from
// the table itself; the other names a type for each literal cell, so that the type and the cell
// can disagree.
class CellValueTest : public ::testing::Test {
protected:
    // The schema comes first because the pool connects with its settings. A failed connection
    // leaves pool_ null, which the delete at the end accepts.
    static void SetUpTestSuite() {
        schema_ = new ScratchSchema("cat_cells", ScratchSchema::Tables::None);
        // Row 1 fills every column, with BU at 2^64-1 and BL a lone 0xff byte. Row 2 mixes NULLs
        // with zero dates, which the server stores as values but which must still read as null.
        schema_->run(R"(
CREATE TABLE typed (
  ID int PRIMARY KEY, F float, D double, DE decimal(10,2), DT datetime NULL, DA date, TS timestamp NULL DEFAULT NULL,
  BU bigint unsigned, TI tinyint(1), B bit(1), N int, T varchar(20), TM time, YR year, BL blob);
INSERT INTO typed VALUES
  (1, 0.5, 0.1, 12.50, '2024-03-05 14:30:00', '2024-03-05', '2024-03-05 14:30:00', 18446744073709551615, 1, b'1',
   -7, 'testo', '10:30:00', 2024, x'ff'),
  (2, NULL, NULL, NULL, '0000-00-00 00:00:00', '0000-00-00', NULL, 5, 0, b'0', NULL, NULL, NULL, NULL, NULL);
)");
        auto pool = nuv::db::config::connect(schema_->settings());
        ASSERT_TRUE(pool.has_value()) << pool.error().message();
        pool_ = new nuv::db::Pool(std::move(pool).value());
    }
    static void TearDownTestSuite() {
        // Reverse order of creation: the pool goes while the schema it connects to still exists.
        delete pool_;
        delete schema_;
    }
    static ScratchSchema* schema_;
    static nuv::db::Pool* pool_;
};
ScratchSchema* CellValueTest::schema_ = nullptr;
nuv::db::Pool* CellValueTest::pool_ = nullptr;

TEST_F(CellValueTest, ValuesByDeclaredType) {
    NUV_ASSERT_OK(nuv::db::PooledConnection conn, pool_->acquire());
    // Cell i is paired with columns[i], so this list has to follow the order of SELECT *.
    NUV_ASSERT_OK(const auto columns, nuv::db::schema::show_columns(*conn, "typed"));
    NUV_ASSERT_OK(nuv::db::Rows rows, conn->query("SELECT * FROM typed ORDER BY ID"));
    std::vector<std::vector<Value>> read;
    for (nuv::db::Row row : rows) {
        std::vector<Value> cells;
        // The bound is deliberately one too far: with 15 columns, i = 15 asks for a cell the row
        // doesn't have, under the type "int".
        for (std::size_t i = 0; i <= columns.size(); ++i)
            cells.push_back(mysql::cell_value(row, i, i < columns.size() ? columns[i].type : "int"));
        read.push_back(std::move(cells));
    }
    ASSERT_EQ(read.size(), 2u);
    // tinyint(1) and bit(1) become booleans, a date becomes midnight of its day, and time and year
    // stay text.
    const std::vector<Value> first = {
        Value::integer(1),
        Value::real(0.5),
        Value::real(0.1),
        Value::real(12.5),
        Value::date_time(DateTime{2024, 3, 5, 14, 30, 0, 0}),
        Value::date_time(DateTime{2024, 3, 5, 0, 0, 0, 0}),
        Value::date_time(DateTime{2024, 3, 5, 14, 30, 0, 0}),
        Value::null(),  // BIGINT UNSIGNED beyond the signed range
        Value::boolean(true),
        Value::boolean(true),
        Value::integer(-7),
        Value::text("testo"),
        Value::text("10:30:00"),
        Value::text("2024"),
        Value::null(),  // not UTF-8
        Value::null(),  // past the last column
    };
    EXPECT_EQ(read[0], first);
    // BU holds 5 here, which fits a signed integer, so the same column that gave null in row 1 now
    // gives a number. A stored 0 reads as false, distinct from null.
    const std::vector<Value> second = {
        Value::integer(2), Value::null(), Value::null(), Value::null(), Value::null(), Value::null(),
        Value::null(),     Value::integer(5), Value::boolean(false), Value::boolean(false), Value::null(),
        Value::null(),     Value::null(), Value::null(), Value::null(), Value::null(),
    };
    EXPECT_EQ(read[1], second);
}

TEST_F(CellValueTest, TheDeclaredTypeDecidesTheVariant) {
    NUV_ASSERT_OK(nuv::db::PooledConnection conn, pool_->acquire());
    NUV_ASSERT_OK(nuv::db::Rows rows, conn->query("SELECT 'abc', ' 42 ', '1.5e3', 'x', 5, 'x'"));
    ASSERT_TRUE(rows.next());
    const nuv::db::Row row = rows.row();
    // Text that can't be read as its type gives null, not 0 or false, while spaces around a number
    // are ignored. The reverse holds too: the number 5 under a varchar type comes back as text.
    EXPECT_EQ(mysql::cell_value(row, 0, "int(11)"), Value::null());
    EXPECT_EQ(mysql::cell_value(row, 1, "int(11)"), Value::integer(42));
    EXPECT_EQ(mysql::cell_value(row, 2, "double"), Value::real(1500));
    EXPECT_EQ(mysql::cell_value(row, 3, "datetime"), Value::null());
    EXPECT_EQ(mysql::cell_value(row, 4, "varchar(10)"), Value::text("5"));
    EXPECT_EQ(mysql::cell_value(row, 5, "tinyint(1)"), Value::null());
}

}  // namespace
