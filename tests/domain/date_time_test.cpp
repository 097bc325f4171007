/*
 * Checks calendar arithmetic, pattern formatting and clock arithmetic against tables of fixed
 * cases. Values are written in the order year, month, day, hour, minute, second, nanosecond. The
 * last test changes the TZ variable, which the whole process shares, and puts it back before it
 * compares its results.
 */
#include "domain/date.hpp"
#include "domain/date_time.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

namespace {

using nuv::domain::DateTime;
using nuv::domain::format_date_time_pattern;

TEST(Dates, DayOfTheWeekFromMondayOne) {
    struct Case {
        nuv::domain::Date date;
        int weekday;
    };
    // Monday is 1 and Sunday 7, so 10 March 2024 gives 7 and the next day 1. 29 February 2000
    // exists because 2000 is divisible by 400.
    const std::vector<Case> cases = {
        {{1970, 1, 1}, 4},   {{2024, 3, 10}, 7}, {{2024, 3, 11}, 1}, {{2000, 2, 29}, 2},
        {{1600, 3, 1}, 3},   {{1, 1, 1}, 1},     {{2100, 12, 31}, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nuv::domain::iso_weekday(c.date), c.weekday)
            << c.date.year << "-" << int(c.date.month) << "-" << int(c.date.day);
}

// Days counted from 1970-01-01 and back; days added stop at the storable dates, whatever
// the count (a rule may ask for any 64-bit number of days).
TEST(Dates, DaysAddedHeldToTheStorableDates) {
    using nuv::domain::Date;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(nuv::domain::day_number({1970, 1, 1}), 0);
    EXPECT_EQ(nuv::domain::day_number({1969, 12, 31}), -1);
    EXPECT_EQ(nuv::domain::day_number({2024, 1, 8}), 19730);
    struct Case {
        Date date;
        std::int64_t days;
        Date expected;
    };
    // From 1 January 0001 to 31 December 9999 it is exactly 3652058 days, so that case reaches the
    // last date without being held back. Adding kMax to day number 19730 would overflow 64 bits,
    // so the limit cannot be applied after a plain sum.
    const std::vector<Case> cases = {
        {{2024, 1, 8}, -90, {2023, 10, 10}},   {{2024, 1, 8}, 120, {2024, 5, 7}},
        {{2024, 2, 28}, 1, {2024, 2, 29}},     {{2023, 12, 31}, 1, {2024, 1, 1}},
        {{2024, 1, 8}, -1825, {2019, 1, 9}},   {{2024, 1, 8}, kMax, {9999, 12, 31}},
        {{2024, 1, 8}, kMin, {1, 1, 1}},       {{9999, 12, 31}, 1, {9999, 12, 31}},
        {{1, 1, 1}, -1, {1, 1, 1}},            {{1, 1, 1}, 3652058, {9999, 12, 31}},
    };
    for (const Case& c : cases) {
        const Date moved = nuv::domain::add_days(c.date, c.days);
        EXPECT_EQ(moved, c.expected) << c.days << ": " << moved.year << "-" << int(moved.month) << "-" << int(moved.day);
    }
}

TEST(DateTimePattern, Strftime) {
    struct Case {
        DateTime value;
        const char* pattern;
        std::string expected;
    };
    // The first case shows that a nearly full second is not rounded up: it stays 09. strftime
    // returns 0 both for an empty result and for a buffer that is too small, so code built on it
    // has to treat the empty pattern apart.
    const std::vector<Case> cases = {
        {{2024, 3, 5, 7, 8, 9, 999'999'999}, "%d/%m/%Y %H:%M:%S", "05/03/2024 07:08:09"},
        {{2024, 12, 31, 0, 0, 0, 0}, "%j %A %B", "366 Tuesday December"},
        {{2023, 1, 1, 23, 59, 0, 0}, "%a %y %I%p", "Sun 23 11PM"},
        {{2024, 3, 5, 0, 0, 0, 0}, "", ""},
        {{2024, 3, 5, 0, 0, 0, 0}, "plain text", "plain text"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_date_time_pattern(c.value, c.pattern), c.expected) << c.pattern;
}

TEST(DateTimePattern, LongExpansionsAreWrittenWhole) {
    std::string pattern;
    // 4 March 2024 is a Monday, so each repetition adds six letters and a space, 1400 characters
    // in all.
    for (int i = 0; i < 200; ++i) pattern += "%A ";
    const std::string text = format_date_time_pattern({2024, 3, 4, 0, 0, 0, 0}, pattern);
    EXPECT_EQ(text.size(), 200u * 7);  // "Monday "
}

TEST(DateTimeClock, WholeSecondsBetween) {
    struct Case {
        DateTime from;
        DateTime to;
        std::int64_t seconds;
    };
    // Fractions are cut toward zero in both directions: 1.5 s gives 1, and -1.5 s gives -1, not
    // -2. The last case does not fit in 32 bits.
    const std::vector<Case> cases = {
        {{2024, 3, 7, 7, 54, 54, 0}, {2024, 3, 10, 12, 0, 0, 0}, 273906},  // 3 d 4 h 5 min 6 s
        {{2024, 2, 28, 0, 0, 0, 0}, {2024, 3, 1, 0, 0, 0, 0}, 2 * 86400},   // leap day
        {{2024, 1, 1, 0, 0, 0, 500'000'000}, {2024, 1, 1, 0, 0, 2, 0}, 1},  // a started second does not count
        {{2024, 1, 1, 0, 0, 1, 0}, {2024, 1, 1, 0, 0, 1, 999'999'999}, 0},
        {{2024, 1, 1, 0, 0, 1, 0}, {2024, 1, 1, 0, 0, 0, 0}, -1},
        {{2024, 1, 1, 0, 0, 2, 0}, {2024, 1, 1, 0, 0, 0, 500'000'000}, -1},
        {{1000, 1, 1, 0, 0, 0, 0}, {9999, 12, 31, 23, 59, 59, 0}, 284012524799},
    };
    for (const auto& c : cases) EXPECT_EQ(nuv::domain::seconds_between(c.from, c.to), c.seconds) << c.seconds;
}

TEST(DateTimeClock, AddingSecondsCarries) {
    struct Case {
        DateTime from;
        std::int64_t seconds;
        DateTime expected;
    };
    // 330969 minutes are 229 days (329760 minutes) and 1209 minutes, or 20 h 9 min, which leads
    // from 1 January to 18 August. The nanoseconds pass through unchanged, as the 5 in the second
    // case shows.
    const std::vector<Case> cases = {
        {{2026, 1, 1, 0, 0, 0, 0}, 330969 * 60, {2026, 8, 18, 20, 9, 0, 0}},
        {{2024, 2, 28, 23, 59, 30, 5}, 45, {2024, 2, 29, 0, 0, 15, 5}},
        {{2025, 3, 1, 0, 0, 0, 0}, -86400, {2025, 2, 28, 0, 0, 0, 0}},
        {{2026, 1, 1, 0, 0, 0, 0}, -1, {2025, 12, 31, 23, 59, 59, 0}},
        {{2026, 1, 1, 0, 0, 0, 0}, 0, {2026, 1, 1, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(nuv::domain::add_seconds(c.from, c.seconds), c.expected) << c.seconds;
}

TEST(DateTimeClock, UtcToLocalTime) {
    const char* saved = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer; afterwards `saved` only tells
    // whether the variable was set.
    const std::string previous = saved ? saved : "";
    setenv("TZ", "Europe/Rome", 1);
    // Makes the C library take up the new zone; the same is needed after the variable is put back.
    tzset();
    // Rome is one hour ahead of UTC in winter, so 23:30 crosses midnight into the 16th.
    const DateTime winter = nuv::domain::utc_to_local({2024, 1, 15, 23, 30, 0, 7});
    const DateTime summer = nuv::domain::utc_to_local({2024, 7, 1, 10, 0, 0, 0});
    // At this instant the clocks jump from 02:00 to 03:00, so the offset is already two hours.
    const DateTime change = nuv::domain::utc_to_local({2024, 3, 31, 1, 0, 0, 0});  // 03:00 CEST
    // A variable that was unset is removed again, because an empty TZ means UTC and not the
    // system's own zone.
    if (saved) setenv("TZ", previous.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    EXPECT_EQ(winter, (DateTime{2024, 1, 16, 0, 30, 0, 7}));
    EXPECT_EQ(summer, (DateTime{2024, 7, 1, 12, 0, 0, 0}));
    EXPECT_EQ(change, (DateTime{2024, 3, 31, 3, 0, 0, 0}));
}

}  // namespace
