/*
 * Reads JSON by recursive descent over one text and one index, either whole through parse_value or
 * step by step by the caller. In steps, begin_array is followed by next_element until it returns
 * false, and begin_object by next_key, begin_member_value and a value until no key comes back;
 * close_array and close_object instead demand that the container ends. Nesting depth and the
 * number of values are limited by counters that run down. Nothing is rewound on failure, so
 * reading cannot resume after an error.
 */
#include "protocol/json/json_reader.hpp"

#include "domain/text.hpp"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace nuv::protocol {

namespace {

constexpr const char* kTooManyValues = "too many values in one message (at most 1000000)";
static_assert(JsonReader::kValueLimit == 1'000'000, "the text names the limit");

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A literal that does not fit a double: too large (an error) or too small (zero). Decided
// by the decimal exponent of its first significant digit.
bool overflows(std::string_view literal) {
    std::size_t i = literal.starts_with('-') ? 1 : 0;
    std::int64_t magnitude = 0;  // where the first significant digit stands, from the point
    bool significant = false;
    // Leading zeros are not counted: 123 ends with magnitude 3, and 0.0012 with -2, as in 0.12e-2.
    for (; i < literal.size() && is_digit(literal[i]); ++i) {
        significant = significant || literal[i] != '0';
        if (significant) ++magnitude;
    }
    if (i < literal.size() && literal[i] == '.') {
        for (++i; i < literal.size() && is_digit(literal[i]); ++i) {
            if (significant) continue;
            if (literal[i] != '0') significant = true;
            else --magnitude;
        }
    }
    if (!significant) return false;  // zero, whatever its exponent
    std::int64_t exponent = 0;
    if (i < literal.size() && (literal[i] == 'e' || literal[i] == 'E')) {
        ++i;
        const bool negative = i < literal.size() && literal[i] == '-';
        if (i < literal.size() && (literal[i] == '-' || literal[i] == '+')) ++i;
        // The cap keeps an exponent of any length from overflowing.
        for (; i < literal.size(); ++i) exponent = std::min<std::int64_t>(exponent * 10 + (literal[i] - '0'), 1'000'000);
        if (negative) exponent = -exponent;
    }
    // The sign is enough because the caller asks only about literals outside the range of double:
    // 1e400 gives 1 + 400, too large, and 0.01e-400 gives -1 - 400, too small.
    return magnitude + exponent > 0;
}

}  // namespace

