#pragma once
// Clocks as their tables store them: for now, who may edit a clock, from the rows of the
// clock-users query.

#include "catalog/setup/rights_snapshot.hpp"
#include "db/result_rows.hpp"

#include <string_view>
#include <vector>

namespace nuv::catalog::mysql::clock_db {

// The users who may edit a clock of the channel, from the rows of the clock-users query:
// users of type "M" only; EditScheduler decides, and where it is blank the user's rights
// for the daily schedule on the channel (level 0 may edit).
std::vector<UserClockRight> read_clock_editors(db::Rows& rows, const RightsSnapshot& rights, std::string_view channel);

}  // namespace nuv::catalog::mysql::clock_db
