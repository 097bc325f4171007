#pragma once
// A calendar date (proleptic Gregorian) without time of day: the day of a daily playlist,
// of a schedule, of a generation request.

#include <compare>
#include <cstdint>

namespace nuv::domain {

struct Date {
    std::int32_t year = 1970;
    std::uint8_t month = 1;  // 1-12
    std::uint8_t day = 1;    // 1-31

    friend auto operator<=>(const Date&, const Date&) = default;
};

constexpr bool is_leap_year(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// 0 for a month outside 1-12.
constexpr int days_in_month(std::int64_t year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

constexpr bool is_valid_date(std::int64_t year, int month, int day) {
    return day >= 1 && day <= days_in_month(year, month);
}

}  // namespace nuv::domain
