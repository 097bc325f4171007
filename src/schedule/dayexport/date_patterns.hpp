#pragma once
// Dated file names of mirrored rows: "news_<yyMMdd>.mp3" names the file of the day the row
// comes from. Between "<" and ">" stands a date pattern of letter runs (yy, yyyy, M, MM, d,
// dd, H, h, m, s, f...); there is no quoting, and anything else is copied.

#include "domain/date_time.hpp"

#include <string>
#include <string_view>

namespace nuv::schedule::dayexport {

// The text with each "<pattern>" replaced by the pattern's date text; a "<" without a ">"
// after it leaves the rest of the text as it is.
std::string expand_date_placeholders(std::string_view text, const domain::DateTime& at);

// The pattern with each run of one letter replaced by its part of the date-time: widths are
// minimums, never cuts; runs of other characters, and "M" or "d" runs of 3 or more, are copied.
std::string format_date_pattern(const domain::DateTime& at, std::string_view pattern);

}  // namespace nuv::schedule::dayexport
