/*
 * Answers month and hour separately, each from one bit-mask column of the catalog row. An absent
 * or blank column leaves its answer at the default true.
 */
#include "schedule/timing/validity.hpp"

#include "catalog/tables/row_readers.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <string>

namespace nuv::schedule {

namespace {

// The bounds keep the shift defined, and the unsigned cast lets a negative mask be read bit by
// bit. As months, mask 6 has bits 1 and 2 set: January and February.
bool bit_set(std::int64_t mask, std::int64_t bit) {
    return bit >= 0 && bit < 64 && ((static_cast<std::uint64_t>(mask) >> bit) & 1U) != 0;
}

// The column's bits; none when the row lacks it or holds it blank.
std::optional<std::int64_t> column_bits(const catalog::RowMap& row, std::string_view column) {
    const auto found = row.find(column);
    if (found == row.end()) return std::nullopt;
    return validity_bits(found->second);
}

}  // namespace

std::optional<std::int64_t> validity_bits(std::string_view text) {
    if (domain::trim_white_space(text).empty()) return std::nullopt;
    return catalog::vb_clng(text);
}

Validity is_valid_in_month_and_hour(const catalog::RowMap& row, const domain::Date& date, std::int64_t hour) {
    Validity validity;
    if (const auto months = column_bits(row, "validmonths")) validity.in_month = bit_set(*months, date.month);
    const std::string hours_column = "validhoursweekly" + std::to_string(domain::iso_weekday(date));
    // An hour past midnight, such as 25, is tested as bit 23 of the same date's weekday.
    if (const auto hours = column_bits(row, hours_column))
        validity.in_hour = bit_set(*hours, std::clamp<std::int64_t>(hour, 0, 23));
    return validity;
}

}  // namespace nuv::schedule
