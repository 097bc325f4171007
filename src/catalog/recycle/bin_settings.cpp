/*
 * Reads the two settings texts, leaving the default number of days in place whenever the days text
 * yields no usable number.
 */
#include "catalog/recycle/bin_settings.hpp"

#include "domain/text.hpp"
#include "domain/value.hpp"

namespace nuv::catalog::recycle {

BinSettings parse_settings(std::string_view enable_text, std::string_view days_text) {
    BinSettings settings;
    settings.enabled = domain::trim_white_space(enable_text) == "1";
    const std::string_view days = domain::trim_white_space(days_text);
    std::size_t end = 0;
    while (end < days.size() && days[end] >= '0' && days[end] <= '9') ++end;
    if (end == 0) return settings;  // no digits first: not a number of days
    // "14 days" gives 14. Only digits reach the parser, so the result cannot be negative.
    if (const std::optional<std::int64_t> number = domain::parse_i64_exact(days.substr(0, end)))
        settings.days = *number;
    return settings;
}

}  // namespace nuv::catalog::recycle
