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

void set_day_figures(protocol::ScheduleState& state, std::span<const DayRow> rows, std::string_view gap_text) {
    state.count = rows.size();
    state.problems.clear();
    if (rows.empty()) {
        state.runtime_start = 0;
        state.runtime_end = 0;
        state.missing_time = kDayLength;
        return;
    }

    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return rows[a].start < rows[b].start; });

    state.runtime_start = rows[order.front()].start;
    state.runtime_end = std::numeric_limits<std::int64_t>::min();
    std::int64_t covered = 0;     // of the day, by the rows so far
    std::int64_t day_reach = 0;   // the day is accounted for up to here
    std::optional<std::int64_t> reach;  // where the rows so far end; none before the first
    std::int64_t gaps = 0;
    std::vector<protocol::ScheduleProblem> problems;
    for (const std::size_t i : order) {
        const DayRow& row = rows[i];
        const std::int64_t end = end_of(row);
        state.runtime_end = std::max(state.runtime_end, end);
        if (end > row.start) {
            const std::int64_t from = std::clamp(std::max(row.start, day_reach), std::int64_t{0}, kDayLength);
            const std::int64_t to = std::clamp(end, std::int64_t{0}, kDayLength);
            if (to > from) covered += to - from;
            day_reach = std::max(day_reach, to);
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
    state.missing_time = kDayLength - covered;
    state.problems = std::move(problems);
}

}  // namespace nuv::schedule::daily
