/*
 * Reads numbers out of condition texts at two levels of strictness. The lenient reading always
 * yields a number, while the strict one yields none for a malformed text, and the id list is built
 * on the strict one so that a mistyped id is reported instead of becoming another id.
 */
#include "catalog/filters/detail_values.hpp"

#include "db/vbcompat.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <charconv>

namespace nuv::catalog::filters {

std::int64_t number_value(std::string_view text) { return db::vbcompat::truncated_val(text); }

std::optional<std::int64_t> strict_integer(std::string_view text) {
    std::string_view digits = domain::trim_white_space(text);
    // from_chars takes a "-" but not a "+", and neither may be followed by another sign.
    const bool plus = !digits.empty() && digits.front() == '+';
    if (plus) digits.remove_prefix(1);
    const std::size_t first_digit = !plus && !digits.empty() && digits.front() == '-' ? 1 : 0;
    if (digits.size() <= first_digit || digits[first_digit] < '0' || digits[first_digit] > '9') return std::nullopt;
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // from_chars stops quietly at the first foreign character, so "12abc" shows up only as an end
    // short of the text; overflow shows up as an error.
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

Result<std::vector<std::int64_t>, FilterError> property_ids(std::string_view value) {
    std::vector<std::int64_t> ids;
    for (std::string_view piece : domain::split_all(value, ',')) {
        piece = domain::trim_white_space(piece);
        if (piece.empty()) continue;
        const auto id = strict_integer(piece);
        if (!id) return fail(FilterError(fmt::format("proprietà {} non valida", piece)));
        ids.push_back(*id);
    }
    return ids;
}

}  // namespace nuv::catalog::filters
