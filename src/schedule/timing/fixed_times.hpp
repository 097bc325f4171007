#pragma once
// The fixed times that notes give the start-time computation: the window of the next STOPSET,
// the fixed start of a TIMESET, and the start of the chain group a STOPSET closes. The day's
// XML export reads the same windows.

#include "schedule/timing/timing_item.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace nuv::schedule::runtime {

// The index of the first counted STOPSET row at or after `from` (from 0 when `from` is 0 or
// less), writing its start and end as times of day; the number of items, start and end left
// alone, when none follows. An unreadable time also leaves them alone, so such a STOPSET
// reuses the window of the one before it.
std::size_t note_fixed_time(std::span<const TimingItem> items, std::int64_t from, std::int64_t& start,
                            std::int64_t& end);

// The fixed start of a counted TIMESET note row; none for any other row or an unreadable time.
std::optional<std::int64_t> timeset_time(const TimingItem& item);

// A STOPSET chained after other rows waits for them: the index of the first row of its chain
// group, with start (and end) moved earlier by the own lengths of the group's rows before the
// STOPSET and end later by those of the whole group. A STOPSET alone keeps its index and times.
std::size_t stop_group_start(std::span<const TimingItem> items, std::size_t index, std::int64_t& start,
                             std::int64_t& end);

}  // namespace nuv::schedule::runtime
