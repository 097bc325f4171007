#pragma once
// The words of the start-time computation, shared by its files: counted rows, note rows,
// STOPSET rows, chain groups and own lengths. Internal to timing/.

#include "schedule/timing/timing_item.hpp"

#include "catalog/tables/row_readers.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace nuv::schedule::runtime::terms {

using catalog::day_ms;

// A row that takes part: a day's rows that generation left unfilled do not.
inline bool is_counted(const TimingItem& item) { return !item.excluded; }

// A counted row whose table text is NOTE in any ASCII case.
bool is_note_row(const TimingItem& item);

// The text the note readers read: the note, or the title when the note is empty.
inline std::string_view note_text(const TimingItem& item) {
    return item.note.empty() ? std::string_view(item.title) : std::string_view(item.note);
}

inline bool is_stopset_row(const TimingItem& item) {
    return is_note_row(item) && note_text(item).starts_with("STOPSET ");
}

inline bool is_liner_mode(std::uint8_t mode) {
    return mode == 1 || mode == 2 || mode == 3 || mode == 4 || mode == 6;
}

// First and last row of the chain group of row `index`.
std::size_t chain_first(std::span<const TimingItem> items, std::size_t index);
std::size_t chain_last(std::span<const TimingItem> items, std::size_t index);

// Mark-out minus mark-in, at least 0; 0 for an excluded row.
std::int64_t own_length(const TimingItem& item);

}  // namespace nuv::schedule::runtime::terms
