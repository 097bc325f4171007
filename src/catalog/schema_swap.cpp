/*
 * Makes the names of scratch schemas and recognises them again. Both functions build the same
 * lower-case prefix, so a change of form in one must be made in the other.
 */
#include "catalog/schema_swap.hpp"

#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace nuv::catalog {

namespace {
constexpr std::string_view kScratchInfix = "_ripristino_";
constexpr std::size_t kScratchDigits = 8;
}  // namespace

std::string scratch_schema_name(std::string_view live, std::string_view hex) {
    return fmt::format("{}{}{}", domain::ascii_lower(live), kScratchInfix, domain::ascii_lower(hex));
}

bool is_scratch_schema_of(std::string_view name, std::string_view live) {
    const std::string prefix = domain::ascii_lower(live) + std::string(kScratchInfix);
    // The exact length leaves eight characters to test: for "Radio", "radio_ripristino_0a1b2c3d"
    // passes.
    if (name.size() != prefix.size() + kScratchDigits || !name.starts_with(prefix)) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace nuv::catalog
