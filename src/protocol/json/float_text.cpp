/*
 * Writes finite floats and doubles as decimal text, splitting a value into sign, digits and point
 * and then placing the point or adding an exponent. The templates keep the caller's type until the
 * digits are found, because widening a float 0.1 to double first would give 0.10000000149011612.
 */
#include "protocol/json/float_text.hpp"

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace nuv::protocol {

namespace {

// value = (negative ? -1 : 1) * 0.digits * 10^point: the shortest digits, without
// trailing zeros, and where the decimal point falls among them. Held without allocating.
struct ShortestDigits {
    bool negative = false;
    std::array<char, 24> digits{};  // at most 17 for a double
    int length = 0;
    int point = 0;

    // The view points into this object, which must outlive it.
    std::string_view view(int from = 0) const {
        return {digits.data() + from, static_cast<std::size_t>(length - from)};
    }
};

template <class Float>
ShortestDigits shortest_digits(Float value) {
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
        if (scientific[i] != '.') out.digits[static_cast<std::size_t>(out.length++)] = scientific[i];
    // Moves the point in front of the first digit: 0.00025 arrives as 2.5e-04, giving digits 25
    // and point -3. atoi stops at the zero that the filled buffer leaves after the text.
    out.point = std::atoi(scientific.data() + e_at + 1) + 1;
    return out;
}

void append_plain_decimals(std::string& out, const ShortestDigits& s) {
    if (s.negative) out += '-';
    if (s.point <= 0) {
        out += "0.";
        // For 0.00025, point -3 puts three zeros between "0." and 25.
        out.append(static_cast<std::size_t>(-s.point), '0');
        out += s.view();
    } else if (s.point >= s.length) {
        out += s.view();
        out.append(static_cast<std::size_t>(s.point - s.length), '0');
        out += ".0";
    } else {
        out += s.view().substr(0, static_cast<std::size_t>(s.point));
        out += '.';
        out += s.view(s.point);
    }
}

template <class Float>
void append_json(std::string& out, Float value) {
    const ShortestDigits s = shortest_digits(value);
    // 1e15 has point 16 and is written out, while 1e16 has point 17 and gets an exponent. Zero has
    // the digit 0 and point 1, which gives 0.0.
    if (s.point > -5 && s.point <= 16) {
        append_plain_decimals(out, s);
        return;
    }
    if (s.negative) out += '-';
    out += s.digits[0];
    if (s.length > 1) {
        out += '.';
        out += s.view(1);
    }
    out += 'e';
    std::array<char, 8> exponent{};
    // to_chars writes no plus sign or leading zeros, so 1.5e300, with point 301, ends in e300.
    const auto end = std::to_chars(exponent.data(), exponent.data() + exponent.size(), s.point - 1).ptr;
    out.append(exponent.data(), end);
}

}  // namespace

std::string decimal_text(double value) {
    std::string out;
    append_plain_decimals(out, shortest_digits(value));
    return out;
}

void append_json_number(std::string& out, double value) { append_json(out, value); }

void append_json_number(std::string& out, float value) { append_json(out, value); }

}  // namespace nuv::protocol
