#pragma once
// Fixed-width fields of the auxiliary export of a day.

#include <cstddef>
#include <string>

namespace nuv::schedule {

// The text filled on the right with blanks up to `width` modulo 65536 characters, then cut
// to its first `width` characters: exactly `width` characters for widths below 65536.
// Characters are UTF-8 sequences (a byte that starts none counts as one and is kept), so a
// cut never splits "è" or an emoji.
std::string fixed_width_text(std::string text, std::size_t width);

}  // namespace nuv::schedule
