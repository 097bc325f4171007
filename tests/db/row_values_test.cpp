// The row readers on real result rows of every column type.

#include "db/db_test_support.hpp"
#include "db/pool.hpp"
#include "db/schema.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

namespace row_values_test {

using namespace nuv::db;
using nuv::domain::DateTime;
using nuv::testing::ScratchSchema;

// Runs the row readers against rows that a real server returns. One scratch schema and one pool
// serve the whole suite; the tables typed and texts are filled once, and most checks go through
// with_row, which fetches a row by its id and hands it to a lambda. In typed, row 1 holds ordinary
// values, row 2 is NULL but for its key, and row 3 holds zeros, zero dates and negative numbers.
// The tests leave these two tables unchanged, and the one that writes creates its own table, so
// they can run in any order.
class RowValuesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        schema_ = new ScratchSchema("db_rows", ScratchSchema::Tables::None);
        // Several values are picked for their edges: BU is 2^64-1, which no signed 64-bit integer
        // holds, 0.1 has no exact binary form, and BL begins with the byte ff, which never occurs
        // in UTF-8.
        schema_->run(R"(
CREATE TABLE typed (
  ID int NOT NULL PRIMARY KEY, Name varchar(50), I int, TI tinyint(1), BU bigint unsigned,
  F float, D double, DE decimal(10,2), DT datetime(3) NULL, TS timestamp NULL DEFAULT NULL,
  DA date, TM time, YR year, B bit(1), TX text, BL blob);
INSERT INTO typed VALUES
  (1, 'uno', -5, 1, 18446744073709551615, 0.1, 3.0, 12.50, '2024-03-05 14:30:00.250',
   '2024-03-05 14:30:00', '2024-03-05', '10:30:00', 2024, b'1', '2024-03-05 14:30:00', x'ff00'),
  (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (3, 'tre', 0, 0, 0, 0.5, 0.1, -3.25, '0000-00-00 00:00:00', NULL, '0000-00-00', '-01:00:00',
   NULL, b'0', '2024-03-05', '');
CREATE TABLE texts (ID int PRIMARY KEY, V varchar(100));
INSERT INTO texts VALUES (1, ' TRUE '), (2, 'False'), (3, '2'), (4, ''), (5, 'abc'), (6, '&h10'),
  (7, '-1'), (8, '0.0'), (9, '12.5'), (10, '3.5'), (11, 'yes'), (12, '   ');
)");
        // The pool connects with the settings of the schema, so the schema has to exist first.
        auto pool = config::connect(schema_->settings());
        ASSERT_TRUE(pool.has_value()) << pool.error().message();
        pool_ = new Pool(std::move(pool).value());
    }
    static void TearDownTestSuite() {
        // Reverse order of creation: the pool goes before the schema that it is connected to.
        delete pool_;
        delete schema_;
    }

    // Calls check with the row of the given id of the table.
    template <class F>
    void with_row(std::string_view table, int id, F check) {
        NUV_ASSERT_OK(PooledConnection conn, pool_->acquire());
        // The id is bound, but the table name is pasted into the SQL as it is, so callers pass a
        // plain literal.
        NUV_ASSERT_OK(Rows rows, conn->query("SELECT * FROM " + std::string(table) + " WHERE ID=?", {id}));
        ASSERT_TRUE(rows.next());
        // The check runs inside this call, while rows and conn are still alive; a row should not
        // be kept beyond it.
        check(rows.row());
    }

    // Static because SetUpTestSuite is static and has no test object to store them in.
    static ScratchSchema* schema_;
    static Pool* pool_;
};
ScratchSchema* RowValuesTest::schema_ = nullptr;
Pool* RowValuesTest::pool_ = nullptr;

TEST_F(RowValuesTest, TextFormsOfEveryType) {
    with_row("typed", 1, [](Row row) {
        // The text follows the column's type, not the literal inserted: 3.0 in a double reads "3",
        // 12.50 in a decimal(10,2) keeps both decimals, and the .250 of DT is left out.
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"I", "-5"},
            {"TI", "1"},
            {"BU", "18446744073709551615"},
            {"F", "0.10000000149011612"},  // single precision widened
            {"D", "3"},
            {"DE", "12.50"},
            {"DT", "2024-03-05 14:30:00"},
            {"TS", "2024-03-05 14:30:00"},
            {"DA", "2024-03-05"},
            {"TM", "10:30:00"},
            {"YR", "2024"},
            {"B", "1"},
            {"BL", ""},  // not UTF-8
        };
        for (const auto& [column, text] : expected) EXPECT_EQ(column_text(row, column), text) << column;
    });
    with_row("typed", 3, [](Row row) {
        // 0.5 is exact in single precision, so widening it adds no digits, unlike the 0.1 of row
        // 1.
        EXPECT_EQ(column_text(row, "F"), "0.5");
        EXPECT_EQ(column_text(row, "D"), "0.1");
        EXPECT_EQ(column_text(row, "DE"), "-3.25");
        EXPECT_EQ(column_text(row, "TM"), "-01:00:00");
        EXPECT_EQ(column_text(row, "B"), "0");
    });
}

