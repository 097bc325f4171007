/*
 * Reads Values as integers, doubles or text, and compares and matches them by the rules of the
 * grids. Texts become numbers through parse_i64_exact or parse_f64_lenient, and doubles become
 * text through format_f64. Value::compare and value_matches build on these readings: outside their
 * special cases they compare numerically when both sides have a number, and as text otherwise. A
 * failed reading is an empty optional, not an error. value_sort.cpp repeats the steps of
 * Value::compare on prepared keys, so a change to the order belongs in both places.
 */
#include "domain/value.hpp"

#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace nuv::domain {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// strtod in the "C" locale whatever the process locale is; only used where from_chars
// reports a result out of range, to get the correctly rounded infinity or zero.
double strtod_c(const std::string& text) {
    // Created on the first call and kept for the life of the process, so later calls only reuse
    // it.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text.c_str(), nullptr, c_locale);
}

// The caller has already removed the sign. The word must match as a whole, so "info" is not an
// infinity.
std::optional<double> special_number(std::string_view word, bool negative) {
    if (equals_ascii_ci(word, "inf") || equals_ascii_ci(word, "infinity"))
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    if (equals_ascii_ci(word, "nan"))
        return negative ? -std::numeric_limits<double>::quiet_NaN()
                        : std::numeric_limits<double>::quiet_NaN();
    return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> parse_i64_exact(std::string_view text) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    std::size_t i = 0;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    // A sign alone is not a number.
    if (i == text.size()) return std::nullopt;
    // Accumulate toward the negative side, which holds one more value than the positive.
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (!is_digit(c)) return std::nullopt;
        // Each digit is subtracted: "12" goes through -1 and -12 and is negated at the end. The
        // checked arithmetic turns a text beyond 64 bits into an empty result instead of wrapping
        // round.
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, c - '0', &value))
            return std::nullopt;
    }
    if (negative) return value;
    // Without a minus sign "9223372036854775808" also accumulates to the minimum, whose positive
    // counterpart does not exist; negating it would overflow.
    if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    return -value;
}

std::optional<double> parse_f64_lenient(std::string_view raw) {
    std::string text(trim_white_space(raw));
    // Every comma becomes a point, so "1,5" reads as 1.5. "1,234.5" turns into "1.234.5" and is
    // refused, because the scan below takes only one point.
    for (char& c : text)
        if (c == ',') c = '.';
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (auto special = special_number(std::string_view(text).substr(i), negative)) return special;

    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "."
    // alone does not.
    std::size_t digits = 0;
    const std::size_t mantissa_start = i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < text.size() && is_digit(text[i])) ++i, ++exponent_digits;
        if (exponent_digits == 0) return std::nullopt;
    }
    // Anything left over, such as a unit behind the number, refuses the whole text; no leading
    // part is accepted.
    if (i != text.size()) return std::nullopt;

    // from_chars takes no '+'; the validated text is otherwise in its grammar.
    const char* first = text.data() + mantissa_start - (negative ? 1 : 0);
    // first includes a minus sign but skips a plus: for "-1.5" it points at the sign, for "+1.5"
    // at the 1.
    const char* last = text.data() + text.size();
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // The range error covers both directions: "1e999" comes back as infinity, not as an empty
    // result.
    if (error == std::errc::result_out_of_range) return strtod_c(std::string(first, last));
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

std::string format_f64(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // Scientific notation without a precision gives the shortest digits that read back as
    // the same double; they are then written positionally. (Fixed notation would give the
    // exact binary value of a large double instead: 1e23 as 99999999999999991611392.)
    std::array<char, 32> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    if (error != std::errc()) return fmt::format("{}", value);
    const std::string_view scientific(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    const std::size_t e_at = scientific.find('e');
    const bool negative = scientific.front() == '-';
    std::string digits;
    // Collects the significant digits without sign and point: "-1.25e+01" gives "125".
    for (const char c : scientific.substr(negative ? 1 : 0, e_at - (negative ? 1 : 0)))
        if (c != '.') digits += c;
    // from_chars takes no '+'; to_chars always writes a sign and at least two digits.
    const char* exponent_start = scientific.data() + e_at + 1;
    if (*exponent_start == '+') ++exponent_start;
    int exponent = 0;
    (void)std::from_chars(exponent_start, end, exponent);

    // value = 0.{digits} * 10^point
    const int point = exponent + 1;
    const auto count = static_cast<int>(digits.size());
    std::string text;
    // Room for the digits, the padding zeros on either side, and a sign with "0." in front.
    text.reserve(static_cast<std::size_t>(std::max(point, 0) + count + 3 + std::max(-point, 0)));
    if (negative) text += '-';
    if (point <= 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-point), '0');
        text += digits;
    } else if (point >= count) {
        text += digits;
        text.append(static_cast<std::size_t>(point - count), '0');
    } else {
        text.append(digits, 0, static_cast<std::size_t>(point));
        text += '.';
        text.append(digits, static_cast<std::size_t>(point));
    }
    return text;
}

