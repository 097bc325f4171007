// Values on their way into a table's columns, and the literals of logged statements.

#include "catalog/mysql/core/column_values.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;
using nuv::db::schema::ColumnDef;
using nuv::domain::Value;

// Checks how field values are fitted to a table's columns and how a Value is written as an SQL
// literal, with no database. check_text_lengths filters, converts and may refuse a whole list,
// while set_column_value changes a list in place. Both look names up in this column list, which
// supplies the spelling used in the result and the declared types.
const std::vector<ColumnDef> kColumns = {
    {"Title", "varchar(5)"}, {"Duration", "int(11)"}, {"Gain", "decimal(10,2)"}, {"Note", "text"},
    {"Live", "tinyint(1)"},
};

TEST(ColumnValues, KeptConvertedAndNamedAsTheColumns) {
    const std::vector<FieldValue> values = {
        {"title", Value::text("ààààà")},       // five characters, ten bytes: fits
        {"nope", Value::text("dropped")},      // no such column
        {"DURATION", Value::text("12abc")},    // read like the desktop program
        {"gain", Value::text("3.25")},
        {"Note", Value::text(std::string(70000, 'x'))},  // no declared length
        {"Live", Value::text("1")},            // a boolean keeps its text
        {"Duration", Value::integer(99)},      // a repeat: the first wins
    };
    const auto checked = mysql::check_text_lengths(kColumns, values);
    ASSERT_TRUE(checked.has_value()) << checked.error();
    // The result keeps the input order but takes the spelling of the columns: "DURATION" comes out
    // as "Duration". Its 12 stands because it came before the 99.
    EXPECT_EQ(*checked, (std::vector<FieldValue>{{"Title", Value::text("ààààà")},
                                                 {"Duration", Value::integer(12)},
                                                 {"Gain", Value::real(3.25)},
                                                 {"Note", Value::text(std::string(70000, 'x'))},
                                                 {"Live", Value::text("1")}}));
    // Fractions are cut toward zero, not rounded, so "12.9" gives 12 and "-7.5" gives -7. An empty
    // text counts as 0.
    const std::vector<std::pair<std::string, std::int64_t>> numbers = {{"12.9", 12}, {"-7.5", -7}, {"", 0}};
    for (const auto& [text, number] : numbers) {
        const std::vector<FieldValue> one = {{"Duration", Value::text(text)}};
        EXPECT_EQ(mysql::check_text_lengths(kColumns, one)->front().value, Value::integer(number)) << text;
    }
}

TEST(ColumnValues, ATextTooLongRefusesTheWholeList) {
    // Both long texts have six characters against varchar(5). In the second list "ok" would win
    // over the repeat, yet the repeat still refuses the list.
    const std::vector<std::vector<FieldValue>> refused = {
        {{"Title", Value::text("àààààà")}},
        // A repeat is dropped only after its length is checked.
        {{"Title", Value::text("ok")}, {"TITLE", Value::text("troppo")}},
    };
    for (const auto& values : refused) {
        const auto checked = mysql::check_text_lengths(kColumns, values);
        ASSERT_FALSE(checked.has_value());
        // The message names the column as declared, even when the value came in as "TITLE".
        EXPECT_EQ(checked.error().message(), "Title: al massimo 5 caratteri");
    }
}

TEST(ColumnValues, SetOnlyWhereTheColumnExists) {
    // Two spellings of one column are present. Setting it removes both and appends a single entry
    // under the declared name, so Note ends up after Title. ModifyDate is not in kColumns and
    // leaves the list alone.
    std::vector<FieldValue> values = {{"note", Value::text("a")}, {"Title", Value::text("b")}, {"NOTE", Value::null()}};
    mysql::set_column_value(kColumns, "NOTE", Value::text("c"), values);
    mysql::set_column_value(kColumns, "ModifyDate", Value::text("d"), values);
    EXPECT_EQ(values, (std::vector<FieldValue>{{"Title", Value::text("b")}, {"Note", Value::text("c")}}));
}

TEST(ColumnValues, LiteralsOfLoggedStatements) {
    // A large real is written out in full, without an exponent. In text both the backslash and the
    // quote are doubled: C:\Media\l'uno becomes 'C:\\Media\\l''uno'.
    const std::vector<std::pair<Value, std::string>> cases = {
        {Value::null(), "NULL"},
        {Value::boolean(true), "1"},
        {Value::integer(-12), "-12"},
        {Value::real(0.1), "0.1"},
        {Value::real(1e21), "1000000000000000000000"},
        {Value::date_time({2024, 3, 5, 14, 7, 9, 0}), "'2024-03-05 14:07:09'"},
        {Value::text("C:\\Media\\l'uno"), "'C:\\\\Media\\\\l''uno'"},
    };
    for (const auto& [value, literal] : cases) EXPECT_EQ(mysql::sql_literal(value), literal) << literal;
}

}  // namespace
