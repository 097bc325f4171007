/*
 * Pins down how text becomes a number in three ways: val reads the leading number as a double,
 * clng rounds it to a 64-bit integer and truncated_val cuts off its fraction. Each test walks a
 * table of inputs and prints the text of a case that fails. For the two integer functions, text
 * too large for a double ends at the limits of the type.
 */
#include "db/vbcompat.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vbcompat_test {

using namespace nuv::db;

TEST(Vbcompat, ValReadsTheLeadingNumber) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string text;
        double expected;
    };
    // Blanks, tabs and line breaks vanish even between digits. An exponent counts only when digits
    // follow it, so "1e+" stays 1. Octal text ends at the first digit out of range: "&o17" is 8 +
    // 7 = 15, "&o8" is 0.
    const std::vector<Case> cases = {
        {"", 0},
        {"   ", 0},
        {" 1 2\t3\r\n ", 123},
        {"12abc", 12},
        {"1.2.3", 1.2},
        {"-.5", -0.5},
        {".", 0},
        {"+", 0},
        {"-", 0},
        {"1e3", 1000},
        {"1D3", 1000},
        {"1e", 1},
        {"1e+", 1},
        {"2.5e-1x", 0.25},
        {"&H1F", 31},
        {"&h1f", 31},
        {"&o17", 15},
        {"&o8", 0},
        {"&h", 0},
        {"&hFFFFFFFFFFFFFFFF", 0},
        {"&h7FFFFFFFFFFFFFFF", 9223372036854775807.0},
        {"&h1fzz", 31},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e-400", 0},
        {"abc", 0},
        {"\xc2\xa0" "5", 0},  // other blanks are not removed
        {"5,5", 5},
    };
    for (const auto& c : cases) EXPECT_EQ(vbcompat::val(c.text), c.expected) << c.text;
}

TEST(Vbcompat, ClngRoundsHalfToEvenAndSaturates) {
    struct Case {
        std::string text;
        std::int64_t expected;
    };
    const std::vector<Case> cases = {
        {"0.5", 0},
        {"1.5", 2},
        {"2.5", 2},
        {"3.5", 4},
        {"-2.5", -2},
        {"-3.5", -4},
        {"2.51", 3},
        {"12.5", 12},
        {"-0.4", 0},
        {"1e400", std::numeric_limits<std::int64_t>::max()},
        {"-1e400", std::numeric_limits<std::int64_t>::min()},
        {"", 0},
        {"2024-03-05", 2024},
    };
    for (const auto& c : cases) EXPECT_EQ(vbcompat::clng(c.text), c.expected) << c.text;
}

TEST(Vbcompat, TruncatedValCutsTowardZeroAndSaturates) {
    struct Case {
        std::string text;
        std::int64_t expected;
    };
    // The -7.5 case tells cutting from rounding down, which would give -8.
    const std::vector<Case> cases = {
        {"12.9", 12},
        {"-7.5", -7},
        {"12abc", 12},
        {"", 0},
        {"&hFF", 255},
        {"1e400", std::numeric_limits<std::int64_t>::max()},
        {"-1e400", std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : cases) EXPECT_EQ(vbcompat::truncated_val(c.text), c.expected) << c.text;
}

}  // namespace vbcompat_test
