#pragma once
// Liners and voice-overs laid over their neighbours: which rows count as neighbours on air,
// and the positioning step of the start-time computation that gives a liner the part of its
// file that plays on its own and how far it reaches over the rows around it.

#include "schedule/timing/timing_item.hpp"

#include <cstddef>
#include <optional>
#include <span>

namespace nuv::schedule::runtime {

// A counted row not played as background that is an element, or a note that goes on air
// itself (ADVSPACE, BREAK, or "TIMESIGNAL " with its blank).
bool is_on_air_neighbour(const TimingItem& item);

// The liner positioning of row `row` (a counted row): the liner is the row itself, or, for a
// row of mode 0, the counted row just before it when that one is a liner (the walk reaches a
// liner's next row after the row itself may have moved). Neighbours are looked for from
// `first` on. When the liner's played part or mix changes, the new values are stored (with its
// length as a provisional on-air duration) and its index is returned: the walk then goes back
// to it. Nothing when nothing changes.
std::optional<std::size_t> position_liner(std::span<TimingItem> items, std::size_t row, std::size_t first);

}  // namespace nuv::schedule::runtime
