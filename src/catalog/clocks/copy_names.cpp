/*
 * Names a copied clock by taking names apart and counting up. copy_name strips a copy suffix from
 * the source name, then runs the same parser over the existing names to find the highest number in
 * use. What copy_name writes, parse_copy_suffix must be able to read back, or the numbering would
 * start over.
 */
#include "catalog/clocks/copy_names.hpp"

#include "domain/saturating.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <charconv>

namespace nuv::catalog::clocks {

namespace {

// The length of the white-space character that starts the text; 0 for anything else.
std::size_t white_space_length(std::string_view text) {
    const std::size_t length = domain::utf8_sequence_length(text);
    if (length == 0) return 0;
    const std::u32string character = domain::utf8_characters(text.substr(0, length));
    return domain::is_white_space(character.front()) ? length : 0;
}

// What follows the word of a copy name: nothing, or white space and maybe a number. None when
// anything else follows (the word runs on, or other characters come after the blank).
std::optional<std::optional<std::int64_t>> number_after_word(std::string_view rest) {
    // The outer optional tells whether this is a copy name, the inner one whether it has a number:
    // "" and " " give an empty inner value, " 2" gives 2, "2" gives none.
    if (rest.empty()) return std::optional<std::int64_t>();
    if (white_space_length(rest) == 0) return std::nullopt;
    const std::string_view digits = domain::trim_white_space_start(rest);
    if (digits.empty()) return std::optional<std::int64_t>();
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Digits too large for 64 bits still make a copy name, but one without a number, which
    // copy_name counts as 1.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(number);
}

}  // namespace

// The returned base is a view into `name`, which must outlive it.
std::optional<CopySuffix> parse_copy_suffix(std::string_view name, std::string_view word) {
    for (std::size_t end = name.size(); end > 0;) {
        const std::size_t hyphen = name.rfind('-', end - 1);
        if (hyphen == std::string_view::npos) break;
        // Moving left even when this hyphen fails lets a word that itself holds a hyphen match at
        // an earlier one.
        end = hyphen;
        const std::string_view after = name.substr(hyphen + 1);
        const std::size_t blank = white_space_length(after);
        if (blank == 0 || !after.substr(blank).starts_with(word)) continue;
        if (const auto number = number_after_word(after.substr(blank + word.size())))
            return CopySuffix{name.substr(0, hyphen), *number};
    }
    return std::nullopt;
}

std::string copy_name(std::string_view name, std::span<const std::string> existing, std::string_view word) {
    const auto own = parse_copy_suffix(name, word);
    const std::string_view base = own ? domain::trim_white_space(own->base) : name;
    std::string candidate = std::string(base) + " - " + std::string(word);
    std::optional<std::int64_t> highest;
    for (const std::string& other : existing) {
        if (!other.starts_with(candidate)) continue;
        const auto copy = parse_copy_suffix(other, word);
        if (!copy) continue;
        const std::int64_t count = copy->number.value_or(1);
        if (!highest || count > *highest) highest = count;
    }
    // With "Jingles - Copy" and "Jingles - Copy 4" present, the highest is 4 and the result
    // "Jingles - Copy 5": gaps stay unfilled.
    if (highest) candidate += " " + std::to_string(domain::sat_add(*highest, 1));
    return candidate;
}

}  // namespace nuv::catalog::clocks
