/*
 * Reads the clock, shifts and compares date-times, and converts dates to and from text. Arithmetic
 * goes through epoch_seconds, which turns the calendar fields into a count of seconds as if they
 * were UTC, while local times come back through localtime_r. A DateTime carries no zone, so the
 * caller must know which one a value is in and not mix them.
 */
#include "domain/date_time.hpp"

#include "domain/date.hpp"

#include <chrono>
#include <ctime>
#include <locale.h>
#include <vector>

namespace nuv::domain {

namespace {

namespace chrono = std::chrono;

// Seconds since 1970-01-01 00:00:00 of the date-time read as UTC; the fraction apart.
std::int64_t epoch_seconds(const DateTime& value) {
    const chrono::sys_days days{chrono::year_month_day{chrono::year{value.year}, chrono::month{value.month},
                                                       chrono::day{value.day}}};
    // The day count is widened before multiplying, because beyond 24855 days the product no longer
    // fits 32 bits. 1970-01-02 00:01:00 gives 86400 + 60 = 86460.
    return static_cast<std::int64_t>(days.time_since_epoch().count()) * 86400 + value.hour * 3600 +
           value.minute * 60 + value.second;
}

DateTime from_tm(const std::tm& tm, std::uint32_t nanosecond) {
    // std::tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 1 is February
    // 2024.
    return DateTime{tm.tm_year + 1900,
                    static_cast<std::uint8_t>(tm.tm_mon + 1),
                    static_cast<std::uint8_t>(tm.tm_mday),
                    static_cast<std::uint8_t>(tm.tm_hour),
                    static_cast<std::uint8_t>(tm.tm_min),
                    static_cast<std::uint8_t>(tm.tm_sec),
                    nanosecond};
}

DateTime local_time_of(std::time_t seconds, std::uint32_t nanosecond) {
    std::tm tm{};
    localtime_r(&seconds, &tm);
    return from_tm(tm, nanosecond);
}

}  // namespace

DateTime local_now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return local_time_of(now.tv_sec, static_cast<std::uint32_t>(now.tv_nsec));
}

// The input must really be UTC, since a local time would be shifted twice. The offset is the one
// in force at that instant, so daylight saving is followed, and the date may change: at two hours
// ahead, 23:30 on 31 January becomes 01:30 on 1 February.
DateTime utc_to_local(const DateTime& utc) {
    return local_time_of(static_cast<std::time_t>(epoch_seconds(utc)), utc.nanosecond);
}

// Both values must be in the same zone. From 10.9 s to 12.1 s the whole seconds differ by 2 and
// the fraction by -0.8, so one is taken off and the result is 1.
std::int64_t seconds_between(const DateTime& from, const DateTime& to) {
    std::int64_t seconds = epoch_seconds(to) - epoch_seconds(from);
    const auto fraction = static_cast<std::int64_t>(to.nanosecond) - static_cast<std::int64_t>(from.nanosecond);
    // Truncated toward zero: a whole second only counts once it has fully passed.
    if (seconds > 0 && fraction < 0) --seconds;
    // The mirror case: from 12.1 s to 10.9 s gives -2 and +0.8, which becomes -1.
    if (seconds < 0 && fraction > 0) ++seconds;
    return seconds;
}

// The fraction is carried over untouched. Unlike add_days, the result is not held to the storable
// dates.
DateTime add_seconds(const DateTime& value, std::int64_t seconds) {
    const std::int64_t total = epoch_seconds(value) + seconds;
    std::int64_t days = total / 86400;
    std::int64_t rest = total % 86400;
    // Division truncates toward zero, so a moment before 1970 leaves a negative rest. A total of
    // -1 gives day 0 and rest -1, corrected to day -1 and rest 86399: 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const chrono::year_month_day date{chrono::sys_days{chrono::days{days}}};
    return DateTime{static_cast<std::int32_t>(date.year()),
                    static_cast<std::uint8_t>(static_cast<unsigned>(date.month())),
                    static_cast<std::uint8_t>(static_cast<unsigned>(date.day())),
                    static_cast<std::uint8_t>(rest / 3600),
                    static_cast<std::uint8_t>(rest / 60 % 60),
                    static_cast<std::uint8_t>(rest % 60),
                    value.nanosecond};
}

// Accepts exactly eight digits, year first: "20240229" is a date, "20230229" gives none because
// that year has no 29 February.
std::optional<Date> read_compact_date(std::string_view text) {
    if (text.size() != 8) return std::nullopt;
    int digits[8];
    for (std::size_t i = 0; i < 8; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        digits[i] = text[i] - '0';
    }
    const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const int month = digits[4] * 10 + digits[5];
    const int day = digits[6] * 10 + digits[7];
    // Year 0 needs its own test, because is_valid_date checks only the month and day.
    if (year < 1 || !is_valid_date(year, month, day)) return std::nullopt;
    return Date{year, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
}

std::string format_date_pattern(const Date& value, std::string_view pattern) {
    return format_date_time_pattern(DateTime{value.year, value.month, value.day, 0, 0, 0, 0}, pattern);
}

// The value must hold a valid date, as the weekday and day of the year are computed from it. Names
// of days and months come out in the C locale, whatever locale the process uses.
std::string format_date_time_pattern(const DateTime& value, std::string_view pattern) {
    const chrono::year_month_day date{chrono::year{value.year}, chrono::month{value.month},
                                      chrono::day{value.day}};
    const chrono::sys_days days{date};
    const chrono::sys_days new_year{chrono::year_month_day{chrono::year{value.year}, chrono::January,
                                                           chrono::day{1}}};
    std::tm tm{};
    tm.tm_year = value.year - 1900;
    tm.tm_mon = value.month - 1;
    tm.tm_mday = value.day;
    tm.tm_hour = value.hour;
    tm.tm_min = value.minute;
    tm.tm_sec = value.second;
    // strftime does not derive these two fields from the date; patterns such as %a and %j read
    // them directly.
    tm.tm_wday = static_cast<int>(chrono::weekday{days}.c_encoding());
    // Counted from 0 on 1 January: 1 March 2024 is 31 + 29 = 60, which %j prints as 061.
    tm.tm_yday = static_cast<int>((days - new_year).count());
    tm.tm_isdst = 0;

    // strftime reports 0 both for an empty result and for a buffer too small: grow a few
    // times, then give the empty text for a pattern that expands beyond reason.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // strftime_l needs a terminated string, which a string_view does not promise.
    const std::string format(pattern);
    // An eight-character pattern starts with 64 + 32 = 96 bytes, and each failed attempt makes the
    // buffer eight times larger.
    std::vector<char> buffer(64 + format.size() * 4);
    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::size_t written = strftime_l(buffer.data(), buffer.size(), format.c_str(), &tm, c_locale);
        if (written > 0) return std::string(buffer.data(), written);
        buffer.resize(buffer.size() * 8);
    }
    return {};
}

}  // namespace nuv::domain
