// Lists of numbers: numbers read from texts, and lists without repeats.

#include "catalog/tables/number_list.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace nuv::catalog;

TEST(NumberList, ReadsSignedNumbers) {
    const std::vector<std::int64_t> leave_out = {7};
    // "+7" is read as 7 before the left-out numbers are compared, so it goes, while the repeated 4
    // stays.
    EXPECT_EQ(parse_signed_numbers("4, x, +7, -2, 4", leave_out), (std::vector<std::int64_t>{4, -2, 4}));
    EXPECT_EQ(parse_signed_numbers("", {}), (std::vector<std::int64_t>{}));
    // A piece counts only when all of it is a number that fits: "12a" is dropped whole, and one
    // past the 64-bit maximum is dropped rather than clamped.
    EXPECT_EQ(parse_signed_numbers(" , -, 9223372036854775808, 12a, 3 ,", {}), (std::vector<std::int64_t>{3}));
}

TEST(NumberList, DistinctNumbersKeepTheirFirstPlace) {
    // The second 5 and the second 3 go, and the rest keep their order without being sorted.
    const std::vector<std::int64_t> numbers = {5, 3, 5, -1, 3, 0};
    EXPECT_EQ(distinct_numbers(numbers), (std::vector<std::int64_t>{5, 3, -1, 0}));
    EXPECT_TRUE(distinct_numbers({}).empty());
}

}  // namespace
