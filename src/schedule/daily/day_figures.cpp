/*
 * Fills the figures of a day's state from its span and rows. Count and times are copied straight
 * over, while the problems come from one walk over the rows in order of start that tracks the
 * furthest end reached so far. Gaps and unfilled rows go into a single list, which is sorted by
 * time before it replaces the state's own.
 */
#include "schedule/daily/day_figures.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <numeric>
#include <string>
#include <vector>

namespace nuv::schedule::daily {

namespace {

// Where a row ends; a start near the end of the range saturates instead of wrapping.
std::int64_t end_of(const DayRow& row) {
    if (row.length <= 0) return row.start;
    std::int64_t end = 0;
    // The builtin returns true when the sum does not fit.
    if (__builtin_add_overflow(row.start, row.length, &end)) return std::numeric_limits<std::int64_t>::max();
    return end;
}

std::string without_unscheduled_marks(std::string_view description) {
    constexpr std::string_view mark = "_UNSCHEDULED ";
    std::string text;
    text.reserve(description.size());
    for (std::size_t at = 0; at < description.size();) {
        if (description.substr(at, mark.size()) == mark) {
            at += mark.size();
        } else {
            text += description[at];
            ++at;
        }
    }
    return text;
}

}  // namespace

void set_day_figures(protocol::ScheduleState& state, const DaySpan& span, std::span<const DayRow> rows,
                     std::string_view gap_text) {
    state.count = rows.size();
    state.runtime_start = span.first_start;
    state.runtime_end = span.last_end;
    state.missing_time = span.free_time;
    state.problems.clear();
    // The old problems are already cleared here, so an empty day lists none.
    if (rows.empty()) return;

    // Positions are sorted instead of rows, which are only viewed here; rows with equal starts
    // keep their given order.
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return rows[a].start < rows[b].start; });

    std::optional<std::int64_t> reach;  // where the rows so far end; none before the first
    std::int64_t gaps = 0;
    std::vector<protocol::ScheduleProblem> problems;
    for (const std::size_t i : order) {
        const DayRow& row = rows[i];
        const std::int64_t end = end_of(row);
        if (end > row.start) {
            // Rows 0-10, 5-8 and 12-15 give one gap at 10 with key -1: the reach stays 10 after
            // the second row, as it never moves back.
            if (reach && row.start > *reach) problems.push_back({--gaps, *reach, std::string(gap_text), true});
            reach = std::max(reach.value_or(end), end);
        }
        if (row.unfilled) problems.push_back({row.key, row.start, without_unscheduled_marks(row.description), false});
    }
    // An unfilled row without length may stand inside a gap found after it.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const protocol::ScheduleProblem& a, const protocol::ScheduleProblem& b) {
                         return a.run_time < b.run_time;
                     });
    state.problems = std::move(problems);
}

}  // namespace nuv::schedule::daily
