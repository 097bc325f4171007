#pragma once
// The figures of an open day that follow from its rows: where the day's programme starts
// and ends, how much of it is missing, and the problems listed with the day (the gaps
// between rows and the rows that generation left unfilled).

#include "protocol/replies/schedule_outputs.hpp"
#include "schedule/daily/day_slots.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace nuv::schedule::daily {

// One row of the day as its figures see it.
struct DayRow {
    std::int64_t key = 0;
    std::int64_t start = 0;   // time of day, milliseconds
    std::int64_t length = 0;  // milliseconds; a row without a positive length covers nothing
    bool unfilled = false;    // generation left the row unfilled
    std::string_view description;
};

// Sets count and problems of the state from the rows, in any order, and runtime_start,
// runtime_end and missing_time from the day's span. The span is `day_span` of the day: the
// figures the editor shows are those its save and the generator store, so that the day's
// mark in the calendar and the information bar never disagree.
// - problems walk the day in order of start: each gap between rows (a row that starts
//   after every earlier row has ended) with the keys -1, -2, ..., its start and
//   `gap_text`; each unfilled row with its key, start and description without
//   "_UNSCHEDULED ".
void set_day_figures(protocol::ScheduleState& state, const DaySpan& span, std::span<const DayRow> rows,
                     std::string_view gap_text);

}  // namespace nuv::schedule::daily
