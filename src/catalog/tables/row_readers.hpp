#pragma once
// The readings that every schedule document, grid, generator pass and playout format applies
// to stored rows and row texts. None of them fails: whatever a station's data holds, each
// gives a defined value, so an odd cell can never stop an edit or an export.
//
// vb_clng and vb_val are the schedule rows' own conversions and are not db::vbcompat::clng and
// val, which follow the catalog's number reading ("12.9" gives 13 there and 12 here, "1,5"
// gives 1 there and 0 here). Both stay, under different names, because both are relied on.
//
// They live in the catalog, the lowest layer that reads such rows: its readers of clock and
// playlist rows apply them as the schedule model, the generator and the formats do.

#include "catalog/tables/row_map.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace nuv::catalog {

// vb_clng of the column's text; 0 when the row lacks the column. Column names are looked up
// exactly, so callers pass them in lower case.
std::int64_t row_int(const RowMap& row, std::string_view column);

// A copy of the column's text; empty when the row lacks the column.
std::string row_text(const RowMap& row, std::string_view column);

// The text, trimmed of Unicode white space, as a whole number: "true" in any ASCII case is 1;
// a plain integer that fits is itself; any other decimal number ("12.9", "1e3", "inf") is
// truncated toward zero and saturated at the 64-bit limits, not-a-number giving 0; anything
// else ("1,5", "12 3", "+") is 0.
std::int64_t vb_clng(std::string_view text);

// The leading whole number of the text after leading Unicode white space: one optional sign,
// then ASCII digits up to the first other character. No digits, or digits that do not fit
// the 64-bit range, give 0.
std::int64_t vb_val(std::string_view text);

// A time written HH:MM:SS read field by field from its byte positions (1-2, 4-5, 7-8) with
// vb_val; a field beyond the text, or one that would cut a UTF-8 character, counts 0. The
// separators are never checked.
std::int64_t hms_text_to_seconds(std::string_view text);

// The length of a day in milliseconds; times past it belong to the next day.
inline constexpr std::int64_t day_ms = 86'400'000;

// The time of day of a count of milliseconds, taken modulo one day (a negative count falls
// into the day before), as "HH:MM" and "HH:MM:SS"; milliseconds are dropped.
std::string time_of_day_hhmm(std::int64_t ms);
std::string time_of_day_hhmmss(std::int64_t ms);

// The piece of text from byte `from` (counted from 0) of `length` bytes, when it lies inside
// the text and begins and ends on UTF-8 character boundaries. The note readers read fixed
// byte positions; a position inside "è" or an emoji must read as missing, never as half a
// character.
bool byte_piece(std::string_view text, std::size_t from, std::size_t length, std::string_view& piece);

}  // namespace nuv::catalog
