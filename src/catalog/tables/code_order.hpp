#pragma once
// Small text rules of the catalog: membership with ASCII case folded, the order of channel
// acronyms by the number after their first two characters, and the prefixes of song codes.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace nuv::catalog {

// Whether some element equals the text with ASCII case folded.
bool contains_ignore_case(std::span<const std::string> list, std::string_view text);

// (the number after the first two bytes, the text): "XY10" gives (10, "XY10"). Without such
// a number (a sign alone, another character, an overflow, a text of two bytes or fewer)
// the number is the largest 64-bit value, so those texts come last, in text order.
std::pair<std::int64_t, std::string_view> numbered_code_key(std::string_view text);

// Whether a comes before b by their keys: the numbers, then the bytes.
bool numbered_code_less(std::string_view a, std::string_view b);

// Whether a code lacks the prefix of the station's song codes: false when it begins with
// "SONG-" or "CANFONTI-" (ASCII case folded), true otherwise and for the empty code.
bool lacks_song_prefix(std::string_view code);

}  // namespace nuv::catalog
