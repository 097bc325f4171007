#include "generate/params/name_placeholders.hpp"

#include "domain/date.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace nuv::generate::params {

namespace {

using domain::DateTime;

enum class Unit : std::uint8_t { Years, Months, Days, Hours, Minutes, Seconds, None };

enum class Token : std::uint8_t {
    Year4, Year2, Month, Month2, MonthShort, MonthLong, WeekdayLong, WeekdayShort, Day2, Day,
    Hour2, Hour, Minute2, Minute, Second2, Second, Weekday, WeekdayUpper,
};

struct TokenSpec {
    std::string_view text;
    Token token;
    Unit unit;
};

// In the order they are read: a longer token comes after the shorter one it starts with, and
// the pattern's closing character keeps "<M>" from matching "<MM>".
constexpr std::array<TokenSpec, 18> kTokens = {{
    {"yyyy", Token::Year4, Unit::Years},      {"yy", Token::Year2, Unit::Years},
    {"M", Token::Month, Unit::Months},        {"MM", Token::Month2, Unit::Months},
    {"MMM", Token::MonthShort, Unit::Months}, {"MMMM", Token::MonthLong, Unit::Months},
    {"dddd", Token::WeekdayLong, Unit::Days}, {"ddd", Token::WeekdayShort, Unit::Days},
    {"dd", Token::Day2, Unit::Days},          {"d", Token::Day, Unit::Days},
    {"HH", Token::Hour2, Unit::Hours},        {"H", Token::Hour, Unit::Hours},
    {"mm", Token::Minute2, Unit::Minutes},    {"m", Token::Minute, Unit::Minutes},
    {"ss", Token::Second2, Unit::Seconds},    {"s", Token::Second, Unit::Seconds},
    {"dw", Token::Weekday, Unit::None},       {"DW", Token::WeekdayUpper, Unit::None},
}};

constexpr std::array<std::string_view, 12> kMonthsShort = {"gen", "feb", "mar", "apr", "mag", "giu",
                                                           "lug", "ago", "set", "ott", "nov", "dic"};
constexpr std::array<std::string_view, 12> kMonthsLong = {"gennaio", "febbraio", "marzo",     "aprile",
                                                          "maggio",  "giugno",   "luglio",    "agosto",
                                                          "settembre", "ottobre", "novembre", "dicembre"};
// Sunday first.
constexpr std::array<std::string_view, 7> kWeekdaysShort = {"dom", "lun", "mar", "mer", "gio", "ven", "sab"};
constexpr std::array<std::string_view, 7> kWeekdaysLong = {"domenica", "lunedì",  "martedì", "mercoledì",
                                                           "giovedì",  "venerdì", "sabato"};

// The years a clock name's date may be moved within.
constexpr std::int32_t kFirstYear = 1;
constexpr std::int32_t kLastYear = 9999;

// A placeholder as read, to be replaced by the value of its token.
struct Placeholder {
    std::string text;
    Token token;
};

// The offset of "<T+ ... >" or "<T- ... >", read from its sign up to the ">": white space, one
// sign, white space, then the ASCII digits up to the first other character. No digits, or a
// number beyond the 64-bit range, count 0.
std::int64_t offset_number(std::string_view text) {
    text = domain::trim_white_space_start(text);
    std::int64_t sign = 1;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        sign = text.front() == '-' ? -1 : 1;
        text.remove_prefix(1);
    }
    text = domain::trim_white_space_start(text);
    std::int64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') break;
        if (__builtin_mul_overflow(number, 10, &number) || __builtin_add_overflow(number, c - '0', &number)) return 0;
    }
    return sign * number;
}

// The same day of the month that many months later (the month's last day when it has fewer),
// or none outside the years the names may reach.
std::optional<DateTime> moved_by_months(const DateTime& when, std::int64_t months) {
    // Months counted from January of year 0; a month before it belongs to a negative year.
    const std::int64_t index = domain::sat_add(std::int64_t{when.year} * 12 + (when.month - 1), months);
    const std::int64_t year = index / 12 - (index % 12 < 0 ? 1 : 0);
    if (year < kFirstYear || year > kLastYear) return std::nullopt;
    DateTime moved = when;
    moved.year = static_cast<std::int32_t>(year);
    moved.month = static_cast<std::uint8_t>(index - year * 12 + 1);
    const int last_day = domain::days_in_month(moved.year, moved.month);
    if (moved.day > last_day) moved.day = static_cast<std::uint8_t>(last_day);
    return moved;
}

