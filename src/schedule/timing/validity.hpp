#pragma once
// Whether an element may play in a date's month and at an hour of its weekday, by the
// validity bit masks of its catalog row. The caller decides what an invalid row means.

#include "catalog/tables/row_map.hpp"
#include "domain/date.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace nuv::schedule {

// The bits of a validity column ("validmonths", "validhoursweekly1"...): none for a blank text,
// which restricts nothing (old elements and imported ones hold NULL there; new ones get every
// bit set); else the text read as vb_clng reads a whole number. Inserting by hand and
// generating read validity through this one reading, so that they never disagree on a song.
std::optional<std::int64_t> validity_bits(std::string_view text);

struct Validity {
    bool in_month = true;
    bool in_hour = true;
    friend bool operator==(const Validity&, const Validity&) = default;
};

// Month: bit m (1 January ... 12 December) of "validmonths". Hour: bit h (the hour held
// between 0 and 23) of "validhoursweekly1" (Monday) ... "validhoursweekly7" (Sunday). A row
// without the column, or with a blank one, is valid.
Validity is_valid_in_month_and_hour(const catalog::RowMap& row, const domain::Date& date, std::int64_t hour);

}  // namespace nuv::schedule
