/*
 * Prepares plain values for a generation: a list of days, filter counts, parsed ids and the
 * refused characters. The filter count joins days to template rows by weekday, and those rows to
 * filters by clock id. The functions keep no state between calls.
 */
#include "schedule/genwindow/generation_window.hpp"

#include "catalog/tables/table_kinds.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <limits>

namespace nuv::schedule {

std::vector<domain::Date> days_between(const domain::Date& start, const domain::Date& end) {
    std::vector<domain::Date> days;
    constexpr domain::Date kLast{std::numeric_limits<std::int32_t>::max(), 12, 31};
    for (domain::Date day = start; day <= end; day = domain::next_day(day)) {
        days.push_back(day);
        if (day == kLast) break;  // the latest date a date can hold has no next day
    }
    return days;
}

WindowFilters generation_window_filters(std::span<const domain::Date> days,
                                        std::span<const catalog::TemplateRow> template_rows, std::int64_t begin,
                                        std::int64_t end, std::span<const ClockElementRef> clock_elements) {
    // The filters are grouped by clock once, before the day loop. A filter listed twice in a clock
    // stays twice in its list and so counts twice.
    std::map<std::int64_t, std::vector<std::int64_t>> clock_filters;
    for (const ClockElementRef& element : clock_elements) {
        if (element.element > 0 && element.table_element.is("filters")) {
            clock_filters[element.clock].push_back(element.element);
        }
    }
    WindowFilters window;
    for (const domain::Date& day : days) {
        const int weekday = domain::iso_weekday(day);
        for (const catalog::TemplateRow& row : template_rows) {
            // Both bounds are inclusive. The rows need no sorting, but their given order decides
            // the order of first use.
            if (row.day_of_week != weekday || row.begin_hour < begin || (end >= 0 && row.begin_hour > end)) continue;
            const auto filters = clock_filters.find(row.id_clock);
            if (filters == clock_filters.end()) continue;
            for (const std::int64_t filter : filters->second) {
                // The map holds the counts and the vector the order, so an id enters the vector
                // only when its count is created. A filter listed twice in a clock that is placed
                // on two matching rows of each of three days ends at 12.
                auto [use, added] = window.uses.try_emplace(filter, 0);
                if (added) window.filters.push_back(filter);
                ++use->second;
            }
        }
    }
    return window;
}

std::vector<std::int64_t> parse_id_list(std::string_view text) {
    std::vector<std::int64_t> ids;
    for (std::string_view piece : domain::split_all(text, ';')) {
        piece = domain::trim_white_space(piece);
        // from_chars takes a "-" but no "+": a "+" is dropped, and a digit must follow it.
        const bool plus = piece.starts_with('+');
        if (plus) piece.remove_prefix(1);
        // Without the digit test, "+-5" would lose its plus and read as -5.
        if (piece.empty() || (plus && !std::isdigit(static_cast<unsigned char>(piece.front())))) continue;
        std::int64_t id = 0;
        const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), id);
        // The end check refuses trailing text such as "12a", and the error check refuses overflow.
        // "5; x;+7;5" gives 5, 7, 5.
        if (error == std::errc() && end == piece.data() + piece.size()) ids.push_back(id);
    }
    return ids;
}

std::span<const std::string_view> forbidden_file_name_chars() {
    // Static storage keeps the returned span valid after the call.
    static constexpr std::array<std::string_view, 9> kForbidden = {"\"", "<", ">", "|", ":", "*", "?", "\\", "/"};
    return kForbidden;
}

}  // namespace nuv::schedule