std::string format_date_time(const DateTime& value) {
    return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}", value.day, value.month, value.year,
                       value.hour, value.minute, value.second);
}

std::string Value::to_text() const {
    switch (kind()) {
    case Kind::Null: return {};
    case Kind::Bool: return *if_bool() ? "1" : "0";
    case Kind::Int: return fmt::format("{}", *if_int());
    case Kind::Float: return format_f64(*if_float());
    case Kind::DateTime: return format_date_time(*if_date_time());
    case Kind::Text: return *if_text();
    }
    return {};
}

// Floats lose their fraction toward zero (2.9 gives 2, -2.9 gives -2), not-a-number gives 0, and
// values out of range stop at the nearest limit. Texts are stricter: "2.9" gives nothing.
std::optional<std::int64_t> Value::as_i64() const {
    switch (kind()) {
    case Kind::Null:
    case Kind::DateTime: return std::nullopt;
    case Kind::Bool: return *if_bool() ? 1 : 0;
    case Kind::Int: return *if_int();
    case Kind::Float: {
        const double d = *if_float();
        if (std::isnan(d)) return 0;
        // 2^63 is exact as a double; anything from there up saturates.
        if (d >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
        // The comparison is strict because -2^63 itself fits. These bounds have to come before the
        // cast, which is undefined for a double outside the integer range.
        if (d < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(d);
    }
    case Kind::Text: return parse_i64_exact(trim_white_space(*if_text()));
    }
    return std::nullopt;
}

// Narrower than as_i64, which would also turn true into 1 and 2.9 into 2. The text " 42 " gives
// 42.
std::optional<std::int64_t> record_id(const Value& cell) {
    if (const std::int64_t* id = cell.if_int()) return *id;
    if (const std::string* text = cell.if_text()) return parse_i64_exact(trim_white_space(*text));
    return std::nullopt;
}

std::optional<double> Value::as_f64() const {
    switch (kind()) {
    case Kind::Null:
    case Kind::DateTime: return std::nullopt;
    case Kind::Bool: return *if_bool() ? 1.0 : 0.0;
    case Kind::Int: return static_cast<double>(*if_int());
    case Kind::Float: return *if_float();
    case Kind::Text: return parse_f64_lenient(*if_text());
    }
    return std::nullopt;
}

std::strong_ordering compare_text_ci(std::string_view left, std::string_view right) {
    // When both texts are ASCII, folding in place avoids building two strings and gives the same
    // order as the mapping below.
    if (is_ascii(left) && is_ascii(right)) {
        if (auto folded = compare_ascii_ci(left, right); folded != 0) return folded;
    } else {
        const std::string lower_left = to_lower_unicode(left);
        const std::string lower_right = to_lower_unicode(right);
        if (auto folded = lower_left.compare(lower_right); folded != 0)
            return folded < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    // Texts equal when folded are separated by their bytes, so "Abc" comes before "abc" and only
    // identical texts are equal.
    const int raw = left.compare(right);
    return raw < 0 ? std::strong_ordering::less
                   : (raw > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

std::weak_ordering compare_numbers(double left, double right) {
    if (std::isnan(left) || std::isnan(right)) return std::weak_ordering::equivalent;
    if (left < right) return std::weak_ordering::less;
    if (left > right) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
}

std::weak_ordering Value::compare(const Value& left, const Value& right) {
    if (left.is_null()) return right.is_null() ? std::weak_ordering::equivalent : std::weak_ordering::less;
    if (right.is_null()) return std::weak_ordering::greater;
    // Two texts never compare as numbers here: the text "10" comes before the text "9", while the
    // integer 10 comes after the text "9".
    if (left.kind() == Kind::Text && right.kind() == Kind::Text)
        return compare_text_ci(*left.if_text(), *right.if_text());
    if (left.kind() == Kind::DateTime && right.kind() == Kind::DateTime)
        return *left.if_date_time() <=> *right.if_date_time();
    // Reached by mixed kinds and by pairs of numbers. A date has no number reading, so a date
    // beside a number or a text is compared by its text form.
    if (auto l = left.as_f64()) {
        if (auto r = right.as_f64()) return compare_numbers(*l, *r);
    }
    return compare_text_ci(left.to_text(), right.to_text());
}

bool value_matches(const Value& code, const Value& cell) {
    const auto blank = [](const Value& v) {
        return v.is_null() || (v.kind() == Value::Kind::Text && trim_white_space(*v.if_text()).empty());
    };
    // The blank rule works one way only: a blank cell matches code 0, but a cell holding 0 does
    // not match a blank code, which has no number reading.
    if (blank(cell)) {
        if (blank(code)) return true;
        const auto number = code.as_f64();
        return number && *number == 0.0;
    }
    // With numbers on both sides the spelling does not matter: code "1,0" matches the integer cell
    // 1.
    if (auto c = code.as_f64()) {
        if (auto v = cell.as_f64()) return *c == *v;
    }
    return equals_ascii_ci(code.to_text(), cell.to_text());
}

}  // namespace nuv::domain
