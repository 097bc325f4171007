#pragma once
// The name of a day's playlist file, as each playout automation system names its days.

#include "domain/date.hpp"

#include <cstdint>
#include <string>

namespace nuv::schedule {

// The playout automation system of a channel, 0 to 5, as the channel's settings store it.
using AutomationType = std::int64_t;

// The date written with the type's pattern: 0 "%d-%m-%y.txt", 1 and 2 "%Y-%m-%d.txt",
// 3 "%d%m%y.out", 4 and 5 "%Y%m%d.sch". A number outside 0-5 (a setting never written by the
// setup) names the file as type 0 does, so a day always has a file name.
std::string automation_file_name(AutomationType type, const domain::Date& date);

}  // namespace nuv::schedule
