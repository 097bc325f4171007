// The pure rules under element records: the steps of the code sequence, the stored forms of
// a commercial's days and times, the check of values against a table's columns and the
// literals of logged statements, and the side tables of the element sheets.

#include "catalog/mysql/column_values.hpp"
#include "catalog/sheet/code_steps.hpp"
#include "catalog/sheet/period_texts.hpp"
#include "catalog/sheet/sheet_tables.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;
using nuv::db::schema::ColumnDef;
using nuv::domain::Value;

// Counts from the right with digits 0-9 and A-Z, keeping the width until a carry runs out of the
// left end. In 00AZ the Z rolls over to 0 and the A becomes B, giving 00B0; ZZ grows to 100.
// Characters outside the digits count as 0, so a1 gives 02, and the space in "1 Z" takes the carry
// to give 110. An empty code starts at 0, not 1.
TEST(CodeSteps, Base36) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0009", "000A"}, {"00AZ", "00B0"}, {"ZZ", "100"}, {"a1", "02"}, {"", "0"}, {"00ZZ", "0100"}, {"1 Z", "110"},
    };
    for (const auto& [code, next] : cases) EXPECT_EQ(sheet::base36_increment(code), next) << code;
}

// The leading number is cut to a whole one and raised by one, so 12.9 gives 13 and -7.5 gives -6.
// Leading zeros are lost; pad_code is what brings a width back. Numbers beyond 64 bits are held at
// the nearest limit: at the top there is no next code, at the bottom the step gives the lowest
// value plus one.
TEST(CodeSteps, NumbersStopAtTheTopOfTheRange) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"00012", "13"},
        {"", "1"},
        {"abc", "1"},
        {"12.9", "13"},
        {"-7.5", "-6"},
        {"9223372036854775806", "9223372036854775807"},
        {"9223372036854775807", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"-99999999999999999999", "-9223372036854775807"},
    };
    for (const auto& [code, next] : cases) EXPECT_EQ(sheet::numeric_increment(code), next) << code;
}

TEST(CodeSteps, Padding) {
    EXPECT_EQ(sheet::pad_code("1", 5), "00001");
    // The width is a minimum; a longer code is never cut.
    EXPECT_EQ(sheet::pad_code("12346", 3), "12346");
    EXPECT_EQ(sheet::pad_code("7", 0), "7");
    // The requested width is capped, as a string of UINT64_MAX characters could not be allocated.
    EXPECT_EQ(sheet::pad_code("7", UINT64_MAX).size(), sheet::kMaxCodeWidth);
}

TEST(PeriodTexts, DaysAndTimesBothWays) {
    using Days = std::array<bool, 7>;
    // Days not given count as set: 1010 settles the first four and the last three become true. An
    // empty text thus means the whole week, and an eighth character is ignored.
    EXPECT_EQ(sheet::parse_day_flags("1010"), (Days{true, false, true, false, true, true, true}));
    EXPECT_EQ(sheet::parse_day_flags(""), (Days{true, true, true, true, true, true, true}));
    EXPECT_EQ(sheet::parse_day_flags("01111110"), (Days{false, true, true, true, true, true, true}));
    // Runs of spaces separate the numbers and give no empty entries.
    EXPECT_EQ(sheet::parse_time_list(" 800  1430 "), (std::vector<std::int64_t>{800, 1430}));
    EXPECT_EQ(sheet::parse_time_list("8.9\t7"), (std::vector<std::int64_t>{8}));  // a tab is no separator: 8.97
    EXPECT_EQ(sheet::parse_time_list(""), std::vector<std::int64_t>{});

    EXPECT_EQ(sheet::period_days({true, true, true, true, true, false, false}), "1111100");
    EXPECT_EQ(sheet::period_times({930, 1400}), "0930 1400");
    EXPECT_EQ(sheet::period_times({}), "");
    // Times are padded with zeros to four characters and the sign counts among them, so -5 becomes
    // -005.
    EXPECT_EQ(sheet::period_times({5, -5}), "0005 -005");
}

