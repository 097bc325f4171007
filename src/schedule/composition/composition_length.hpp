#pragma once
// The length of a composition. Foreground rows play one after the other; a Whole Background
// row opens a section in which its own length runs beside the foreground that follows, until
// a Background row (END, WAIT END BACKGROUND or a background element) ends it: END cuts the
// background at the end of its foreground, WAIT END BACKGROUND waits for whichever lasts
// longer. Background elements outside a section add nothing. Sums saturate.

#include "schedule/composition/composition_model.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace nuv::schedule::composition {

// One item per row, in order, with the row's fields; linked when its chain state is 1 or 2.
std::vector<CompositionItem> timing_items(const CompositionRows& composition);

// The total length in ms of the items, read as the playout runs them. Modes other than 1 and
// 2 count as foreground.
std::int64_t length_of_items(std::span<const CompositionItem> items);

// length_of_items of timing_items.
std::int64_t total_length(const CompositionRows& composition);

}  // namespace nuv::schedule::composition
