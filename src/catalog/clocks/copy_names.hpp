#pragma once
// The names of copied clocks: "Jingles - Copy", then "Jingles - Copy 2", "Jingles - Copy 3"...
// A copy of a copy takes the base of its source ("Jingles - Copy 2" copies as another
// "Jingles - Copy n"), so copies never pile up suffixes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nuv::catalog::clocks {

// A copy name taken apart: the text before its " - {word}" (as written, not trimmed) and its
// number, when it has one that fits 64 bits.
struct CopySuffix {
    std::string_view base;
    std::optional<std::int64_t> number;

    friend bool operator==(const CopySuffix&, const CopySuffix&) = default;
};

// The name read as "{base}-{one white-space character}{word}", optionally followed by white
// space and a decimal number, the hyphens tried from the last one back; the word is compared
// byte for byte. None when no hyphen qualifies: "Jingles - Copying", "Jingles - Copy2" and
// "Jingles -Copy" are not copy names.
std::optional<CopySuffix> parse_copy_suffix(std::string_view name, std::string_view word);

// The name of a new copy of the clock `name` among the `existing` names: "{base} - {word}",
// followed by a blank and one more than the highest number among the existing copy names
// that begin with it (a copy name without number counting 1). The base is the name, or the
// trimmed base of the name when it is a copy name itself. The number saturates at the
// largest 64-bit value.
std::string copy_name(std::string_view name, std::span<const std::string> existing, std::string_view word);

}  // namespace nuv::catalog::clocks