// Table names are matched without regard to case, and the side tables come back in their own fixed
// spelling. A table with no such side table gives nullopt, not an empty name.
TEST(SheetTables, SideTablesByTable) {
    EXPECT_TRUE(sheet::has_sheet("SHOWS_EPISODES"));
    EXPECT_FALSE(sheet::has_sheet("events"));
    EXPECT_TRUE(sheet::is_media_table("Dcp"));
    EXPECT_FALSE(sheet::is_media_table("programs"));
    const auto songs = sheet::artist_list("Songs");
    ASSERT_TRUE(songs.has_value());
    EXPECT_EQ(songs->table, "songs_artist");
    EXPECT_FALSE(songs->has_channel);
    const auto dcp = sheet::artist_list("dcp");
    ASSERT_TRUE(dcp.has_value());
    EXPECT_EQ(dcp->column, "Protagonist");
    EXPECT_TRUE(dcp->has_channel);
    EXPECT_FALSE(sheet::artist_list("clips").has_value());
    EXPECT_EQ(sheet::segments_table("PROGRAMS"), "programs_segment");
    EXPECT_EQ(sheet::segments_table("shows"), std::nullopt);
}

// The spelling here is the one that results must carry, whatever case the values use. The 5 of
// Title is the limit the length tests work against.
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
    // Text for a number column becomes a number, 12abc giving 12, and names take the column's
    // spelling. The second Duration, 99, is gone because the first one won.
    EXPECT_EQ(*checked, (std::vector<FieldValue>{{"Title", Value::text("ààààà")},
                                                 {"Duration", Value::integer(12)},
                                                 {"Gain", Value::real(3.25)},
                                                 {"Note", Value::text(std::string(70000, 'x'))},
                                                 {"Live", Value::text("1")}}));
    // Fractions are cut towards zero, so -7.5 gives -7 and not -8; an empty text gives 0, not
    // null.
    const std::vector<std::pair<std::string, std::int64_t>> numbers = {{"12.9", 12}, {"-7.5", -7}, {"", 0}};
    for (const auto& [text, number] : numbers) {
        const std::vector<FieldValue> one = {{"Duration", Value::text(text)}};
        EXPECT_EQ(mysql::check_text_lengths(kColumns, one)->front().value, Value::integer(number)) << text;
    }
}

// One value over the limit fails the whole call, and no shortened list comes back. In the second
// case ok would have won over the repeat, but troppo has six characters and is refused first. The
// message names the column in its own spelling, even though the value was called TITLE.
TEST(ColumnValues, ATextTooLongRefusesTheWholeList) {
    const std::vector<std::vector<FieldValue>> refused = {
        {{"Title", Value::text("àààààà")}},
        // A repeat is dropped only after its length is checked.
        {{"Title", Value::text("ok")}, {"TITLE", Value::text("troppo")}},
    };
    for (const auto& values : refused) {
        const auto checked = mysql::check_text_lengths(kColumns, values);
        ASSERT_FALSE(checked.has_value());
        EXPECT_EQ(checked.error().message(), "Title: al massimo 5 caratteri");
    }
}

TEST(ColumnValues, SetOnlyWhereTheColumnExists) {
    std::vector<FieldValue> values = {{"note", Value::text("a")}, {"Title", Value::text("b")}, {"NOTE", Value::null()}};
    // Both note and NOTE are removed before the new value is appended under the column's spelling,
    // which is why Note ends up after Title.
    mysql::set_column_value(kColumns, "NOTE", Value::text("c"), values);
    // The columns have no ModifyDate, so this call must leave the list as it is.
    mysql::set_column_value(kColumns, "ModifyDate", Value::text("d"), values);
    EXPECT_EQ(values, (std::vector<FieldValue>{{"Title", Value::text("b")}, {"Note", Value::text("c")}}));
}

// Reals are written without an exponent, so 1e21 comes out as a 1 with 21 zeros. In text both
// backslashes and single quotes are doubled. Numbers and booleans stay unquoted, while dates are
// quoted.
TEST(ColumnValues, LiteralsOfLoggedStatements) {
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
