/*
 * Turns a finite double into decimal text using the fewest digits that read back as the same
 * number. Both functions first split the value into sign, digits and point position and then place
 * the point; json_number_text hands moderate sizes to decimal_text and writes an exponent for the
 * rest.
 */
#include "protocol/float_text.hpp"

#include <fmt/format.h>

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace nuv::protocol {

namespace {

// value = (negative ? -1 : 1) * 0.digits * 10^point: the shortest digits, without
// trailing zeros, and where the decimal point falls among them.
struct ShortestDigits {
    bool negative = false;
    std::string digits;
    int point = 0;
};

ShortestDigits shortest_digits(double value) {
    assert(std::isfinite(value));
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    const std::string_view scientific(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    ShortestDigits out;
    std::size_t i = 0;
    if (scientific[0] == '-') {
        out.negative = true;
        i = 1;
    }
    const std::size_t e_at = scientific.find('e');
    for (; i < e_at; ++i)
        if (scientific[i] != '.') out.digits += scientific[i];
    // Scientific text has one digit before the point and the 0.digits form has none, hence the +
    // 1: 150 arrives as 1.5e+02 and becomes digits 15 with point 3. The zero-filled buffer ends
    // the text for atoi.
    out.point = std::atoi(scientific.data() + e_at + 1) + 1;
    return out;
}

}  // namespace

std::string decimal_text(double value) {
    const ShortestDigits s = shortest_digits(value);
    const int length = static_cast<int>(s.digits.size());
    std::string out = s.negative ? "-" : "";
    if (s.point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-s.point), '0');
        out += s.digits;
    } else if (s.point >= length) {
        out += s.digits;
        // 150 has two digits and point 3, so one zero is added before the ".0".
        out.append(static_cast<std::size_t>(s.point - length), '0');
        out += ".0";
    } else {
        out += s.digits.substr(0, static_cast<std::size_t>(s.point));
        out += '.';
        out += s.digits.substr(static_cast<std::size_t>(s.point));
    }
    return out;
}

std::string json_number_text(double value) {
    const ShortestDigits s = shortest_digits(value);
    const int length = static_cast<int>(s.digits.size());
    // 1e-5 has point -4 and stays plain, while 1e-6 has point -5 and gets an exponent.
    if (s.point > -5 && s.point <= 16) return decimal_text(value);
    std::string out = s.negative ? "-" : "";
    out += s.digits[0];
    if (length > 1) {
        out += '.';
        out += s.digits.substr(1);
    }
    out += fmt::format("e{}", s.point - 1);
    return out;
}

}  // namespace nuv::protocol
