/*
 * Builds one display text from two name parts and lists the characters barred from names, without
 * any shared state.
 */
#include "catalog/elements/record_name.hpp"

#include "domain/text.hpp"

#include <fmt/format.h>

namespace nuv::catalog {

std::string join_name_parts(std::string_view first, std::string_view second) {
    // Two empty texts end here too. When only the case differs, the first spelling wins.
    if (second.empty() || domain::equals_ascii_ci(first, second)) return std::string(first);
    if (first.empty()) return std::string(second);
    return fmt::format("{} - {}", first, second);
}

std::vector<std::string> forbidden_name_chars(std::string_view exceptions) {
    static constexpr std::string_view kForbidden = "\"<>|:*?\\/";
    std::vector<std::string> chars;
    for (const char c : kForbidden)
        if (exceptions.find(c) == std::string_view::npos) chars.emplace_back(1, c);
    return chars;
}

}  // namespace nuv::catalog
