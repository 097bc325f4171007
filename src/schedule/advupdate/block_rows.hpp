#pragma once
// The rows of a named block of a day (the rows after its "BLOCKBEGIN name" note), which the day
// export and the generation copy where another day's block row mirrors them.

#include "schedule/daily/daily_row.hpp"

#include <span>
#include <string_view>
#include <vector>

namespace nuv::schedule::advupdate {

// Copies of the rows after the first row titled "BLOCKBEGIN {name}", up to the next row whose
// title starts with "BLOCKEND" or "BLOCKBEGIN" (a repeat of the head itself is passed over).
// With `leave_out_timed_breaks`, ADVSPACE and BREAK notes at a fixed time of day are left out:
// they belong to the day the block comes from, while relative ones ("... R") move with it.
std::vector<catalog::DailyRow> block_rows(std::span<const catalog::DailyRow> rows, std::string_view name, bool leave_out_timed_breaks);

}  // namespace nuv::schedule::advupdate
