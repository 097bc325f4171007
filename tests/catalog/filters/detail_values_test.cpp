// How the texts of filter conditions read: strict integers, property lists, characters.

#include "catalog/filters/detail_values.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace detail_values_test {

using namespace nuv::catalog::filters;

// After trimming, the whole text must be one integer with at most one sign. A value one above the
// 64-bit maximum is refused, not held at the limit.
TEST(DetailValues, StrictIntegers) {
    // The minimum comes from numeric_limits because its digits without the sign do not fit the
    // signed type.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"42", 42},
        {" -2 ", -2},
        {"+7", 7},
        {"007", 7},
        {"9223372036854775807", 9223372036854775807},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-3", std::nullopt},
        {"--3", std::nullopt},
        {"3 4", std::nullopt},
        {"3.0", std::nullopt},
        {"x", std::nullopt},
        {"12abc", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(strict_integer(text), expected) << '"' << text << '"';
}

// The lenient counterpart always yields a number: it reads the leading part, cuts decimals toward
// zero, holds at the limit and falls back to 0.
TEST(DetailValues, NumberValuesTruncate) {
    const std::vector<std::pair<std::string, std::int64_t>> cases = {
        {"12abc", 12}, {"", 0}, {"abc", 0}, {"-7.9", -7}, {"1e30", std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(number_value(text), expected) << text;
}

TEST(DetailValues, PropertyLists) {
    using Ids = std::vector<std::int64_t>;
    // Blank pieces between commas are skipped.
    EXPECT_EQ(property_ids(",3,,4, ,").value(), (Ids{3, 4}));
    // Duplicates and their order are kept.
    EXPECT_EQ(property_ids("4, 4, 7").value(), (Ids{4, 4, 7}));
    EXPECT_EQ(property_ids("").value(), Ids{});
    // One bad piece refuses the whole list, and the message names that piece after trimming.
    EXPECT_EQ(property_ids("3,x").error().message(), "proprietà x non valida");
    EXPECT_EQ(property_ids("4;7").error().message(), "proprietà 4;7 non valida");
    EXPECT_EQ(property_ids(" 1 , 2 5 ").error().message(), "proprietà 2 5 non valida");
}

}  // namespace detail_values_test
