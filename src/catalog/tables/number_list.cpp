/*
 * Comma-separated text becomes a list of numbers, and a list is reduced to its first occurrences,
 * both in input order.
 */
#include "catalog/tables/number_list.hpp"

#include "domain/text.hpp"
#include "domain/value.hpp"

#include <algorithm>
#include <unordered_set>

namespace nuv::catalog {

std::vector<std::int64_t> parse_signed_numbers(std::string_view text, std::span<const std::int64_t> leave_out) {
    std::vector<std::int64_t> numbers;
    while (true) {
        const auto comma = text.find(',');
        // Without a comma left, substr takes the whole rest as the last piece; "5,,x,7" gives 5
        // and 7.
        const auto number = domain::parse_i64_exact(domain::trim_white_space(text.substr(0, comma)));
        if (number && std::find(leave_out.begin(), leave_out.end(), *number) == leave_out.end())
            numbers.push_back(*number);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return numbers;
}

std::vector<std::int64_t> distinct_numbers(std::span<const std::int64_t> numbers) {
    std::vector<std::int64_t> distinct;
    std::unordered_set<std::int64_t> seen;
    // The set only tells whether a number is new; the vector keeps the order.
    for (std::int64_t number : numbers)
        if (seen.insert(number).second) distinct.push_back(number);
    return distinct;
}

}  // namespace nuv::catalog
