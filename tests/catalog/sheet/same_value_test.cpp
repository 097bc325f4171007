// The loose equality of a field's value as its sheet was opened and as it comes back.

#include "catalog/sheet/same_value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// File-local helpers, named after the file: the suite's files are compiled as one unit.
namespace same_value_test {

using nuv::catalog::sheet::same_value;
using nuv::domain::DateTime;
using nuv::domain::Value;

Value text(const char* s) { return Value::text(s); }

TEST(SameValue, BothWaysRound) {
    const DateTime noon{2026, 12, 14, 12, 0, 0, 0};
    DateTime noon_and_a_bit = noon;
    noon_and_a_bit.nanosecond = 1000;
    struct Case {
        Value a;
        Value b;
        bool same;
    };
    const std::vector<Case> cases = {
        // Null is the empty value: false, 0, the empty text, another Null.
        {Value::null(), Value::boolean(false), true},
        {Value::null(), Value::integer(0), true},
        {Value::null(), text(""), true},
        {Value::null(), Value::null(), true},
        {Value::null(), Value::boolean(true), false},
        {Value::null(), Value::integer(1), false},
        {Value::null(), text(" "), false},
        {Value::null(), Value::real(0.0), false},
        {Value::null(), Value::date_time(noon), false},
        // Numbers by value, texts by text form.
        {Value::integer(5), text("5"), true},
        {Value::integer(5), Value::real(5.0), true},
        {Value::integer(5), text("5.0"), false},
        {Value::integer(5), text(" 5"), false},
        {Value::integer(1), Value::boolean(true), true},
        {Value::integer(1), text("1"), true},
        {text("true"), Value::boolean(true), false},
        {Value::boolean(true), Value::real(1.5), true},
        {Value::boolean(false), Value::real(0.3), true},
        {Value::boolean(true), Value::date_time(noon), false},
        {text("2,5"), Value::real(2.5), false},
        {text("2,5"), Value::integer(2), false},
        {Value::real(2.5), Value::integer(2), false},
        {Value::real(std::nan("")), Value::real(std::nan("")), false},
        // Integers beyond 2^53 compare as doubles.
        {Value::integer(9007199254740993), Value::real(9007199254740992.0), true},
        // Date-times field by field, the fraction too; against a text by text form.
        {Value::date_time(noon), Value::date_time(noon), true},
        {Value::date_time(noon), Value::date_time(noon_and_a_bit), false},
        {Value::date_time(noon), text("14/12/2026 12:00:00"), true},
        {text("a"), text("a"), true},
        {text("a"), text("A"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(same_value(c.a, c.b), c.same) << c.a.to_text() << " / " << c.b.to_text();
        EXPECT_EQ(same_value(c.b, c.a), c.same) << c.b.to_text() << " / " << c.a.to_text();
    }
}

}  // namespace same_value_test
