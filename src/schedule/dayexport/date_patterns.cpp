/*
 * Expands date patterns, either alone or between angle brackets in a longer text. The text is
 * consumed from the left, each bracketed part goes through the pattern formatter, and that splits
 * it into runs of one repeated character that are turned into text one by one.
 */
#include "schedule/dayexport/date_patterns.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace nuv::schedule::dayexport {

namespace date_patterns {
namespace {

// The number with at least `width` digits (zeros on the left), never cut.
std::string padded(std::int64_t value, std::size_t width) { return fmt::format("{:0{}}", value, width); }

// One run of `count` letters `letter`; none for a run that stands for nothing.
std::optional<std::string> run_text(const domain::DateTime& at, char letter, std::size_t count) {
    // Clock fields are padded to two digits at most, however long the run.
    const std::size_t clock_width = std::min<std::size_t>(count, 2);
    switch (letter) {
    case 'y':
        // Up to two letters give the year within its century, so 2005 is "5" for "y" and "05" for
        // "yy"; the second remainder keeps a negative year from giving a negative result.
        return count <= 2 ? padded(((at.year % 100) + 100) % 100, count) : padded(at.year, count);
    case 'M':
        if (count > 2) return std::nullopt;
        return padded(at.month, count);
    case 'd':
        if (count > 2) return std::nullopt;
        return padded(at.day, count);
    case 'H':
        return padded(at.hour, clock_width);
    case 'h':
        // Hours 0 and 12 both show as 12, and 15 shows as 3.
        return padded(at.hour % 12 == 0 ? 12 : at.hour % 12, clock_width);
    case 'm':
        return padded(at.minute, clock_width);
    case 's':
        return padded(at.second, clock_width);
    case 'f':
        // The fraction is cut, not rounded: 129,000,000 ns gives "12" for "ff". Runs beyond nine
        // letters still give nine digits.
        return fmt::format("{:09}", at.nanosecond % 1'000'000'000).substr(0, std::min<std::size_t>(count, 9));
    default:
        return std::nullopt;
    }
}

}  // namespace
}  // namespace date_patterns

std::string expand_date_placeholders(std::string_view text, const domain::DateTime& at) {
    std::string out;
    while (true) {
        const std::size_t open = text.find('<');
        // With no "<" this is npos as well, so one test covers both missing brackets.
        const std::size_t close = open == std::string_view::npos ? open : text.find('>', open + 1);
        if (close == std::string_view::npos) {
            out.append(text);
            return out;
        }
        out.append(text.substr(0, open));
        out += format_date_pattern(at, text.substr(open + 1, close - open - 1));
        text.remove_prefix(close + 1);
    }
}

std::string format_date_pattern(const domain::DateTime& at, std::string_view pattern) {
    std::string out;
    for (std::size_t start = 0; start < pattern.size();) {
        const char letter = pattern[start];
        std::size_t end = start + 1;
        while (end < pattern.size() && pattern[end] == letter) ++end;
        const std::string_view run = pattern.substr(start, end - start);
        out += date_patterns::run_text(at, letter, run.size()).value_or(std::string(run));
        start = end;
    }
    return out;
}

}  // namespace nuv::schedule::dayexport