// The date and time that many seconds later, or none outside the years the names may reach.
std::optional<DateTime> moved_by_seconds(const DateTime& when, std::int64_t seconds) {
    const DateTime first{kFirstYear, 1, 1, 0, 0, 0, when.nanosecond};
    const DateTime last{kLastYear, 12, 31, 23, 59, 59, when.nanosecond};
    if (seconds < domain::seconds_between(when, first) || seconds > domain::seconds_between(when, last))
        return std::nullopt;
    return domain::add_seconds(when, seconds);
}

// Moves the date and time by n units; a move out of the years 1 to 9999 leaves it as it is.
void move(DateTime& when, Unit unit, std::int64_t n) {
    std::optional<DateTime> moved;
    switch (unit) {
    case Unit::Years: moved = moved_by_months(when, domain::sat_mul(n, 12)); break;
    case Unit::Months: moved = moved_by_months(when, n); break;
    case Unit::Days: moved = moved_by_seconds(when, domain::sat_mul(n, 86'400)); break;
    case Unit::Hours: moved = moved_by_seconds(when, domain::sat_mul(n, 3'600)); break;
    case Unit::Minutes: moved = moved_by_seconds(when, domain::sat_mul(n, 60)); break;
    case Unit::Seconds: moved = moved_by_seconds(when, n); break;
    case Unit::None: break;
    }
    if (moved) when = *moved;
}

// A name from a list by a number from 1; the empty text for a number outside it.
template <std::size_t N>
std::string_view name_of(const std::array<std::string_view, N>& names, int number) {
    return number >= 1 && static_cast<std::size_t>(number) <= N ? names[static_cast<std::size_t>(number - 1)]
                                                                : std::string_view();
}

// Sunday 0 to Saturday 6.
int weekday_from_sunday(const DateTime& when) {
    return domain::iso_weekday(domain::Date{when.year, when.month, when.day}) % 7;
}

std::string value_of(Token token, const DateTime& when) {
    switch (token) {
    case Token::Year4: return fmt::format("{:04}", when.year);
    case Token::Year2: return fmt::format("{:02}", (when.year % 100 + 100) % 100);
    case Token::Month: return fmt::format("{}", when.month);
    case Token::Month2: return fmt::format("{:02}", when.month);
    case Token::MonthShort: return std::string(name_of(kMonthsShort, when.month));
    case Token::MonthLong: return std::string(name_of(kMonthsLong, when.month));
    case Token::WeekdayLong: return std::string(name_of(kWeekdaysLong, weekday_from_sunday(when) + 1));
    case Token::WeekdayShort: return std::string(name_of(kWeekdaysShort, weekday_from_sunday(when) + 1));
    case Token::Day2: return fmt::format("{:02}", when.day);
    case Token::Day: return fmt::format("{}", when.day);
    case Token::Hour2: return fmt::format("{:02}", when.hour);
    case Token::Hour: return fmt::format("{}", when.hour);
    case Token::Minute2: return fmt::format("{:02}", when.minute);
    case Token::Minute: return fmt::format("{}", when.minute);
    case Token::Second2: return fmt::format("{:02}", when.second);
    case Token::Second: return fmt::format("{}", when.second);
    case Token::Weekday:
    case Token::WeekdayUpper: return fmt::format("{}", weekday_from_sunday(when));
    }
    return {};
}

// Reads the placeholders of the text in their fixed order (offsets forward, offsets back,
// plain), moving the date and time by each offset read; stops at an offset without its ">".
std::vector<Placeholder> read_placeholders(std::string_view text, DateTime& when) {
    std::vector<Placeholder> found;
    for (const char form : {'+', '-', '>'}) {
        for (const TokenSpec& spec : kTokens) {
            const std::string pattern = fmt::format("<{}{}", spec.text, form);
            const std::size_t at = text.find(pattern);
            if (at == std::string_view::npos) continue;
            if (form == '>') {
                found.push_back({pattern, spec.token});
                continue;
            }
            const std::size_t sign = at + pattern.size() - 1;
            const std::size_t close = text.find('>', sign);
            if (close == std::string_view::npos) return found;
            found.push_back({std::string(text.substr(at, close - at + 1)), spec.token});
            const std::int64_t n = offset_number(text.substr(sign, close - sign));
            if (n != 0) move(when, spec.unit, n);
        }
    }
    return found;
}

}  // namespace

std::string expand_name_placeholders(std::string_view text, DateTime when) {
    const std::vector<Placeholder> placeholders = read_placeholders(text, when);
    std::string result(text);
    // Every value is written from the date and time after all the offsets; no value holds a
    // "<", so a replacement never makes a new placeholder.
    for (const Placeholder& placeholder : placeholders)
        domain::replace_all(result, placeholder.text, value_of(placeholder.token, when));
    return result;
}

}  // namespace nuv::generate::params
