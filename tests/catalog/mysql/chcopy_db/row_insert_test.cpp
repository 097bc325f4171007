// Rows of a transfer inserted under new IDs, against the harness's MariaDB: the batches, the
// IDs above the table's maximum and the caller's floor, values bound by their variant.

#include "catalog/mysql/chcopy_db/row_insert.hpp"
#include "catalog/server_catalog.hpp"
#include "db/transaction.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <numeric>

namespace row_insert_test {

using namespace nuv::catalog::mysql;
using nuv::domain::Value;

// Two tables of the catalog the station's schema lacks, made here: a wide one and one without ID.
constexpr const char* kData = R"(
CREATE TABLE zn_template_list (
  Id int(11) NOT NULL, Channel varchar(10) DEFAULT NULL, A int(11) DEFAULT 0, B int(11) DEFAULT 0,
  C varchar(20) DEFAULT 'x', D varchar(20) DEFAULT NULL, E double DEFAULT NULL, F datetime DEFAULT NULL,
  G tinyint(1) DEFAULT 0, H text, PRIMARY KEY (Id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;
CREATE TABLE zn_dcp_media (Channel varchar(10) DEFAULT NULL, Title varchar(20) DEFAULT NULL) ENGINE=InnoDB;
INSERT INTO zn_songs (ID, Channel, Title) VALUES (80, 'R1', 'Ottanta');
)";

// Each test keeps one pooled connection for its whole length, because transactions and statement
// counters belong to a session. The tests that write do not commit, and EmptyTableStartsAtOne
// relies on finding zn_template_list without rows.
class RowInsertTest : public nuv::testing::CatalogSuite<RowInsertTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_row_insert", kData); }

    void SetUp() override {
        auto pooled = catalog_->backend().pool().acquire();
        ASSERT_TRUE(pooled) << pooled.error().message();
        pooled_.emplace(std::move(*pooled));
        context_ = chcopy_db::copy_context(catalog_->backend());
    }

    nuv::db::Connection& conn() { return **pooled_; }

    // table_shape answers on two levels: an error, or a success that may hold no shape when the
    // table is absent. Either one fails the test here, and an empty shape is returned so that the
    // caller can go on.
    chcopy_db::TableShape shape_of(nuv::catalog::TableRef table) {
        auto shape = chcopy_db::table_shape(conn(), context_, table);
        EXPECT_TRUE(shape && *shape) << table;
        return shape && *shape ? **shape : chcopy_db::TableShape{};
    }

    // The statements of the connection's session so far ("Questions" counts every one).
    std::int64_t statements() {
        return conn()
            .query_i64("SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS WHERE VARIABLE_NAME='QUESTIONS'")
            ->value_or(0);
    }
    // The statements `work` sends.
    template <class Work>
    std::int64_t statements_of(Work&& work) {
        // The first two readings measure what a reading costs; the third starts the count, and the
        // reading after the work is taken off again at the end.
        const std::int64_t first = statements();
        const std::int64_t reading = statements() - first;  // what a reading itself adds
        const std::int64_t before = statements();
        work();
        return statements() - before - reading;
    }

    std::optional<nuv::db::PooledConnection> pooled_;
    chcopy_db::CopyContext context_;
};

TEST_F(RowInsertTest, ShapeOfATablePresentOrNone) {
    const chcopy_db::TableShape wide = shape_of("template_list");
    EXPECT_EQ(wide.sql_name, "zn_template_list");
    ASSERT_EQ(wide.column_defs.size(), 10u);
    EXPECT_EQ(wide.column_defs[0].name, "Id");
    EXPECT_EQ(wide.column_defs[7].type, "datetime");
    // Columns come quoted, in the table's own order and with its own spelling, here Id and not ID.
    EXPECT_EQ(chcopy_db::column_list(wide).substr(0, 15), "`Id`,`Channel`,");
    // An absent table is a successful answer without a shape, which callers must tell apart from a
    // failed query.
    const auto missing = chcopy_db::table_shape(conn(), context_, "transmitted");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(*missing);
}

TEST_F(RowInsertTest, BatchRows) {
    // A batch holds at most 500 rows and, beyond that, as many as keep columns times rows within
    // 60,000: 200 columns give 300 rows and 1,000 give 60. It does not fall below one row, even at
    // 70,000 columns, and zero columns do not divide by zero.
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 500}, {10, 500}, {200, 300}, {1000, 60},
                                                        {60000, 1}, {70000, 1}};
    for (const auto& [columns, rows] : cases) EXPECT_EQ(chcopy_db::insert_batch_rows(columns), rows) << columns;
}

