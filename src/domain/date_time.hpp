#pragma once
// A calendar date (proleptic Gregorian) with a time of day down to nanoseconds, without
// time zone: the form in which the catalog's DATETIME, DATE and TIME cells are held.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::domain {

struct Date;

struct DateTime {
    std::int32_t year = 1970;
    std::uint8_t month = 1;   // 1-12
    std::uint8_t day = 1;     // 1-31
    std::uint8_t hour = 0;    // 0-23
    std::uint8_t minute = 0;  // 0-59
    std::uint8_t second = 0;  // 0-59
    std::uint32_t nanosecond = 0;

    // Field order is chronological order: date, then time of day, then the fraction.
    friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

// The date-time written with a strftime pattern ("%d/%m/%Y %H:%M"), in the "C" locale's
// names; the fraction of a second is not shown.
std::string format_date_time_pattern(const DateTime& value, std::string_view pattern);
// The date written with a strftime pattern of date fields ("%d/%m/%Y", "%Y%m%d").
std::string format_date_pattern(const Date& value, std::string_view pattern);

// A date written "%Y%m%d" (eight digits, as the device manager's and the commercial
// schedule's files keep it); none for any other text or a day that does not exist.
std::optional<Date> read_compact_date(std::string_view text);

// The date and time now in the server's local time zone.
DateTime local_now();

// The local date and time of an instant given in UTC (UTC plus the offset that holds at
// that instant).
DateTime utc_to_local(const DateTime& utc);

// Whole seconds elapsed from one date-time to another, both in the same zone: a started
// second does not count; negative when `to` comes first.
std::int64_t seconds_between(const DateTime& from, const DateTime& to);

// The date-time a number of seconds later (earlier when negative), carried into minutes,
// hours, days, months and years; the fraction is kept.
DateTime add_seconds(const DateTime& value, std::int64_t seconds);

}  // namespace nuv::domain
