#pragma once
// What the files of the generation share, for them alone: a day as the messages of a run
// write it.

#include "domain/date_time.hpp"

#include <string>

namespace nuv::engine {

// "dd/mm/yyyy".
inline std::string day_text(const domain::Date& date) { return domain::format_date_pattern(date, "%d/%m/%Y"); }

}  // namespace nuv::engine
