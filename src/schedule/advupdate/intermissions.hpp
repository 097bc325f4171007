#pragma once
// Jingles (opener, intermezzo, closure) that two breaks or a moved row leave side by side.

#include "catalog/daily/daily_row.hpp"

#include <vector>

namespace nuv::schedule::advupdate {

// Removes a jingle row that directly follows another (placeholders with the errors flag in
// between do not count), and a last jingle of the day that is not a closure; the first row of
// the day always stays. True when a row was removed.
bool drop_duplicate_intermissions(std::vector<catalog::DailyRow>& rows);

}  // namespace nuv::schedule::advupdate
