// How a commercial's scheduling period stores its days and times.

#include "catalog/sheet/period_texts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;

// Days missing from a short text count as allowed, so "1010" leaves the last three on, and
// characters after the seventh are ignored. Runs of blanks separate times without producing empty
// entries.
TEST(PeriodTexts, DaysAndTimesBothWays) {
    using Days = std::array<bool, 7>;
    EXPECT_EQ(sheet::parse_day_flags("1010"), (Days{true, false, true, false, true, true, true}));
    EXPECT_EQ(sheet::parse_day_flags(""), (Days{true, true, true, true, true, true, true}));
    EXPECT_EQ(sheet::parse_day_flags("01111110"), (Days{false, true, true, true, true, true, true}));
    EXPECT_EQ(sheet::parse_time_list(" 800  1430 "), (std::vector<std::int64_t>{800, 1430}));
    EXPECT_EQ(sheet::parse_time_list("8.9\t7"), (std::vector<std::int64_t>{8}));  // a tab is no separator: 8.97
    EXPECT_EQ(sheet::parse_time_list(""), std::vector<std::int64_t>{});

    // Writing is strict where reading is lenient: the text has one digit for each of the seven
    // days.
    EXPECT_EQ(sheet::period_days({true, true, true, true, true, false, false}), "1111100");
    EXPECT_EQ(sheet::period_times({930, 1400}), "0930 1400");
    EXPECT_EQ(sheet::period_times({}), "");
    // The sign takes one of the four places, so -5 becomes "-005".
    EXPECT_EQ(sheet::period_times({5, -5}), "0005 -005");
}

}  // namespace
