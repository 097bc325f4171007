/*
 * Names a width-to-height ratio for display, preferring a standard label and falling back to a
 * trimmed decimal.
 */
#include "catalog/import/aspect_ratio.hpp"

#include <array>
#include <cmath>
#include <charconv>
#include <string_view>
#include <utility>

namespace nuv::catalog::import {

std::string aspect_ratio_label(double ratio) {
    if (!std::isfinite(ratio) || ratio <= 0) return {};
    static constexpr std::array<std::pair<double, std::string_view>, 6> kStandard{{
        {1.0, "1:1"}, {1.25, "5:4"}, {4.0 / 3.0, "4:3"}, {1.5, "3:2"}, {1.6, "16:10"}, {16.0 / 9.0, "16:9"}}};
    for (const auto& [standard, label] : kStandard)
        if (std::fabs(ratio - standard) < 0.01) return std::string(label);
    // Finite doubles have at most 309 integer digits.
    std::array<char, 400> buffer{};
    // Fixed format writes no exponent, so 309 digits, a point and three decimals fit the buffer.
    // Trimming zeros stops at the point: 10.0 goes "10.000", "10.", "10" and keeps its integer
    // zero.
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), ratio, std::chars_format::fixed, 3);
    std::string text(buffer.data(), written.ptr);
    while (text.ends_with('0')) text.pop_back();
    if (text.ends_with('.')) text.pop_back();
    return text + ":1";
}

}  // namespace nuv::catalog::import
