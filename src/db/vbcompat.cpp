#include "db/vbcompat.hpp"

#include "domain/value.hpp"

#include <cmath>
#include <limits>
#include <string>

namespace nuv::db::vbcompat {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The longest run of digits of the base after the prefix, as a signed 64-bit integer; 0 for
// an empty run or one beyond the range.
double radix_integer(std::string_view digits, int base) {
    std::uint64_t value = 0;
    std::size_t i = 0;
    for (; i < digits.size(); ++i) {
        const char c = digits[i];
        int digit = -1;
        if (is_digit(c)) digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (digit < 0 || digit >= base) break;
        if (value > (static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - static_cast<unsigned>(digit)) /
                        static_cast<unsigned>(base))
            return 0;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    }
    return i == 0 ? 0.0 : static_cast<double>(value);
}

}  // namespace

double val(std::string_view raw) {
    std::string text;
    text.reserve(raw.size());
    for (char c : raw) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        text += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (text.empty()) return 0;
    if (text.size() >= 2 && text[0] == '&' && text[1] == 'h') return radix_integer(std::string_view(text).substr(2), 16);
    if (text.size() >= 2 && text[0] == '&' && text[1] == 'o') return radix_integer(std::string_view(text).substr(2), 8);

    // Delimit the number: sign, digits with at most one point, then an exponent only when
    // digits follow its letter ("d" is the desktop program's spelling of "e").
    std::string number;
    std::size_t i = 0;
    if (text[i] == '+' || text[i] == '-') number += text[i++];
    bool point = false;
    std::size_t digits = 0;
    for (; i < text.size(); ++i) {
        if (is_digit(text[i])) {
            ++digits;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
        number += text[i];
    }
    if (digits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'd')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
        const std::size_t first_digit = j;
        while (j < text.size() && is_digit(text[j])) exponent += text[j++];
        if (j > first_digit) number += exponent;
    }
    // The delimited text is in the grammar of the shared number reading, which also rounds
    // overflowing exponents to infinity and vanishing ones to zero.
    return domain::parse_f64_lenient(number).value_or(0.0);
}

namespace {

// A whole number saturated to the signed 64-bit range (2^63 is the first double beyond it);
// not a number reads 0.
std::int64_t saturate(double r) {
    if (std::isnan(r)) return 0;
    if (r >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

}  // namespace

std::int64_t truncated_val(std::string_view text) { return saturate(std::trunc(val(text))); }

std::int64_t clng(std::string_view text) {
    const double v = val(text);
    double r = std::round(v);  // halves away from zero
    std::int64_t result = saturate(r);
    const double fraction = v - std::trunc(v);
    if (result % 2 != 0 && (fraction == 0.5 || fraction == -0.5)) {
        r += r > 0 ? -1.0 : 1.0;
        result = saturate(r);
    }
    return result;
}

}  // namespace nuv::db::vbcompat
