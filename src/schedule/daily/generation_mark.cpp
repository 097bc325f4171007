/*
 * Reads a mark by taking off a trailing " B", splitting at underscores and parsing exactly three
 * whole numbers; one bad part rejects the whole text.
 */
#include "schedule/daily/generation_mark.hpp"

#include "domain/text.hpp"
#include "domain/value.hpp"

#include <vector>

namespace nuv::schedule {

std::optional<GenerationMark> read_generation_mark(std::string_view text) {
    GenerationMark mark;
    mark.block = text.ends_with(" B");
    if (mark.block) text.remove_suffix(2);
    const std::vector<std::string_view> parts = domain::split_all(text, '_');
    if (parts.size() != mark.numbers.size()) return std::nullopt;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The plus sign is turned away first, so "+1_2_3" is no mark.
        const std::optional<std::int64_t> number = parts[i].starts_with('+') ? std::nullopt : domain::parse_i64_exact(parts[i]);
        if (!number) return std::nullopt;
        mark.numbers[i] = *number;
    }
    return mark;
}

}  // namespace nuv::schedule
