#include "domain/date_time.hpp"

#include <chrono>
#include <ctime>
#include <locale.h>
#include <vector>

namespace nuv::domain {

std::string format_date_time_pattern(const DateTime& value, std::string_view pattern) {
    namespace chrono = std::chrono;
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
    tm.tm_wday = static_cast<int>(chrono::weekday{days}.c_encoding());
    tm.tm_yday = static_cast<int>((days - new_year).count());
    tm.tm_isdst = 0;

    // strftime reports 0 both for an empty result and for a buffer too small: grow a few
    // times, then give the empty text for a pattern that expands beyond reason.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string format(pattern);
    std::vector<char> buffer(64 + format.size() * 4);
    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::size_t written = strftime_l(buffer.data(), buffer.size(), format.c_str(), &tm, c_locale);
        if (written > 0) return std::string(buffer.data(), written);
        buffer.resize(buffer.size() * 8);
    }
    return {};
}

}  // namespace nuv::domain
