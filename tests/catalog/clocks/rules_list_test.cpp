// The rules of a clock as RulesList stores them.

#include "catalog/clocks/rules_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rules_list_test {

using nuv::catalog::clocks::parse_rules_list;

TEST(RulesList, IdsInTextOrderEachOnce) {
    const struct {
        std::string text;
        std::vector<std::int64_t> ids;
    } cases[] = {
        {"3, 7,3,-1,x,12.9", {3, 7, 12}},  // blanks ignored, truncated, non-positive and repeats dropped
        {"", {}},
        {"5,5,0,-3, 2", {5, 2}},
        {"1e3", {1000}},
        {"&h10", {16}},
        {",,4,", {4}},
        {"99999999999999999999999", {9223372036854775807}},  // saturates
    };
    for (const auto& c : cases) EXPECT_EQ(parse_rules_list(c.text), c.ids) << c.text;
}

}  // namespace rules_list_test
