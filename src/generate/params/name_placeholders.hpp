#pragma once
// Date and time placeholders in the replacement name of a clock, so that one template row can
// play a different clock by weekday, month, hour and so on ("News <HH>", "<ddd> <dd+1>").
// The names and abbreviations written are Italian, as the stations name their clocks.

#include "domain/date_time.hpp"

#include <string>
#include <string_view>

namespace nuv::generate::params {

// The text with its placeholders replaced by values of the date and time. A placeholder is a
// token between "<" and ">" ("<HH>"), or a token with an offset ("<dd+1>", "<MM-2>") that
// moves the date and time by that many of the token's units before every value of the text is
// written. Tokens, in the order they are read: yyyy, yy, M, MM, MMM, MMMM, dddd, ddd, dd, d,
// HH, H, mm, m, ss, s, dw, DW (case-sensitive); the offset forms are read before the plain
// ones, and only the first occurrence of each form of each token is read. An offset form
// without a closing ">" stops the reading there. A move that would leave the years 1 to 9999
// leaves the date and time unchanged.
std::string expand_name_placeholders(std::string_view text, domain::DateTime when);

}  // namespace nuv::generate::params