// Readers that gather many cells in one buffer append each text after what the buffer holds;
// bytes that are not UTF-8 append nothing, and NULL the empty text.
TEST_F(RowValuesTest, CellTextsAppendedToOneBuffer) {
    with_row("typed", 1, [](Row row) {
        std::string buffer = "<";
        for (const char* column : {"I", "DT", "BL", "DA", "BU", "Name"}) {
            const ColumnRef ref = row.find(column);
            // A fatal assertion in a lambda returns from the lambda only; here it keeps an unfound
            // index from reaching row.cell.
            ASSERT_TRUE(ref.found()) << column;
            // The expected result is the comparison itself: false for BL, true for the other
            // columns.
            EXPECT_EQ(append_cell_text(buffer, row.cell(ref.index())), std::string_view(column) != "BL") << column;
        }
        // The pieces follow each other without a separator: "<", "-5", the date-time, nothing for
        // BL, the date, the big number, "uno". BL stands in the middle to show that a refused cell
        // leaves the earlier text alone and does not stop later ones.
        EXPECT_EQ(buffer, "<-52024-03-05 14:30:002024-03-0518446744073709551615uno");
    });
    with_row("typed", 2, [](Row row) {
        std::string buffer = "<";
        // NULL also appends nothing but returns true, so the result tells it apart from bytes that
        // cannot be read as text.
        EXPECT_TRUE(append_cell_text(buffer, row.cell(row.find("Name").index())));
        EXPECT_EQ(buffer, "<");
    });
}

TEST_F(RowValuesTest, ColumnsAreFoundByNameIgnoringAsciiCase) {
    with_row("typed", 1, [](Row row) {
        EXPECT_EQ(column_text(row, "id"), "1");
        EXPECT_EQ(column_text(row, "NAME"), "uno");
        // A column that the row lacks gives no text at all, while a NULL cell gives the empty
        // text. The number is 0 in both cases, so column_i64 alone cannot tell them apart.
        EXPECT_EQ(column_text(row, "Nome"), std::nullopt);
        EXPECT_EQ(column_datetime(row, "Nome"), std::nullopt);
        EXPECT_EQ(column_i64(row, "Nome"), 0);
        EXPECT_EQ(column_bool(row, "Nome"), std::nullopt);
    });
}

TEST_F(RowValuesTest, NullAndTheZeroDateReadAsNothing) {
    with_row("typed", 2, [](Row row) {
        for (std::string_view column : {"Name", "I", "F", "DT", "DA", "TX"}) {
            EXPECT_EQ(column_text(row, column), "") << column;
            EXPECT_EQ(column_bool(row, column), std::nullopt) << column;
            EXPECT_EQ(column_i64(row, column), 0) << column;
            EXPECT_EQ(column_datetime(row, column), std::nullopt) << column;
        }
    });
    with_row("typed", 3, [](Row row) {
        // These cells are not NULL on the server: they hold the zero date, which has no month or
        // day and so no DateTime. They read just as NULL does.
        EXPECT_EQ(column_text(row, "DT"), "");
        EXPECT_EQ(column_datetime(row, "DT"), std::nullopt);
        EXPECT_EQ(column_text(row, "DA"), "");
        EXPECT_EQ(column_datetime(row, "DA"), std::nullopt);
    });
}

TEST_F(RowValuesTest, DateTimes) {
    with_row("typed", 1, [](Row row) {
        // The last field counts nanoseconds, so .250 of a second is 250'000'000. The fraction
        // survives here although the text form drops it.
        EXPECT_EQ(column_datetime(row, "DT"), (DateTime{2024, 3, 5, 14, 30, 0, 250'000'000}));
        EXPECT_EQ(column_datetime(row, "TS"), (DateTime{2024, 3, 5, 14, 30, 0, 0}));
        EXPECT_EQ(column_datetime(row, "DA"), (DateTime{2024, 3, 5, 0, 0, 0, 0}));
        // TX is a text column; its content is parsed because it has the full form of a date-time.
        EXPECT_EQ(column_datetime(row, "TX"), (DateTime{2024, 3, 5, 14, 30, 0, 0}));
        EXPECT_EQ(column_datetime(row, "Name"), std::nullopt);
        // The number of a date-time ends at its first "-".
        EXPECT_EQ(column_i64(row, "DT"), 2024);
    });
    // Row 3 holds '2024-03-05' in TX: a date without a time is not accepted from a text column,
    // though the DATE column DA gives midnight.
    with_row("typed", 3, [](Row row) { EXPECT_EQ(column_datetime(row, "TX"), std::nullopt); });
}

