#pragma once
// The number readings of the desktop program that shares the database. Every number it
// stores as text is read back with these rules, so they decide what such texts mean.

#include <cstdint>
#include <string_view>

namespace nuv::db::vbcompat {

// The leading number of the text, blanks ignored anywhere: decimals with an optional
// exponent ("e" or "d"), or "&h"/"&o" hexadecimal and octal integers; 0 when there is none.
double val(std::string_view text);

// val truncated toward zero and saturated to the signed 64-bit range (the desktop program's
// Fix of Val): "12.9" gives 12, "-7.5" gives -7.
std::int64_t truncated_val(std::string_view text);

// val rounded half to even and saturated to the signed 64-bit range.
std::int64_t clng(std::string_view text);

}  // namespace nuv::db::vbcompat
