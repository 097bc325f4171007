#pragma once
// The figures of an open day that follow from its rows: where the day's programme starts
// and ends, how much of the day no row covers, and the problems listed with the day (the
// gaps between rows and the rows that generation left unfilled).

#include "protocol/replies/schedule_outputs.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace nuv::schedule::daily {

inline constexpr std::int64_t kDayLength = 86'400'000;

// One row of the day as its figures see it.
struct DayRow {
    std::int64_t key = 0;
    std::int64_t start = 0;   // time of day, milliseconds
    std::int64_t length = 0;  // milliseconds; a row without a positive length covers nothing
    bool unfilled = false;    // generation left the row unfilled
    std::string_view description;
};

// Sets count, runtime_start, runtime_end, missing_time and problems of the state from the
// rows, in any order:
// - runtime_start is the earliest start and runtime_end the latest end (0 without rows);
// - missing_time is the part of the day, 00:00 to 24:00, that no row covers: overlapping
//   rows count once, so an overlap never hides a gap elsewhere;
// - problems walk the day in order of start: each gap between rows (a row that starts
//   after every earlier row has ended) with the keys -1, -2, ..., its start and
//   `gap_text`; each unfilled row with its key, start and description without
//   "_UNSCHEDULED ".
void set_day_figures(protocol::ScheduleState& state, std::span<const DayRow> rows, std::string_view gap_text);

}  // namespace nuv::schedule::daily
