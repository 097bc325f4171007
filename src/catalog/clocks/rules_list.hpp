#pragma once
// The rules a clock (or a template) applies to its whole hour, as the RulesList column
// stores them: rule ids in decimal joined by "," (db::join_ids writes them back).

#include <cstdint>
#include <string_view>
#include <vector>

namespace nuv::catalog::clocks {

// The ids of the text: each comma-separated piece read as the desktop program reads numbers
// (blanks ignored, "&h10" is 16, "1e3" is 1000, no digits is 0) and truncated toward zero;
// ids of 0 and below are dropped, and so is an id already taken. " 7,3,-1,x,12.9" gives 7, 3, 12.
std::vector<std::int64_t> parse_rules_list(std::string_view text);

}  // namespace nuv::catalog::clocks
