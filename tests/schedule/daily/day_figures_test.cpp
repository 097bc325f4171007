// The figures of an open day: start, end and missing time as the day's span gives them, and
// the problems from its rows in the order of the day (rows that overlap cannot hide a gap
// there).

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
    std::vector<Problem> problems;
};

DayRow row(std::int64_t key, std::int64_t start, std::int64_t length) { return {key, start, length, false, "riga"}; }

std::vector<Problem> problems_of(const ScheduleState& state) {
    std::vector<Problem> problems;
    for (const ScheduleProblem& p : state.problems) problems.push_back({p.key, p.run_time, p.text, p.empty});
    return problems;
}

TEST(DayFigures, TheSpansFiguresAndTheProblemsOfTheRows) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::vector<Case> cases{
        {"a day without rows", {}, {}},
        {"filled from 00:00 to 24:00", {row(1, 0, 12 * kHour), row(2, 12 * kHour, 12 * kHour)}, {}},
        // The lengths add up to the span (12 + 6 + 6 hours), yet 12:00 to 18:00 is empty.
        {"overlapping rows do not hide a gap",
         {row(1, 0, 12 * kHour), row(2, 6 * kHour, 6 * kHour), row(3, 18 * kHour, 6 * kHour)},
         {{-1, 12 * kHour, "Vuoto", true}}},
        {"a row inside another", {row(1, 0, 20 * kHour), row(2, 2 * kHour, kHour), row(3, 20 * kHour, 4 * kHour)}, {}},
        {"gaps numbered in the order of the day, whatever the order of the rows",
         {row(3, 10 * kHour, kHour), row(1, 0, kHour), row(2, 5 * kHour, kHour)},
         {{-1, kHour, "Vuoto", true}, {-2, 6 * kHour, "Vuoto", true}}},
        {"rows without length neither cover nor end a gap",
         {row(1, 0, kHour), row(2, 2 * kHour, 0), row(3, 3 * kHour, -5), row(4, 4 * kHour, kHour)},
         {{-1, kHour, "Vuoto", true}}},
        {"an end beyond the largest time saturates", {row(1, 0, kHour), row(2, max - 5, 10)},
         {{-1, kHour, "Vuoto", true}}},
        {"a row at the smallest time", {row(1, std::numeric_limits<std::int64_t>::min(), 1)}, {}},
    };
    // Whatever the rows, the figures are the span's: the span is the one computation of them.
    const DaySpan span{6 * kHour, 23 * kHour, 7 * kHour + 5};
    for (const Case& c : cases) {
        ScheduleState state;
        state.problems = {{9, 9, "vecchio", false}};
        set_day_figures(state, span, c.rows, "Vuoto");
        EXPECT_EQ(state.count, c.rows.size()) << c.what;
        EXPECT_EQ(state.runtime_start, span.first_start) << c.what;
        EXPECT_EQ(state.runtime_end, span.last_end) << c.what;
        EXPECT_EQ(state.missing_time, span.free_time) << c.what;
        EXPECT_EQ(problems_of(state), c.problems) << c.what;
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
    set_day_figures(state, DaySpan{0, 6 * kHour, 20 * kHour}, rows, "Empty");
    const std::vector<Problem> expected{
        {-1, kHour, "Empty", true},
        {11, 2 * kHour, "Pop italiano", false},
        {-2, 3 * kHour, "Empty", true},
        {12, 4 * kHour, "_UNSCHEDULEDJingle", false},
        {13, 5 * kHour, "Notte", false},
    };
    EXPECT_EQ(problems_of(state), expected);
}

}  // namespace
