/*
 * Turns a name into a pair, its lower-cased stem and its trailing number, and orders names by
 * comparing pairs, stem first.
 */
#include "engine/setup/natural_order.hpp"

#include "domain/text.hpp"

#include <charconv>

namespace nuv::engine {

std::pair<std::string, std::uint32_t> natural_sort_key(std::string_view name) {
    std::string lower = domain::to_lower_unicode(name);
    std::size_t digits = lower.size();
    while (digits > 0 && lower[digits - 1] >= '0' && lower[digits - 1] <= '9') --digits;
    std::uint32_t number = 0;
    const char* first = lower.data() + digits;
    const char* last = lower.data() + lower.size();
    if (first != last && std::from_chars(first, last, number).ec != std::errc{}) number = 0;
    // Cut only after the number is read, because first and last point into this buffer; "String10"
    // gives {"string", 10}.
    lower.resize(digits);
    return {std::move(lower), number};
}

bool natural_name_order(std::string_view a, std::string_view b) { return natural_sort_key(a) < natural_sort_key(b); }

}  // namespace nuv::engine
