/*
 * Converts a scheduling period's days and times between column text and typed values, with a
 * reader and a writer for each. A short day text is not kept as it was: "01" reads as every day on
 * but the first, and is written back as "0111111".
 */
#include "catalog/sheet/period_texts.hpp"

#include "db/vbcompat.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

namespace nuv::catalog::sheet {

std::array<bool, 7> parse_day_flags(std::string_view text) {
    std::array<bool, 7> days{};
    for (std::size_t i = 0; i < days.size(); ++i) days[i] = i >= text.size() || text[i] == '1';
    return days;
}

std::vector<std::int64_t> parse_time_list(std::string_view text) {
    std::vector<std::int64_t> times;
    for (std::string_view piece : domain::split_all(text, ' '))
        if (!piece.empty()) times.push_back(db::vbcompat::truncated_val(piece));
    return times;
}

std::string period_days(const std::array<bool, 7>& days) {
    std::string text;
    for (bool on : days) text += on ? '1' : '0';
    return text;
}

std::string period_times(const std::vector<std::int64_t>& times) {
    std::string text;
    for (std::int64_t time : times) {
        if (!text.empty()) text += ' ';
        // The padding keeps early times at four digits, so 830 becomes "0830".
        text += fmt::format("{:04}", time);
    }
    return text;
}

}  // namespace nuv::catalog::sheet
