/*
 * Checks the sorting of cells of mixed kinds through precomputed keys. A seeded generator fills
 * lists with values whose comparison is not consistent, and these go first through a pairwise
 * check of keys against values, then through the sort, where only a complete permutation is
 * required. A small hand-made list with a consistent order pins the exact positions.
 */
#include "domain/value_sort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using nuv::domain::DateTime;
using nuv::domain::Value;

// Cells of every kind, weighted toward the ones that make Value::compare inconsistent:
// not-a-number, integers and numeric texts side by side.
std::vector<Value> mixed_cells(std::size_t count, unsigned seed) {
    // The standard fixes the sequence of mt19937, so the same seed gives the same cells on each
    // run and a failure can be repeated.
    std::mt19937 random(seed);
    std::vector<Value> cells;
    cells.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // From -100 to 99. This draw comes before the one that picks the kind; swapping them would
        // change each list.
        const auto n = static_cast<std::int64_t>(random() % 200) - 100;
        switch (random() % 9) {
        case 0: cells.push_back(Value::real(std::numeric_limits<double>::quiet_NaN())); break;
        case 1: cells.push_back(Value::integer(n)); break;
        case 2: cells.push_back(Value::text(std::to_string(n))); break;
        case 3: cells.push_back(Value::real(static_cast<double>(n) / 4)); break;
        case 4: cells.push_back(Value::text(" " + std::to_string(n) + ",5")); break;
        case 5: cells.push_back(Value::text(n % 2 ? "\xc3\x84pfel" : "abc" + std::to_string(n))); break;
        case 6: cells.push_back(Value::null()); break;
        case 7: cells.push_back(Value::boolean(n % 2 == 0)); break;
        default:
            // n % 20 keeps the sign of n, so the years run from 1981 to 2019.
            cells.push_back(Value::date_time(DateTime{2000 + static_cast<int>(n % 20), 1, 1, 0, 0, 0, 0}));
        }
    }
    return cells;
}

TEST(ValueSort, KeysCompareExactlyAsValues) {
    const auto cells = mixed_cells(300, 7);
    std::vector<nuv::domain::ValueSortKey> keys;
    for (const auto& cell : cells) keys.push_back(nuv::domain::make_sort_key(cell));
    // Compares 300 * 300 pairs, so each pair is tried in both directions and each cell against
    // itself.
    for (std::size_t i = 0; i < cells.size(); ++i)
        for (std::size_t j = 0; j < cells.size(); ++j)
            ASSERT_EQ(nuv::domain::compare_sort_keys(keys[i], keys[j]), Value::compare(cells[i], cells[j]))
                << cells[i].to_text() << " vs " << cells[j].to_text();
}

// The comparison is not a strict weak ordering; sorting with it must still stay in bounds
// (the sanitizers watch) and give back every cell exactly once.
TEST(ValueSort, InconsistentOrderSortsSafely) {
    const auto cells = mixed_cells(10'000, 42);
    const auto order = nuv::domain::stable_sorted_order(cells);
    ASSERT_EQ(order.size(), cells.size());
    // Equal size, positions in range and no position seen twice together prove a permutation. The
    // range check is an ASSERT because the next lines index with the position.
    std::vector<bool> seen(cells.size(), false);
    for (std::size_t position : order) {
        ASSERT_LT(position, cells.size());
        ASSERT_FALSE(seen[position]);
        seen[position] = true;
    }
}

TEST(ValueSort, ConsistentCellsComeOutSortedAndStable) {
    const std::vector<Value> cells = {Value::integer(3),  Value::text("b"), Value::null(),
                                      Value::real(1.5),   Value::text("B"), Value::integer(3),
                                      Value::text(" 2 "), Value::null()};
    const auto order = nuv::domain::stable_sorted_order(cells);
    // The nulls at 2 and 7 come first, then 1.5, the text " 2 " read as a number, and the two 3s
    // in their original order. "B" at 4 precedes "b" at 1 although it stands later: they lower
    // alike, and the raw byte decides.
    const std::vector<std::size_t> expected = {2, 7, 3, 6, 0, 5, 4, 1};
    EXPECT_EQ(order, expected);
}

}  // namespace
