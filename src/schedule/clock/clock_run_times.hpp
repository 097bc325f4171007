#pragma once
// The positions and running times of a clock's rows after an edit: the clock's rows go
// through the start-time computation of every schedule only for the marks of its auto voice
// over rows; the clock then times its rows itself, each row adding its played length.

#include "schedule/clock/clock_model.hpp"

#include <vector>

namespace nuv::schedule::clock {

// The timing items of the rows, in order, as the clock hands them to the computation: neither
// its adjustable nor its suspended flags; notes without liner marks or execution mode; an
// unset mark-out taken from the duration unless the row is a liner or a voice over.
std::vector<TimingItem> timing_items(const ClockRows& clock);

// Recomputes the marks of auto voice over rows (mode 6), then each row's position (2, 4, 6...)
// and running time (the clock's time at the row's start; a background row, mode 7, adds
// nothing), and unchains the last row. Sums saturate.
void recompute_times(ClockRows& clock);

}  // namespace nuv::schedule::clock
