#include "schedule/timing/validity.hpp"

#include "catalog/tables/row_readers.hpp"

#include <algorithm>
#include <string>

namespace nuv::schedule {

using catalog::row_int;

namespace {

bool bit_set(std::int64_t mask, std::int64_t bit) {
    return bit >= 0 && bit < 64 && ((static_cast<std::uint64_t>(mask) >> bit) & 1U) != 0;
}

}  // namespace

Validity is_valid_in_month_and_hour(const catalog::RowMap& row, const domain::Date& date, std::int64_t hour) {
    Validity validity;
    if (row.contains("validmonths")) validity.in_month = bit_set(row_int(row, "validmonths"), date.month);
    const std::string hours_column = "validhoursweekly" + std::to_string(domain::iso_weekday(date));
    if (row.contains(hours_column))
        validity.in_hour = bit_set(row_int(row, hours_column), std::clamp<std::int64_t>(hour, 0, 23));
    return validity;
}

}  // namespace nuv::schedule
