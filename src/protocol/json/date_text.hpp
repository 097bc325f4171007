#pragma once
// The text forms of dates and date-times on the wire: "2024-05-01" and
// "2024-05-01T08:30:00" with an optional fraction of a second.

#include "domain/date.hpp"
#include "domain/date_time.hpp"
#include "domain/result.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::protocol {

// Year (one to four digits), month and day joined by "-". A text that is no such date fails
// with the date parser's message: "premature end of input", "input contains invalid
// characters", "trailing input" or "input is out of range" (also for a day the month does
// not have).
Result<domain::Date, std::string> parse_iso_date(std::string_view text);

// Whether a text is one of those messages: a date that is no date, in a well-formed message.
bool is_date_text_error(std::string_view message);

// The date as above, "T", hours, minutes and seconds joined by ":", then optionally "." and
// the digits of a fraction of a second (nanoseconds kept); none unless the date and the
// time exist.
std::optional<domain::DateTime> parse_iso_date_time(std::string_view text);

// A year outside 0 to 9999 is written with its sign and at least four digits.
std::string format_iso_date(const domain::Date& date);
// The date as above; the fraction is written only when there is one, in milliseconds,
// microseconds or nanoseconds, whichever shows it whole.
std::string format_iso_date_time(const domain::DateTime& value);

// The same texts written into a buffer of the caller, for writers that must not allocate
// for every cell: room for any date-time, whatever its fields hold.
using IsoTextBuffer = std::array<char, 48>;
std::string_view iso_date_text(const domain::Date& date, IsoTextBuffer& buffer);
std::string_view iso_date_time_text(const domain::DateTime& value, IsoTextBuffer& buffer);

}  // namespace nuv::protocol
