#include "schedule/dayexport/date_patterns.hpp"

namespace nuv::schedule::dayexport {

std::string expand_date_placeholders(std::string_view text, const domain::DateTime&) { return std::string(text); }

std::string format_date_pattern(const domain::DateTime&, std::string_view pattern) { return std::string(pattern); }

}  // namespace nuv::schedule::dayexport
