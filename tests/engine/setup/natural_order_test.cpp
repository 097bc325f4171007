// The natural order of generated field names: string2 before string10.

#include "engine/setup/natural_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace nuv::engine;

TEST(NaturalOrder, GeneratedNamesInTheirNaturalOrder) {
    std::vector<std::string> fields = {"string10", "string2", "String1", "title", "string5", "String5"};
    std::stable_sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) { return natural_name_order(a, b); });
    // "string5" and "String5" keep the order they were given in: names differing only in case
    // count as equal, and the sort is stable.
    EXPECT_EQ(fields, (std::vector<std::string>{"String1", "string2", "string5", "String5", "string10", "title"}));
    // The number does not fit in 32 bits, so it counts as 0.
    EXPECT_EQ(natural_sort_key("x99999999999"), (std::pair<std::string, std::uint32_t>{"x", 0}));
}

}  // namespace
