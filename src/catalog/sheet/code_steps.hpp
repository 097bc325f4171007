#pragma once
// The steps of the element code sequence, shared with the desktop program: the next code
// after a code, in numbers or in base 36, and the padding of a code to the station's width.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::catalog::sheet {

// Every byte a base-36 digit ("1"-"9" and "A"-"Z"; anything else, "0" and lower-case letters
// included, counts 0), plus one, with a carry that puts a "1" in front when it passes the
// first digit: "0009" gives "000A", "00AZ" "00B0", "ZZ" "100", "a1" "02", "" "0".
std::string base36_increment(std::string_view code);

// The code's number plus one, in decimal: a whole number exactly, anything else as the
// desktop program reads it (vbcompat::val, truncated toward zero): "00012" gives "13",
// "12.9" "13", "" and "abc" "1". None when the number is at the top of the signed 64-bit
// range, where there is no next one.
std::optional<std::string> numeric_increment(std::string_view code);

// The widest padding a station may configure.
inline constexpr std::uint64_t kMaxCodeWidth = 65'535;

// The code padded on the left with "0" to the width (at most kMaxCodeWidth); a longer code
// stays as it is.
std::string pad_code(std::string code, std::uint64_t width);

}  // namespace nuv::catalog::sheet
