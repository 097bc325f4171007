/*
 * Reads the number in the middle of a three-part text and uses it to reduce keyed texts to one
 * number per key. Entries are merged in the order given, then sorted by key.
 */
#include "schedule/daily/keyed_entries.hpp"

#include "domain/text.hpp"

#include <algorithm>
#include <charconv>

namespace nuv::schedule {

std::optional<std::int64_t> parse_middle_number(std::string_view text) {
    while (!text.empty() && (text.back() == 'B' || text.back() == ' ')) text.remove_suffix(1);
    // Only the end was stripped, so "A_12_B" is now "A_12_" and still has three parts, the last
    // one empty.
    const std::vector<std::string_view> parts = domain::split_all(text, '_');
    if (parts.size() != 3) return std::nullopt;
    std::string_view number = domain::trim_white_space(parts[1]);
    // from_chars takes a minus sign but not a plus sign.
    if (number.starts_with('+')) {
        number.remove_prefix(1);
        // Without this test "+-3" would be read as -3.
        if (number.starts_with('-') || number.starts_with('+')) return std::nullopt;
    }
    if (number.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Refuses numbers beyond 64 bits and leftovers such as the "x" of "12x".
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

namespace daily {

std::vector<KeyedNumber> merge_keyed_entries(const std::vector<KeyedText>& entries) {
    std::vector<KeyedNumber> merged;
    for (const auto& entry_in : entries) {
        // A named element, not a structured binding: clang before 16 cannot capture those.
        const auto& key = entry_in.first;
        const auto& text = entry_in.second;
        auto found = std::find_if(merged.begin(), merged.end(), [&](const KeyedNumber& entry) { return entry.first == key; });
        if (found == merged.end()) found = merged.insert(merged.end(), {key, std::nullopt});
        // A text without a number leaves the entry open for a later text of the same key; once
        // found, a number is kept.
        if (!found->second) found->second = parse_middle_number(text);
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const KeyedNumber& left, const KeyedNumber& right) { return left.first < right.first; });
    return merged;
}

}  // namespace daily

}  // namespace nuv::schedule
