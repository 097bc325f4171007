#pragma once
// The one reader of an element's validity dates ("validityfrom", "validityto"). The catalog
// hands them over as "%Y%m%d" (20240110) while rows from other sources carry DATE and
// DATETIME texts as "%Y-%m-%d" (2024-01-10, 2024-01-10 00:00:00); reading only one form would
// let an expired or not yet valid element be scheduled, so every check of validity reads them
// here.

#include "generate/params/stored_row.hpp"
#include "domain/date.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace nuv::generate::params {

// Eight ASCII digits "%Y%m%d", or a text whose first ten bytes are "%Y-%m-%d" with a
// four-digit year and two-digit month and day (what follows them, such as a time of day, is
// not read, but must not cut a character). A date that does not exist, a year below 1, or
// any other text is none: an unreadable bound sets no limit.
std::optional<domain::Date> validity_date(std::string_view text);

// The date of the row's column (lower case), as above; none when the row lacks the column.
std::optional<domain::Date> validity_date(const StoredRow& row, std::string_view column);

}  // namespace nuv::generate::params
