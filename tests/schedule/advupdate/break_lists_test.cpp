// The times of break lists and the lists of a broadcast day that runs past midnight.
#include "schedule/advupdate/break_lists.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace nuv::schedule::break_lists_test {
namespace {

using advupdate::BreakList;

constexpr domain::Date kDate{2024, 1, 8};
constexpr domain::Date kNextDate{2024, 1, 9};

TEST(BreakLists, KeyTimes) {
    struct Case {
        std::string key;
        std::optional<std::int64_t> ms;
    };
    const std::vector<Case> cases{
        {"h0930", 9 * 3'600'000 + 30 * 60'000},
        {"h2359", 23 * 3'600'000 + 59 * 60'000},
        {"h0000", 0},
        {"h12x", 12 * 60'000},  // the leading number: 00:12
        {"h", 0},
        {"lPromo", std::nullopt},
        {"H0930", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(advupdate::break_key_time(c.key), c.ms) << c.key;
}

std::vector<std::string> described(const std::vector<BreakList>& lists) {
    std::vector<std::string> out;
    for (const BreakList& l : lists) out.push_back(l.key + (l.date == kDate ? " day" : " next") + (l.used ? " used" : ""));
    return out;
}

TEST(BreakLists, TheNightAfterMidnightComesFromTheNextDay) {
    const std::vector<BreakList> day{{"h0100", {}, kDate, false}, {"h0700", {}, kDate, false},
                                     {"lPromo", {}, kDate, false}};
    const std::vector<BreakList> next{{"h0100", {}, kNextDate, false}, {"h0700", {}, kNextDate, false},
                                      {"h0600", {}, kNextDate, false}};
    // From 06:00 to 06:00: the date's 01:00 and the next day's 07:00 and 06:00 lie outside.
    EXPECT_EQ(described(advupdate::append_next_day_spots(day, next, kDate, 6 * 3'600'000)),
              (std::vector<std::string>{"h0100 day used", "h0700 day", "lPromo day", "h0100 next", "h0700 next used",
                                        "h0600 next used"}));
    // A broadcast day that is the calendar day has no use for the next day's lists.
    EXPECT_EQ(described(advupdate::append_next_day_spots(day, next, kDate, 0)),
              (std::vector<std::string>{"h0100 day", "h0700 day", "lPromo day"}));
}

}  // namespace
}  // namespace nuv::schedule::break_lists_test
