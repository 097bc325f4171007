/*
 * Checks the two steps that take a value out of a submitted form: finding a field by its name,
 * then reading it as a 64-bit integer. Neither step reports an error. A missing field comes back
 * as JSON null, and the integer reader turns null into 0, so the result of the first can go
 * straight into the second.
 */
#include "catalog/setup/submitted_values.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace submitted_values_test {

using nuv::catalog::setup::json_to_i64;
using nuv::catalog::setup::submitted_value;
using nuv::domain::JsonMember;
using nuv::domain::JsonValue;

JsonValue text(const char* s) { return JsonValue::string(s); }

TEST(SubmittedValues, FieldLookupIgnoresAsciiCase) {
    const JsonValue form = JsonValue::object({
        {"path", text("lower")},
        {"PATH", text("upper")},
        {"Name", text("first")},
        {"Name", text("second")},
        {"\xc3\x84rger", text("umlaut")},
    });
    // "PATH" sorts before "path": the smallest matching name decides.
    EXPECT_EQ(submitted_value(form, "Path"), text("upper"));
    // A repeated name: the last value counts.
    EXPECT_EQ(submitted_value(form, "name"), text("second"));
    // The two names differ in their second UTF-8 byte, 84 against A4, which are the upper and
    // lower case of one letter.
    EXPECT_EQ(submitted_value(form, "\xc3\xa4rger"), JsonValue::null());  // only A-Z fold
    EXPECT_EQ(submitted_value(form, "missing"), JsonValue::null());
    // A value that is not an object has no fields and gives null as well.
    EXPECT_EQ(submitted_value(JsonValue::array({}), "path"), JsonValue::null());
}

// Blanks around a text and one leading sign are accepted, but the rest must be digits: "12a" gives
// 0, not 12. Out of range values become 0 instead of being clamped or wrapped, and a real gives 0
// even when it is whole, like 3.0. A caller therefore cannot tell a sent 0 from an unreadable
// value.
TEST(SubmittedValues, IntegerReading) {
    struct Case {
        JsonValue value;
        std::int64_t expected;
    };
    const std::vector<Case> cases = {
        {text(" 42 "), 42},
        {text("-7"), -7},
        {text("+7"), 7},
        {text(""), 0},
        {text("-"), 0},
        {text("4.5"), 0},
        {text("12a"), 0},
        {text("9223372036854775808"), 0},
        {JsonValue::integer(std::int64_t{-3}), -3},
        {JsonValue::integer(std::uint64_t{9223372036854775807ULL}), std::numeric_limits<std::int64_t>::max()},
        {JsonValue::integer(std::uint64_t{9223372036854775808ULL}), 0},
        {JsonValue::boolean(true), 1},
        {JsonValue::boolean(false), 0},
        {JsonValue::real(3.0), 0},
        {JsonValue::null(), 0},
        {JsonValue::array({JsonValue::integer(std::uint64_t{1})}), 0},
        {JsonValue::object({}), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(json_to_i64(c.value), c.expected);
}

}  // namespace submitted_values_test
