// Average lengths rounded to whole seconds, half to even at both steps.

#include "catalog/clocks/average_length.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace average_length_test {

using nuv::catalog::clocks::average_length;

TEST(AverageLength, WholeSecondsHalfToEven) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const struct {
        std::int64_t sum, count, average;
    } cases[] = {
        {7500, 2, 4000},    // 3.75 s
        {5000, 2, 2000},    // 2.5 s to the even 2
        {7000, 2, 4000},    // 3.5 s to the even 4
        {22000, 2, 11000},  // 10000 and 12000 ms
        {22999, 2, 12000},  // 11499.5 ms is 11500 first, then 12 s
        {-7500, 2, -4000},
        {0, 0, 0},
        {1000, -1, 0},
        {kMax, 1, kMax},  // saturates instead of wrapping
    };
    for (const auto& c : cases) EXPECT_EQ(average_length(c.sum, c.count), c.average) << c.sum << "/" << c.count;
}

}  // namespace average_length_test