Position JsonReader::position_of(std::size_t offset) const {
    offset = std::min(offset, text_.size());
    const std::string_view read = text_.substr(0, offset);
    const std::size_t last_newline = read.rfind('\n');
    const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
    return {static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n')) + 1, offset - line_start};
}

ReadError JsonReader::error_here(std::string message) const { return {std::move(message), position_of(index_)}; }

// Names the character not yet consumed, while error_here names the last consumed one; which fits
// depends on whether index_ has moved past the fault. At the end of the text both give the same
// place.
ReadError JsonReader::error_at_peek(std::string message) const {
    return {std::move(message), position_of(index_ + 1)};
}

void JsonReader::skip_white_space() {
    while (!at_end()) {
        const char c = peek();
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
        ++index_;
    }
}

ReadResult<void> JsonReader::finish() {
    skip_white_space();
    if (!at_end()) return fail(error_at_peek("trailing characters"));
    return {};
}

// A counter starting at n lets n - 1 containers stand open at once. It is checked before the
// bracket is consumed, so the error points at the bracket. Each success must be paired with the
// leave_nesting made where the closing bracket is read.
ReadResult<void> JsonReader::enter_nesting() {
    if (--remaining_depth_ == 0) return fail(error_at_peek("recursion limit exceeded"));
    ++index_;
    return {};
}

// Reads one value and leaves what follows it unread. The watch reaches only the outermost array or
// object, whose items are parsed without it.
ReadResult<JsonValue> JsonReader::parse_value(const TagWatch* watch) {
    skip_white_space();
    if (at_end()) return fail(error_at_peek("EOF while parsing a value"));
    // Containers count as values too: [1,2] uses up three.
    if (remaining_values_ == 0) return fail(error_at_peek(kTooManyValues));
    --remaining_values_;
    switch (peek()) {
    case 'n':
        ++index_;
        NUV_TRY(parse_ident("ull"));
        return JsonValue::null();
    case 't':
        ++index_;
        NUV_TRY(parse_ident("rue"));
        return JsonValue::boolean(true);
    case 'f':
        ++index_;
        NUV_TRY(parse_ident("alse"));
        return JsonValue::boolean(false);
    // The sign is consumed here, and parse_number steps back over it to include it in the literal.
    case '-': ++index_; return parse_number(true);
    case '"': {
        ++index_;
        return JsonValue::string(NUV_TRY(parse_string()));
    }
    case '[': return parse_array(watch);
    case '{': return parse_object(watch);
    default:
        if (is_digit(peek())) return parse_number(false);
        return fail(error_at_peek("expected value"));
    }
}

// Consumes each character before comparing it, so the error names the one that differs. What
// follows the word is not looked at: in nullx the x is left for the next step to refuse.
ReadResult<void> JsonReader::parse_ident(std::string_view rest) {
    for (const char expected : rest) {
        if (at_end()) return fail(error_here("EOF while parsing a value"));
        if (text_[index_++] != expected) return fail(error_here("expected ident"));
    }
    return {};
}

// Shows the first character of the next value without consuming it, so a caller can pick
// begin_array or begin_object, which assert that their bracket is there.
ReadResult<char> JsonReader::peek_value() {
    skip_white_space();
    if (at_end()) return fail(error_at_peek("EOF while parsing a value"));
    return peek();
}

ReadResult<void> JsonReader::begin_array() {
    skip_white_space();
    assert(!at_end() && peek() == '[');
    return enter_nesting();
}

ReadResult<void> JsonReader::begin_object() {
    skip_white_space();
    assert(!at_end() && peek() == '{');
    return enter_nesting();
}

// True leaves the index at an element the caller must read before asking again; false means the
// closing bracket is consumed and the level left. Pass first as true only before the first
// element, or a missing comma goes unnoticed. In [,1] the comma is refused later, as a value that
// cannot be parsed.
ReadResult<bool> JsonReader::next_element(bool first) {
    skip_white_space();
    if (at_end()) return fail(error_at_peek("EOF while parsing a list"));
    if (peek() == ']') {
        ++index_;
        leave_nesting();
        return false;
    }
    if (!first) {
        if (peek() != ',') return fail(error_at_peek("expected `,` or `]`"));
        ++index_;
        skip_white_space();
        if (at_end()) return fail(error_at_peek("EOF while parsing a value"));
        if (peek() == ']') return fail(error_at_peek("trailing comma"));
    }
    return true;
}

// An empty optional means the closing brace is consumed; a key of no characters is still a key.
// After a key the index stands before the colon, so begin_member_value must come next.
ReadResult<std::optional<std::string>> JsonReader::next_key(bool first) {
    skip_white_space();
    if (at_end()) return fail(error_at_peek("EOF while parsing an object"));
    if (peek() == '}') {
        ++index_;
        leave_nesting();
        return std::optional<std::string>();
    }
    if (!first) {
        if (peek() != ',') return fail(error_at_peek("expected `,` or `}`"));
        ++index_;
        skip_white_space();
        if (at_end()) return fail(error_at_peek("EOF while parsing a value"));
        if (peek() == '}') return fail(error_at_peek("trailing comma"));
    }
    if (peek() != '"') return fail(error_at_peek("key must be a string"));
    ++index_;
    return std::optional<std::string>(NUV_TRY(parse_string()));
}

ReadResult<void> JsonReader::begin_member_value() {
    skip_white_space();
    if (at_end()) return fail(error_at_peek("EOF while parsing an object"));
    if (peek() != ':') return fail(error_at_peek("expected `:`"));
    ++index_;
    return {};
}

// Ends an array whose wanted elements have all been read; a further one is an error. The comma is
// passed first, so with ", 2]" left the fault is placed at the 2, and ",]" is told apart as a
// trailing comma.
ReadResult<void> JsonReader::close_array() {
    skip_white_space();
    if (at_end()) return fail(error_at_peek("EOF while parsing a list"));
    if (peek() == ']') {
        ++index_;
        leave_nesting();
        return {};
    }
    if (peek() == ',') {
        ++index_;
        skip_white_space();
        if (!at_end() && peek() == ']') return fail(error_at_peek("trailing comma"));
    }
    return fail(error_at_peek("trailing characters"));
}

ReadResult<void> JsonReader::close_object() {
    skip_white_space();
    if (at_end()) return fail(error_at_peek("EOF while parsing an object"));
    if (peek() == '}') {
        ++index_;
        leave_nesting();
        return {};
    }
    // A comma is refused as trailing without looking at what follows it.
    if (peek() == ',') return fail(error_at_peek("trailing comma"));
    return fail(error_at_peek("trailing characters"));
}

ReadResult<JsonValue> JsonReader::parse_array(const TagWatch* watch) {
    NUV_TRY(begin_array());
    JsonValue::Array items;
    while (NUV_TRY(next_element(items.empty()))) {
        items.push_back(NUV_TRY(parse_value()));
        // Checked as soon as the first item is read, so a bad tag fails before the rest is parsed
        // and the position is right behind it.
        if (watch && items.size() == 1) {
            auto checked = watch->check(items.front());
            if (!checked) return fail(std::move(checked.error()).at(position()));
        }
    }
    return JsonValue::array(std::move(items));
}

ReadResult<JsonValue> JsonReader::parse_object(const TagWatch* watch) {
    NUV_TRY(begin_object());
    JsonValue::Object members;
    bool tag_seen = false;
    while (true) {
        std::optional<std::string> name = NUV_TRY(next_key(members.empty()));
        if (!name) return JsonValue::object(std::move(members));
        const bool is_tag = watch && *name == watch->tag;
        // Only the watched name is refused when repeated, before its colon is read; other repeated
        // names all stay in members, in text order.
        if (is_tag && tag_seen) return fail(std::move(duplicate_field(watch->tag)).at(position()));
        NUV_TRY(begin_member_value());
        JsonValue value = NUV_TRY(parse_value());
        if (is_tag) {
            tag_seen = true;
            auto checked = watch->check(value);
            if (!checked) return fail(std::move(checked.error()).at(position()));
        }
        members.push_back({std::move(*name), std::move(value)});
    }
}

ReadResult<JsonValue> JsonReader::parse_number(bool negative) {
    const std::size_t start = negative ? index_ - 1 : index_;
    if (at_end()) return fail(error_here("EOF while parsing a value"));
    if (peek() == '0') {
        ++index_;
        // A leading zero stands alone: 0 and 0.5 are read, 01 is refused.
        if (!at_end() && is_digit(peek())) return fail(error_at_peek("invalid number"));
    } else if (is_digit(peek())) {
        while (!at_end() && is_digit(peek())) ++index_;
    } else {
        // Reached only after a minus, as parse_value otherwise comes here with a digit next. The
        // character is consumed so that error_here names it.
        ++index_;
        return fail(error_here("invalid number"));
    }
    bool floating = false;
    if (!at_end() && peek() == '.') {
        ++index_;
        if (at_end()) return fail(error_at_peek("EOF while parsing a value"));
        if (!is_digit(peek())) return fail(error_at_peek("invalid number"));
        while (!at_end() && is_digit(peek())) ++index_;
        floating = true;
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
        ++index_;
        if (!at_end() && (peek() == '+' || peek() == '-')) ++index_;
        if (at_end()) return fail(error_here("EOF while parsing a value"));
        if (!is_digit(text_[index_++])) return fail(error_here("invalid number"));
        while (!at_end() && is_digit(peek())) ++index_;
        floating = true;
    }
    const std::string_view literal = text_.substr(start, index_ - start);
    if (!floating) {
        const std::string_view digits = negative ? literal.substr(1) : literal;
        std::uint64_t magnitude = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
        if (error == std::errc() && end == digits.data() + digits.size()) {
            // -0 is passed on as unsigned 0 and loses its sign, while -0.0 takes the
            // floating-point path and keeps it.
            if (!negative || magnitude == 0) return JsonValue::integer(magnitude);
            constexpr std::uint64_t kNegativeLimit = std::uint64_t{1} << 63;
            if (magnitude < kNegativeLimit) return JsonValue::integer(-static_cast<std::int64_t>(magnitude));
            // This magnitude, 2^63, has no positive signed 64-bit form, so it cannot be negated
            // like the smaller ones.
            if (magnitude == kNegativeLimit) return JsonValue::integer(std::numeric_limits<std::int64_t>::min());
        }
        // Beyond the 64-bit ranges: a floating-point number.
    }
    double value = 0;
    const auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    if (error == std::errc::result_out_of_range) {
        // from_chars reports too large and too small alike, so the literal itself decides: 1e400
        // is refused, -1e-400 becomes -0.0.
        if (overflows(literal)) return fail(error_here("number out of range"));
        value = negative ? -0.0 : 0.0;
    } else if (error != std::errc() || end != literal.data() + literal.size() || !std::isfinite(value)) {
        return fail(error_here("number out of range"));
    }
    return JsonValue::real(value);
}

// Starts behind the opening quote and consumes the closing one. Runs of plain ASCII are copied in
// one piece; whatever ends a run is then handled by itself, which either moves the index on or
// returns.
ReadResult<std::string> JsonReader::parse_string() {
    std::string out;
    while (true) {
        const std::size_t run_start = index_;
        while (!at_end()) {
            const auto c = static_cast<unsigned char>(peek());
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
            ++index_;
        }
        out.append(text_.substr(run_start, index_ - run_start));
        if (at_end()) return fail(error_here("EOF while parsing a string"));
        const auto c = static_cast<unsigned char>(peek());
        if (c == '"') {
            ++index_;
            return out;
        }
        if (c == '\\') {
            ++index_;
            NUV_TRY(parse_escape(out));
        } else if (c < 0x20) {
            ++index_;
            return fail(error_here("control character (\\u0000-\\u001F) found while parsing a string"));
        } else {
            const std::size_t length = domain::utf8_sequence_length(text_.substr(index_));
            if (length == 0) {
                ++index_;
                return fail(error_here("invalid unicode code point"));
            }
            out.append(text_.substr(index_, length));
            index_ += length;
        }
    }
}

// All four characters are consumed even if one is no hex digit, so the error stands behind the
// group. With fewer than four left the index goes to the end of the text, where the error is
// placed.
ReadResult<std::uint16_t> JsonReader::parse_hex4() {
    if (text_.size() - index_ < 4) {
        index_ = text_.size();
        return fail(error_here("EOF while parsing a string"));
    }
    unsigned value = 0;
    bool valid = true;
    for (int i = 0; i < 4; ++i) {
        const int digit = domain::hex_digit(text_[index_ + i]);
        valid = valid && digit >= 0;
        value = value * 16 + static_cast<unsigned>(std::max(digit, 0));
    }
    index_ += 4;
    if (!valid) return fail(error_here("invalid escape"));
    return static_cast<std::uint16_t>(value);
}

ReadResult<void> JsonReader::parse_escape(std::string& out) {
    if (at_end()) return fail(error_here("EOF while parsing a string"));
    switch (text_[index_++]) {
    case '"': out += '"'; return {};
    case '\\': out += '\\'; return {};
    case '/': out += '/'; return {};
    case 'b': out += '\b'; return {};
    case 'f': out += '\f'; return {};
    case 'n': out += '\n'; return {};
    case 'r': out += '\r'; return {};
    case 't': out += '\t'; return {};
    case 'u': break;
    default: return fail(error_here("invalid escape"));
    }
    const std::uint16_t first = NUV_TRY(parse_hex4());
    if (first >= 0xdc00 && first <= 0xdfff) return fail(error_here("lone leading surrogate in hex escape"));
    if (first < 0xd800 || first > 0xdbff) {
        domain::append_utf8(first, out);
        return {};
    }
    // A leading surrogate must be followed by the escape of a trailing one.
    for (const char expected : {'\\', 'u'}) {
        if (at_end()) return fail(error_here("EOF while parsing a string"));
        if (text_[index_++] != expected) return fail(error_here("unexpected end of hex escape"));
    }
    const std::uint16_t second = NUV_TRY(parse_hex4());
    if (second < 0xdc00 || second > 0xdfff) return fail(error_here("lone leading surrogate in hex escape"));
    // Each half carries ten bits: D83D and DE00 give 0x3d << 10, which is 0xf400, plus 0x200 plus
    // 0x10000, together U+1F600.
    domain::append_utf8(0x10000 + ((static_cast<char32_t>(first) - 0xd800) << 10) + (second - 0xdc00), out);
    return {};
}

ReadResult<JsonValue> parse_json(std::string_view text) {
    JsonReader reader(text);
    JsonValue value = NUV_TRY(reader.parse_value());
    // Without this step the text "1 2" would be read as 1.
    NUV_TRY(reader.finish());
    return value;
}

}  // namespace nuv::protocol
