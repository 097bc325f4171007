#pragma once
// The start, end and played part of every row of a list that goes on air (a channel's day, a
// clock, a manual playlist): one walk with a running time that honours TIMESET and STOPSET
// notes, corrects a late schedule at its stop sets, lays liners over their neighbours and
// flags the rows that end after their stop set's window. Nothing here fails: any row, however
// odd its marks, gives defined times, and every sum saturates instead of wrapping.

#include "schedule/timing/fixed_times.hpp"
#include "schedule/timing/liners.hpp"
#include "schedule/timing/timing_item.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace nuv::schedule::runtime {

// Fills the result fields of every item from `first_index` on (callers pass 0; above 0 the
// rows before keep their results and the walk continues from the end of the row before).
// It also corrects the items' inputs as the walk reads them: notes other than time signals and
// rows chained with a STOPSET (or chained at the end of the list) lose `adjustable` and
// `suspended`; ignored marks become 0 (mark-in, intro) or the duration (mark-out, outtro);
// liners and background rows get their `mix_in` and `mix_out`. An initial time of 0 starts at
// the window of a STOPSET that opens the list, or at midnight.
void compute_start_times(const TimeCorrection& correction, std::span<TimingItem> items, std::size_t first_index,
                         std::int64_t initial_time);

// Sets `late` on every row that ends after the window end of the STOPSET that closes its
// range; rows after the last STOPSET are never late. An initial time of 0 is found as above.
void mark_late_rows(std::span<TimingItem> items, std::int64_t initial_time);

}  // namespace nuv::schedule::runtime
