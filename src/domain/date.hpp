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

// The day of the week of a valid date: 1 for Monday to 7 for Sunday.
constexpr int iso_weekday(const Date& date) {
    // Days since 1970-01-01 (a Thursday), counted in 400-year eras from 0000-03-01.
    const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t year_of_era = y - era * 400;
    const std::int64_t month = date.month;
    const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + date.day - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    const std::int64_t days = era * 146097 + day_of_era - 719468;
    const std::int64_t from_monday = ((days + 3) % 7 + 7) % 7;
    return static_cast<int>(from_monday) + 1;
}

// The calendar day after a valid date.
constexpr Date next_day(const Date& date) {
    if (date.day < days_in_month(date.year, date.month)) return {date.year, date.month, static_cast<std::uint8_t>(date.day + 1)};
    if (date.month < 12) return {date.year, static_cast<std::uint8_t>(date.month + 1), 1};
    return {date.year + 1, 1, 1};
}

}  // namespace nuv::domain
