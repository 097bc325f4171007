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

// The number of days from 1970-01-01 to a valid date (negative before it), and back. Kept
// in 64 bits, so that no year a Date holds can overflow the count.
constexpr std::int64_t day_number(const Date& date) {
    const std::int64_t y = static_cast<std::int64_t>(date.year) - (date.month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t year_of_era = y - era * 400;
    const std::int64_t month = date.month;
    const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + date.day - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

// The day of the week of a valid date: 1 for Monday to 7 for Sunday.
constexpr int iso_weekday(const Date& date) {
    // 1970-01-01 was a Thursday.
    const std::int64_t from_monday = ((day_number(date) + 3) % 7 + 7) % 7;
    return static_cast<int>(from_monday) + 1;
}

// The earliest and the latest date the database's date columns accept: arithmetic on days
// that leaves them stops there instead of wrapping or reaching a date no statement can bind.
inline constexpr Date first_storable_date{1, 1, 1};
inline constexpr Date last_storable_date{9999, 12, 31};

// The date of a day number, held to the storable dates: a number before the first gives the
// first, one after the last gives the last.
constexpr Date date_of_day_number(std::int64_t number) {
    if (number <= day_number(first_storable_date)) return first_storable_date;
    if (number >= day_number(last_storable_date)) return last_storable_date;
    const std::int64_t z = number + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t day_of_era = z - era * 146097;
    const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t mp = (5 * day_of_year + 2) / 153;
    const std::int64_t day = day_of_year - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<std::int32_t>(year), static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
}

// The date a number of days later (earlier when negative), held to the storable dates.
constexpr Date add_days(const Date& date, std::int64_t days) {
    const std::int64_t number = day_number(date);
    std::int64_t moved = 0;
    if (__builtin_add_overflow(number, days, &moved)) return days > 0 ? last_storable_date : first_storable_date;
    return date_of_day_number(moved);
}

// The calendar day after a valid date.
constexpr Date next_day(const Date& date) {
    if (date.day < days_in_month(date.year, date.month)) return {date.year, date.month, static_cast<std::uint8_t>(date.day + 1)};
    if (date.month < 12) return {date.year, static_cast<std::uint8_t>(date.month + 1), 1};
    return {date.year + 1, 1, 1};
}

}  // namespace nuv::domain
