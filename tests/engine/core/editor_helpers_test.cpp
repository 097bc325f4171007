// The reading of a picked grid cell as an id.

#include "engine/core/editor_helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace editor_helpers_test {

using nuv::domain::Value;

// Feeds a table of cells to cell_as_integer and compares each answer with the expected id, where
// nullopt means that the cell gives none. An empty optional and an id of 0 are different answers:
// NaN gives 0, a null cell nothing.
TEST(CellAsInteger, ReadsEachKindOfCell) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    struct Case {
        Value cell;
        std::optional<std::int64_t> id;
    };
    // Text must be a whole number with at most one sign, blanks around it allowed. Text one past
    // kMax gives no id, while a real is cut toward zero and held at the limits: -3.9 gives -3,
    // 1e300 gives kMax.
    const std::vector<Case> cases = {
        {Value::integer(-12), -12},
        {Value::text(" 42 "), 42},
        {Value::text("+7"), 7},
        {Value::text("-7"), -7},
        {Value::text("-"), std::nullopt},
        {Value::text("+-7"), std::nullopt},
        {Value::text("4.0"), std::nullopt},
        {Value::text("12a"), std::nullopt},
        {Value::text("1 2"), std::nullopt},
        {Value::text(""), std::nullopt},
        {Value::text("9223372036854775808"), std::nullopt},
        {Value::real(3.9), 3},
        {Value::real(-3.9), -3},
        {Value::real(1e300), kMax},
        {Value::real(-1e300), kMin},
        {Value::real(std::nan("")), 0},
        {Value::boolean(true), 1},
        {Value::null(), std::nullopt},
    };
    for (const Case& read : cases)
        EXPECT_EQ(nuv::engine::cell_as_integer(read.cell), read.id) << read.cell.to_text();
}

}  // namespace editor_helpers_test
