#pragma once
// The mark generation leaves on every row it places: the row's RadioFileaudio, which for any
// other row holds the element's radio audio file, holds instead the template, clock and
// template row that made it. Recalculation, the per-Clock tabs and the other-template check
// read a generated day by these marks, so whatever renews a row from its element keeps them.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace nuv::schedule {

// A mark read: the template, the clock and the template row, and whether the row belongs to a
// block (" B" after the numbers).
struct GenerationMark {
    std::array<std::int64_t, 3> numbers{};
    bool block = false;
};

// Three signed whole numbers joined by "_" ("1_2_102"), with " B" after them on the rows of a
// block ("1_2_102 B"); nothing else, so that a file name is never taken for a mark.
std::optional<GenerationMark> read_generation_mark(std::string_view text);
inline bool is_generation_mark(std::string_view text) { return read_generation_mark(text).has_value(); }

}  // namespace nuv::schedule
