/*
 * Builds one display name from two texts without repeating a part or leaving a stray dash.
 */
#include "catalog/record_name.hpp"

#include "domain/text.hpp"

#include <fmt/format.h>

namespace nuv::catalog {

std::string join_name_parts(std::string_view first, std::string_view second) {
    // "Abba" with "ABBA" gives "Abba".
    if (second.empty() || domain::equals_ascii_ci(first, second)) return std::string(first);
    if (first.empty()) return std::string(second);
    return fmt::format("{} - {}", first, second);
}

}  // namespace nuv::catalog