TEST_F(RowValuesTest, IntegersAndFlagsFromTexts) {
    struct Case {
        int id;
        std::optional<bool> flag;
        std::int64_t number;
    };
    // Flag and number are read independently: ' TRUE ' is true but counts 0. Empty and blank texts
    // give no flag, while other words such as 'abc' and 'yes' give false. '&h10' is hexadecimal,
    // hence 16. Halves go to the even neighbour: 12.5 gives 12 and 3.5 gives 4.
    const std::vector<Case> cases = {
        {1, true, 0},  {2, false, 0}, {3, true, 2},   {4, std::nullopt, 0}, {5, false, 0},          {6, true, 16},
        {7, true, -1}, {8, false, 0}, {9, true, 12}, {10, true, 4},       {11, false, 0}, {12, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        with_row("texts", c.id, [&](Row row) {
            EXPECT_EQ(column_bool(row, "V"), c.flag) << c.id;
            EXPECT_EQ(column_i64(row, "V"), c.number) << c.id;
        });
    }
    with_row("typed", 1, [](Row row) {
        // 2^64-1 is above the signed range and is held at its maximum instead of wrapping to -1.
        EXPECT_EQ(column_i64(row, "BU"), std::numeric_limits<std::int64_t>::max());
        EXPECT_EQ(column_i64(row, "DE"), 12);  // 12.50 half to even
        EXPECT_EQ(column_bool(row, "TI"), true);
    });
}

TEST_F(RowValuesTest, LongValuesArriveWhole) {
    NUV_ASSERT_OK(PooledConnection conn, pool_->acquire());
    NUV_EXPECT_OK(conn->execute("CREATE TABLE long_texts (ID int PRIMARY KEY, V mediumtext)"));
    // 200000 characters exceed the 65535 bytes of a text column, which is why V is a mediumtext.
    const std::string long_text(200000, 'x');
    const std::string longer_than_a_first_buffer(1500, 'y');
    for (auto [id, text] : {std::pair<int, std::string_view>{1, "a"}, {2, "short"}, {3, long_text},
                            {4, longer_than_a_first_buffer}, {5, "end"}})
        NUV_EXPECT_OK(conn->execute("INSERT INTO long_texts VALUES (?,?)", {id, text}));
    // Stored, the longest value is known before the first row; streamed, the buffers grow
    // as longer values come.
    for (const bool streamed : {false, true}) {
        const std::string_view sql = "SELECT V FROM long_texts ORDER BY ID";
        // Rows is local to the loop body, so the stored result is gone before the same connection
        // starts the streamed one.
        NUV_ASSERT_OK(Rows rows, streamed ? conn->stream(sql) : conn->query(sql));
        std::vector<std::string> texts;
        while (true) {
            // The fetch yields a result around the bool, so a failure midway is not mistaken for
            // the end of the rows.
            NUV_ASSERT_OK(const bool more, rows.fetch());
            if (!more) break;
            // The "?" occurs in no inserted value, so a cell without text shows up as a difference
            // below.
            texts.push_back(column_text(rows.row(), ColumnRef(0)).value_or("?"));
        }
        // "end" comes after the long values to show that a grown buffer leaves nothing behind in a
        // shorter one.
        EXPECT_EQ(texts, (std::vector<std::string>{"a", "short", long_text, longer_than_a_first_buffer, "end"}))
            << (streamed ? "streamed" : "stored");
    }
}

TEST_F(RowValuesTest, ListsTheColumnsOfATable) {
    NUV_ASSERT_OK(PooledConnection conn, pool_->acquire());
    NUV_ASSERT_OK(auto columns, schema::show_columns(*conn, "typed"));
    ASSERT_EQ(columns.size(), 16u);
    EXPECT_EQ(columns[0].name, "ID");
    // The server adds the display width: the column was declared as plain int.
    EXPECT_EQ(columns[0].type, "int(11)");
    EXPECT_EQ(columns[3].type, "tinyint(1)");
    EXPECT_EQ(columns[4].type, "bigint(20) unsigned");
    EXPECT_EQ(columns[7].type, "decimal(10,2)");
    // An unknown table is an error with its SQLSTATE, not an empty list of columns.
    auto missing = schema::show_columns(*conn, "no_such_table");
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().has_sqlstate(kNoSuchTable));
}

}  // namespace row_values_test
