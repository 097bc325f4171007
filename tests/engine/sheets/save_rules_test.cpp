// The rules of a sheet's save that need no database: when a stored value counts as
// unchanged.

#include "catalog/sheet/same_value.hpp"
#include "engine/sheets/save_rules.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using nuv::domain::Value;

// The save compares through the catalog's loose equality: a text holding a stored number, or
// an empty text where nothing was stored, is no change.
TEST(SaveRules, SameValueIsLooseAcrossKinds) {
    struct Case {
        Value stored;
        Value edited;
        bool same;
    };
    const nuv::domain::DateTime noon{2024, 3, 1, 12, 0, 0, 0};
    const std::vector<Case> cases = {
        {Value::integer(5), Value::real(5.0), true},
        {Value::integer(1), Value::boolean(true), true},
        {Value::integer(0), Value::boolean(false), true},
        {Value::integer(5), Value::integer(6), false},
        {Value::real(0.5), Value::real(0.5), true},
        {Value::date_time(noon), Value::date_time(noon), true},
        {Value::date_time(noon), Value::date_time({2024, 3, 1, 12, 0, 1, 0}), false},
        {Value::text("5"), Value::integer(5), true},
        {Value::null(), Value::text(""), true},
        {Value::null(), Value::text(" "), false},
        {Value::null(), Value::null(), true},
        {Value::text("Abc"), Value::text("abc"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nuv::catalog::sheet::same_value(c.stored, c.edited), c.same) << c.stored.to_text() << " / " << c.edited.to_text();
}

}  // namespace