TEST_F(RowInsertTest, ThousandAndOneRowsInThreeStatementsAboveTheFloor) {
    const chcopy_db::TableShape wide = shape_of("template_list");
    auto transaction = nuv::db::Transaction::begin(conn());
    ASSERT_TRUE(transaction);
    // Gives the table a maximum of 80, below the floor of 120, so that the floor decides the first
    // new ID.
    ASSERT_TRUE(conn().execute("INSERT INTO zn_template_list (Id, A) VALUES (80, 1)"));
    std::vector<chcopy_db::Row> rows;
    for (int i = 0; i < 1001; ++i) {
        // Incoming IDs are 80, 0 or, in row 1, NULL. They must be ignored: 80 is already taken and
        // repeats every third row, so using it would break the primary key.
        rows.push_back({Value::integer(i % 3 == 0 ? 80 : 0), Value::text("R2"), Value::integer(i), Value::null(),
                        Value::null(), Value::text("d"), Value::real(1.5), Value::null(), Value::boolean(true),
                        Value::text("testo")});
    }
    rows[1][0] = Value::null();
    const nuv::testing::StatementCounts before = nuv::testing::statement_counts(conn());
    const auto ids = chcopy_db::insert_with_new_ids(conn(), wide, rows, 120);
    ASSERT_TRUE(ids) << ids.error().message();
    // Ten columns allow the full 500 rows, so 1,001 rows go as 500, 500 and 1.
    EXPECT_EQ(nuv::testing::statement_counts(conn()).inserts - before.inserts, 3);
    std::vector<std::int64_t> expected(1001);
    std::iota(expected.begin(), expected.end(), 121);
    EXPECT_EQ(*ids, expected);

    // Row i carries i in A and must get ID 121 + i, so the returned IDs match the rows in order
    // and not just in number.
    EXPECT_EQ(*conn().query_i64("SELECT COUNT(*) FROM zn_template_list WHERE Id BETWEEN 121 AND 1121 AND A=Id-121"), 1001);
    // Null is bound as NULL, not as an empty text or the column's default.
    EXPECT_EQ(*conn().query_i64("SELECT COUNT(*) FROM zn_template_list WHERE Id>120 AND C IS NULL AND B IS NULL AND "
                                "F IS NULL AND D='d' AND E=1.5 AND G=1"),
              1001);

    // Above the table's maximum when that is the larger.
    const auto more = chcopy_db::insert_with_new_ids(conn(), wide, std::span(rows).first(2), 5);
    ASSERT_TRUE(more);
    // The maximum is now 1121, from rows inserted in this same open transaction, and it outweighs
    // the floor of 5.
    EXPECT_EQ(*more, (std::vector<std::int64_t>{1122, 1123}));
}

TEST_F(RowInsertTest, EmptyTableStartsAtOne) {
    const chcopy_db::TableShape wide = shape_of("template_list");
    auto transaction = nuv::db::Transaction::begin(conn());
    ASSERT_TRUE(transaction);
    // MAX over no rows is NULL in SQL, but max_id makes it 0, so the first ID comes out as 0 + 1.
    EXPECT_EQ(*chcopy_db::max_id(conn(), wide), 0);
    const std::vector<chcopy_db::Row> rows(1, chcopy_db::Row(10));
    EXPECT_EQ(*chcopy_db::insert_with_new_ids(conn(), wide, rows, 0), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(*chcopy_db::max_id(conn(), shape_of("songs")), 80);
    // No rows is a success with no IDs.
    const auto none = chcopy_db::insert_with_new_ids(conn(), wide, {}, 0);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST_F(RowInsertTest, ShapeWithoutIdFailsBeforeAnyStatement) {
    const chcopy_db::TableShape noid = shape_of("dcp_media");
    const std::vector<chcopy_db::Row> rows(2, chcopy_db::Row{Value::text("R1"), Value::text("t")});
    // The missing ID column is reported for zero rows too, so the check has to come before any
    // early return for empty input.
    for (const std::size_t count : {std::size_t{0}, std::size_t{2}}) {
        EXPECT_EQ(statements_of([&] {
                      const auto ids = chcopy_db::insert_with_new_ids(conn(), noid, std::span(rows).first(count), 0);
                      ASSERT_FALSE(ids);
                      EXPECT_EQ(ids.error().message(), "zn_dcp_media non ha la colonna ID");
                  }),
                  0);
    }
}

}  // namespace row_insert_test
