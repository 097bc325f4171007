/*
 * Checks what is derived from column descriptions without a server: the class of a declared type,
 * the number in its parentheses, and the lookup of a column by name. The types are plain texts, so
 * the rules are text rules, and odd inputs count as much as real types.
 */
#include "db/schema.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace schema_types_test {

using namespace nuv::db::schema;

TEST(ColumnTypes, ClassifiesDeclaredTypes) {
    struct Case {
        std::string type;
        bool is_float;
        bool is_integer;
        bool is_date;
    };
    // At most one flag is set per type. The width decides for tinyint: (4) is an integer, while
    // (1) is none of the three, like bool and bit(1). "date_x" shows that beginning with "date" is
    // not enough.
    const std::vector<Case> cases = {
        {"int(11)", false, true, false},
        {"bigint(20) unsigned", false, true, false},
        {"tinyint(4)", false, true, false},
        {"point", false, true, false},  // contains "int"
        {"tinyint(1)", false, false, false},
        {"bool", false, false, false},
        {"bit(1)", false, false, false},
        {"decimal(10,2)", true, false, false},
        {"double", true, false, false},
        {"float", true, false, false},
        {"real", true, false, false},
        {"numeric(5)", true, false, false},
        {"datetime(3)", false, false, true},
        {"timestamp", false, false, true},
        {"date", false, false, true},
        {"time", false, false, false},
        {"date_x", false, false, false},
        {"varchar(255)", false, false, false},
        {"INT(11)", false, false, false},  // the tests take the lower-cased type
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_float_type(c.type), c.is_float) << c.type;
        EXPECT_EQ(is_integer_type(c.type), c.is_integer) << c.type;
        EXPECT_EQ(is_date_type(c.type), c.is_date) << c.type;
    }
}

TEST(ColumnTypes, ParsesTheFirstNumberInParentheses) {
    struct Case {
        std::string type;
        std::optional<std::uint32_t> expected;
    };
    // The number must fit 32 unsigned bits: 4294967295 is the largest, and one more gives nothing
    // instead of wrapping to 0. Spaces and a plus sign are accepted, a minus is not.
    const std::vector<Case> cases = {
        {"varchar(255)", 255},
        {"decimal(10,2)", 10},
        {"int(11) unsigned", 11},
        {"char( 5 )", 5},
        {"char(+5)", 5},
        {"enum('a','b')", std::nullopt},
        {"double", std::nullopt},
        {"varchar(", std::nullopt},
        {"varchar()", std::nullopt},
        {"varchar(4294967295)", 4294967295u},
        {"varchar(4294967296)", std::nullopt},
        {"varchar(-1)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_column_type(c.type), c.expected) << c.type;
}

TEST(ColumnTypes, FindsTheFirstColumnOfANameIgnoringAsciiCase) {
    const std::vector<ColumnDef> columns = {{"Title", "varchar(5)"}, {"TITLE", "text"}, {"Città", "text"}};
    // Addresses are compared, so the result points into the caller's vector and is valid only as
    // long as that is.
    EXPECT_EQ(find_column(columns, "title"), &columns[0]);
    EXPECT_EQ(find_column(columns, "CITTà"), &columns[2]);
    EXPECT_EQ(find_column(columns, "CITTÀ"), nullptr);  // only A-Z fold
    EXPECT_EQ(find_column(columns, "Titles"), nullptr);
}

}  // namespace schema_types_test
