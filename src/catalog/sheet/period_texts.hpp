#pragma once
// How a commercial's scheduling period stores its days and times (the Days and TimeList
// columns of commercials_scheduling, shared with the desktop program).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::sheet {

// Day i is on when character i is "1"; days past the end of the text are on (so the empty
// text is every day); characters after the seventh are ignored.
std::array<bool, 7> parse_day_flags(std::string_view text);

// The pieces between blanks (" " only; empty pieces skipped), each read like the desktop
// program's Val and truncated toward zero (saturated; not a number reads 0).
std::vector<std::int64_t> parse_time_list(std::string_view text);

// Seven characters, "1" for a day that is on and "0" for one that is off.
std::string period_days(const std::array<bool, 7>& days);

// The times with four digits each ("{:04}"), joined with " "; no times give the empty text.
std::string period_times(const std::vector<std::int64_t>& times);

}  // namespace nuv::catalog::sheet
