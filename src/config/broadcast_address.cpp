#include "config/broadcast_address.hpp"

#include "domain/text.hpp"
#include "domain/value.hpp"

#include <vector>

namespace nuv::config {

namespace {

bool is_placeholder(std::string_view part) { return part == "x" || part == "X"; }

// A decimal floating-point number once trimmed (sign, digits with an optional point and
// exponent, or inf, infinity, nan). A part holds no '.', and a comma, which the lenient
// number reading would take for one, is no part of a number here.
bool is_number(std::string_view part) {
    return part.find(',') == std::string_view::npos && domain::parse_f64_lenient(part).has_value();
}

}  // namespace

std::string resolve_broadcast_address(std::string_view pattern, std::string_view local_address) {
    std::vector<std::string_view> parts;
    if (!pattern.empty()) parts = domain::split_all(pattern, '.');
    for (std::string_view part : parts)
        if (!is_placeholder(part) && !is_number(part)) return std::string(pattern);
    while (parts.size() < 4) parts.emplace_back("255");

    const std::vector<std::string_view> local = domain::split_all(local_address, '.');
    std::string address;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string_view part = parts[i];
        if (is_placeholder(part)) {
            if (i >= local.size()) return "255.255.255.255";
            part = local[i];
        }
        if (i > 0) address += '.';
        address += part;
    }
    return address;
}

}  // namespace nuv::config
