#pragma once
// What a late schedule does at its stop set: drops suspended groups by the stop's correction
// mode, shortens adjustable rows, times the corrected rows again and says where the stop set
// starts. One step of the start-time computation, apart so that each mode reads as a rule.

#include "schedule/timing/timing_item.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace nuv::schedule::runtime {

// The stop's correction mode: the number after the first " M" of the stop row's own STOPSET
// note (at least seven bytes), else the channel's.
std::int64_t stop_correction_mode(const TimingItem& stop_row, const TimeCorrection& correction);

struct LateStop {
    std::size_t first;  // the row after the previous stop (or the walk's first row)
    std::size_t stop;   // the stop: the first row of its STOPSET's chain group
    std::int64_t running_time;  // when the schedule reaches the stop, after the window start
    std::int64_t window_start;
    std::int64_t window_end;
    std::int64_t mode;
};

// Corrects the rows first..stop-1 for a stop reached late and returns the time the stop row
// starts: the window start, or the end of the row before it when the corrections were not
// enough.
std::int64_t correct_late_stop(std::span<TimingItem> items, const LateStop& late, bool truncate_intro);

}  // namespace nuv::schedule::runtime
