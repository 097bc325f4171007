// The figures of an open day from its rows: start and end, the time no row covers (rows
// that overlap count once, so they cannot hide a gap), and the problems in the order of the
// day.

#include "schedule/daily/day_figures.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace nuv::protocol;
using namespace nuv::schedule::daily;

constexpr std::int64_t kHour = 3'600'000;

struct Problem {
    std::int64_t key;
    std::int64_t run_time;
    std::string text;
    bool empty;

    friend bool operator==(const Problem&, const Problem&) = default;
};

struct Case {
    std::string what;
    std::vector<DayRow> rows;
    std::int64_t runtime_start;
    std::int64_t runtime_end;
    std::int64_t missing_time;
    std::vector<Problem> problems;
};

DayRow row(std::int64_t key, std::int64_t start, std::int64_t length) { return {key, start, length, false, "riga"}; }

TEST(DayFigures, StartEndMissingTimeAndProblems) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::vector<Case> cases{
        {"a day without rows", {}, 0, 0, 86'400'000, {}},
        {"filled from 00:00 to 24:00", {row(1, 0, 12 * kHour), row(2, 12 * kHour, 12 * kHour)}, 0, 24 * kHour, 0, {}},
        {"06:00 to 23:00 without gaps", {row(1, 6 * kHour, 10 * kHour), row(2, 16 * kHour, 7 * kHour)}, 6 * kHour,
         23 * kHour, 25'200'000, {}},
        // The lengths add up to the span (12 + 6 + 6 hours), yet 12:00 to 18:00 is empty.
        {"overlapping rows do not hide a gap",
         {row(1, 0, 12 * kHour), row(2, 6 * kHour, 6 * kHour), row(3, 18 * kHour, 6 * kHour)}, 0, 24 * kHour,
         6 * kHour, {{-1, 12 * kHour, "Vuoto", true}}},
        {"a row inside another covers nothing more",
         {row(1, 0, 20 * kHour), row(2, 2 * kHour, kHour), row(3, 20 * kHour, 4 * kHour)}, 0, 24 * kHour, 0, {}},
        {"the day ends where the longest row ends", {row(1, 0, 23 * kHour), row(2, 22 * kHour, kHour / 2)}, 0,
         23 * kHour, kHour, {}},
        {"gaps numbered in the order of the day, whatever the order of the rows",
         {row(3, 10 * kHour, kHour), row(1, 0, kHour), row(2, 5 * kHour, kHour)}, 0, 11 * kHour, 21 * kHour,
         {{-1, kHour, "Vuoto", true}, {-2, 6 * kHour, "Vuoto", true}}},
        {"rows without length neither cover nor end a gap",
         {row(1, 0, kHour), row(2, 2 * kHour, 0), row(3, 3 * kHour, -5), row(4, 4 * kHour, kHour)}, 0, 5 * kHour,
         22 * kHour, {{-1, kHour, "Vuoto", true}}},
        {"only the part of a row within the day counts",
         {row(1, -kHour, 2 * kHour), row(2, 23 * kHour, 3 * kHour)}, -kHour, 26 * kHour, 22 * kHour,
         {{-1, kHour, "Vuoto", true}}},
        {"an end beyond the largest time saturates", {row(1, 0, kHour), row(2, max - 5, 10)}, 0, max, 23 * kHour,
         {{-1, kHour, "Vuoto", true}}},
        {"a row at the smallest time", {row(1, std::numeric_limits<std::int64_t>::min(), 1)},
         std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min() + 1, 86'400'000, {}},
    };
    for (const Case& c : cases) {
        ScheduleState state;
        state.problems = {{9, 9, "vecchio", false}};
        set_day_figures(state, c.rows, "Vuoto");
        EXPECT_EQ(state.count, c.rows.size()) << c.what;
        EXPECT_EQ(state.runtime_start, c.runtime_start) << c.what;
        EXPECT_EQ(state.runtime_end, c.runtime_end) << c.what;
        EXPECT_EQ(state.missing_time, c.missing_time) << c.what;
        std::vector<Problem> problems;
        for (const ScheduleProblem& p : state.problems) problems.push_back({p.key, p.run_time, p.text, p.empty});
        EXPECT_EQ(problems, c.problems) << c.what;
    }
}

TEST(DayFigures, UnfilledRowsAmongTheGaps) {
    const std::vector<DayRow> rows{
        {10, 0, kHour, false, "Apertura"},
        {11, 2 * kHour, kHour, true, "_UNSCHEDULED Pop _UNSCHEDULED italiano"},
        // Without length, inside the gap from 03:00 to 05:00: listed after the gap's start.
        {12, 4 * kHour, 0, true, "_UNSCHEDULED_UNSCHEDULED Jingle"},
        {13, 5 * kHour, kHour, true, "Notte_UNSCHEDULED "},
    };
    ScheduleState state;
    set_day_figures(state, rows, "Empty");
    std::vector<Problem> problems;
    for (const ScheduleProblem& p : state.problems) problems.push_back({p.key, p.run_time, p.text, p.empty});
    const std::vector<Problem> expected{
        {-1, kHour, "Empty", true},
        {11, 2 * kHour, "Pop italiano", false},
        {-2, 3 * kHour, "Empty", true},
        {12, 4 * kHour, "_UNSCHEDULEDJingle", false},
        {13, 5 * kHour, "Notte", false},
    };
    EXPECT_EQ(problems, expected);
    EXPECT_EQ(state.missing_time, 21 * kHour);
}

}  // namespace
