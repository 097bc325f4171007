#include "catalog/tables/code_order.hpp"

#include "domain/text.hpp"
#include "domain/value.hpp"

#include <algorithm>
#include <limits>

namespace nuv::catalog {

bool contains_ignore_case(std::span<const std::string> list, std::string_view text) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& element) { return domain::equals_ascii_ci(element, text); });
}

std::pair<std::int64_t, std::string_view> numbered_code_key(std::string_view text) {
    std::int64_t number = std::numeric_limits<std::int64_t>::max();
    if (text.size() > 2) {
        // A rest that starts inside a multi-byte character begins with a continuation byte,
        // which is no digit: the number stays the largest.
        if (const auto read = domain::parse_i64_exact(text.substr(2))) number = *read;
    }
    return {number, text};
}

bool numbered_code_less(std::string_view a, std::string_view b) {
    return numbered_code_key(a) < numbered_code_key(b);
}

bool lacks_song_prefix(std::string_view code) {
    const std::string upper = domain::ascii_upper(code);
    return !upper.starts_with("CANFONTI-") && !upper.starts_with("SONG-");
}

}  // namespace nuv::catalog
