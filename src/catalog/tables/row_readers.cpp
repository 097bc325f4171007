/*
 * Cell texts become numbers and times here, with a defined result for odd input. There are two
 * number readers: vb_clng judges the whole trimmed text, while vb_val takes the leading digits and
 * ignores what follows. row_int applies the first to a named column; hms_text_to_seconds applies
 * the second to two-byte pieces that byte_piece cuts out. The time formatters go the other way,
 * folding a count of milliseconds into one day before splitting it.
 */
#include "catalog/tables/row_readers.hpp"

#include "domain/saturating.hpp"
#include "domain/text.hpp"

#include <charconv>
#include <cstdio>
#include <limits>
#include <system_error>

namespace nuv::catalog {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The ordinary decimal grammar: digits with an optional point (digits may be missing on one
// side, not both) and an optional exponent; the sign is taken by the caller.
bool is_decimal_number(std::string_view t) {
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < t.size() && is_digit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && is_digit(t[i])) ++i, ++digits;
    }
    // Refuses a lone point and an exponent without digits before it, such as "e5".
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < t.size() && is_digit(t[i])) ++i, ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    return i == t.size();
}

bool is_special_number(std::string_view t) {
    return domain::equals_ascii_ci(t, "inf") || domain::equals_ascii_ci(t, "infinity") ||
           domain::equals_ascii_ci(t, "nan");
}

bool is_boundary(std::string_view text, std::size_t at) {
    // UTF-8 continuation bytes have 10 as their top two bits; any other byte starts a character,
    // and the end of the text counts as a boundary too.
    return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

std::int64_t field(std::string_view text, std::size_t from) {
    std::string_view piece;
    return byte_piece(text, from, 2, piece) ? vb_val(piece) : 0;
}

}  // namespace

std::int64_t row_int(const RowMap& row, std::string_view column) {
    const auto it = row.find(column);
    return it == row.end() ? 0 : vb_clng(it->second);
}

std::string row_text(const RowMap& row, std::string_view column) {
    const auto it = row.find(column);
    return it == row.end() ? std::string() : it->second;
}

std::int64_t vb_clng(std::string_view text) {
    const std::string_view t = domain::trim_white_space(text);
    if (t.empty()) return 0;
    if (domain::equals_ascii_ci(t, "true")) return 1;
    const bool has_sign = t[0] == '+' || t[0] == '-';
    const std::string_view body = has_sign ? t.substr(1) : t;
    if (body.empty()) return 0;
    std::int64_t whole = 0;
    // from_chars takes a minus but not a plus, so only a plus is skipped. The digit test on the
    // next line then refuses "+-5", which would otherwise read as -5.
    const auto [end, ec] = std::from_chars(t.data() + (t[0] == '+' ? 1 : 0), t.data() + t.size(), whole);
    if (ec == std::errc() && end == t.data() + t.size() && is_digit(body[0])) return whole;
    // Checked before the floating-point read, which accepts a minus of its own: "--5" would leave
    // "-5" as the body and come out as 5.
    if (!is_decimal_number(body) && !is_special_number(body)) return 0;
    double number = 0;
    const auto parsed = std::from_chars(body.data(), body.data() + body.size(), number);
    // Out of range still leaves the right sign of infinity or zero in reach: read it apart.
    if (parsed.ec == std::errc::result_out_of_range) {
        const bool huge = body.find_first_of("eE") == std::string_view::npos ||
                          body[body.find_first_of("eE") + 1] != '-';
        number = huge ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (parsed.ec != std::errc() || parsed.ptr != body.data() + body.size()) {
        return 0;
    }
    if (t[0] == '-') number = -number;
    // An integer too long for 64 bits fails the first read and arrives here as a double, so twenty
    // nines give the largest value instead of 0; "-12.9" gives -12.
    return domain::saturating_trunc(number);
}

std::int64_t vb_val(std::string_view text) {
    std::string_view t = domain::trim_white_space_start(text);
    if (t.empty()) return 0;
    bool negative = false;
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    std::size_t digits = 0;
    while (digits < t.size() && is_digit(t[digits])) ++digits;
    if (digits == 0) return 0;
    std::int64_t value = 0;
    // The digits are read without their sign, so the negation below cannot overflow; a magnitude
    // above the positive limit gives 0 with either sign.
    const auto [end, ec] = std::from_chars(t.data(), t.data() + digits, value);
    if (ec != std::errc()) return 0;
    return negative ? -value : value;
}

bool byte_piece(std::string_view text, std::size_t from, std::size_t length, std::string_view& piece) {
    // Comparing the length with what is left after `from` avoids the sum of the two, which could
    // wrap around. On failure `piece` is left untouched.
    if (from > text.size() || length > text.size() - from) return false;
    if (!is_boundary(text, from) || !is_boundary(text, from + length)) return false;
    piece = text.substr(from, length);
    return true;
}

std::int64_t hms_text_to_seconds(std::string_view text) {
    if (text.size() < 2) return 0;
    // "01:02:03" gives 3600 + 120 + 3 = 3723. A field counts only when both its bytes are there,
    // so "01:02:3", seven bytes long, gives 3720.
    std::int64_t seconds = domain::sat_mul(field(text, 0), 3600);
    if (text.size() >= 5) seconds = domain::sat_add(seconds, domain::sat_mul(field(text, 3), 60));
    if (text.size() >= 8) seconds = domain::sat_add(seconds, field(text, 6));
    return seconds;
}

namespace {

std::int64_t ms_of_day(std::int64_t ms) {
    // The remainder takes the sign of the count, so a negative one needs a day added: -1 becomes
    // 86,399,999, which prints as 23:59:59.
    const std::int64_t r = ms % day_ms;
    return r < 0 ? r + day_ms : r;
}

}  // namespace

std::string time_of_day_hhmm(std::int64_t ms) {
    const std::int64_t t = ms_of_day(ms) / 1000;
    char out[8];
    // The folded time keeps hours within 0 to 23 and minutes within 0 to 59, so two digits each
    // fit the buffer.
    std::snprintf(out, sizeof out, "%02d:%02d", static_cast<int>(t / 3600), static_cast<int>(t / 60 % 60));
    return out;
}

std::string time_of_day_hhmmss(std::int64_t ms) {
    const std::int64_t t = ms_of_day(ms) / 1000;
    char out[12];
    std::snprintf(out, sizeof out, "%02d:%02d:%02d", static_cast<int>(t / 3600), static_cast<int>(t / 60 % 60),
                  static_cast<int>(t % 60));
    return out;
}

}  // namespace nuv::catalog
