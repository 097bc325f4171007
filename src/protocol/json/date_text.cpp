/*
 * Parses ISO date texts with a cursor that stops at the first fault, and formats them with writers
 * that each return the position after their last character. Scanner checks each field's own range;
 * its callers then check for leftover text and for a day the month lacks. The writers do not check
 * how much room is left, so IsoTextBuffer has to hold the longest text they can produce.
 */
#include "protocol/json/date_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace nuv::protocol {

namespace {

constexpr std::string_view kOutOfRange = "input is out of range";
constexpr std::string_view kInvalid = "input contains invalid characters";
constexpr std::string_view kTooShort = "premature end of input";
constexpr std::string_view kTooLong = "trailing input";

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Reads the fields of a date or date-time text from left to right, failing at the first
// fault met, as the date parser whose messages clients see does.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    // Takes one to max_digits digits and leaves further ones for the next step: in 20245-01-01 the
    // year is 2024, and the 5 then fails as an invalid character where '-' is due. The range is
    // checked at once, so a month of 13 is reported before a fault further right.
    Result<int, std::string_view> number(std::size_t max_digits, int low, int high) {
        if (index_ == text_.size()) return fail(kTooShort);
        if (!is_ascii_digit(text_[index_])) return fail(kInvalid);
        int value = 0;
        for (std::size_t n = 0; n < max_digits && index_ < text_.size() && is_ascii_digit(text_[index_]); ++n)
            value = value * 10 + (text_[index_++] - '0');
        if (value < low || value > high) return fail(kOutOfRange);
        return value;
    }

    Result<void, std::string_view> literal(char c) {
        if (index_ == text_.size()) return fail(kTooShort);
        if (text_[index_] != c) return fail(kInvalid);
        ++index_;
        return {};
    }

    bool next_is(char c) const { return index_ < text_.size() && text_[index_] == c; }
    bool at_end() const { return index_ == text_.size(); }

    // The digits of a fraction after its point: nanoseconds from the first nine.
    Result<std::uint32_t, std::string_view> fraction() {
        if (index_ == text_.size()) return fail(kTooShort);
        if (!is_ascii_digit(text_[index_])) return fail(kInvalid);
        std::uint32_t nanoseconds = 0;
        int digits = 0;
        for (; index_ < text_.size() && is_ascii_digit(text_[index_]); ++index_) {
            // Digits after the ninth are read but dropped without rounding, so nanoseconds stays
            // below 1'000'000'000 and fits 32 bits.
            if (digits == 9) continue;
            nanoseconds = nanoseconds * 10 + static_cast<std::uint32_t>(text_[index_] - '0');
            ++digits;
        }
        // Scales a short fraction up to nanoseconds: .5 gives 5 after one digit, and eight more
        // steps make it 500'000'000.
        for (; digits < 9; ++digits) nanoseconds *= 10;
        return nanoseconds;
    }

    // Accepts day 31 in any month and leaves the text after the day unread, so callers must follow
    // with at_end and is_valid_date.
    Result<domain::Date, std::string_view> date() {
        const int year = NUV_TRY(number(4, 0, 9999));
        NUV_TRY(literal('-'));
        const int month = NUV_TRY(number(2, 1, 12));
        NUV_TRY(literal('-'));
        const int day = NUV_TRY(number(2, 1, 31));
        return domain::Date{year, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
    }

private:
    std::string_view text_;
    std::size_t index_ = 0;
};

Result<domain::DateTime, std::string_view> scan_date_time(std::string_view text) {
    Scanner scanner(text);
    const domain::Date date = NUV_TRY(scanner.date());
    NUV_TRY(scanner.literal('T'));
    domain::DateTime value{date.year, date.month, date.day, 0, 0, 0, 0};
    value.hour = static_cast<std::uint8_t>(NUV_TRY(scanner.number(2, 0, 23)));
    NUV_TRY(scanner.literal(':'));
    value.minute = static_cast<std::uint8_t>(NUV_TRY(scanner.number(2, 0, 59)));
    NUV_TRY(scanner.literal(':'));
    value.second = static_cast<std::uint8_t>(NUV_TRY(scanner.number(2, 0, 59)));
    if (scanner.next_is('.')) {
        NUV_TRY(scanner.literal('.'));
        value.nanosecond = NUV_TRY(scanner.fraction());
    }
    // A zone such as Z after the seconds is left unread and so refused here.
    if (!scanner.at_end()) return fail(kTooLong);
    if (!domain::is_valid_date(value.year, value.month, value.day)) return fail(kOutOfRange);
    return value;
}

}  // namespace

Result<domain::Date, std::string> parse_iso_date(std::string_view text) {
    Scanner scanner(text);
    auto date = scanner.date();
    if (!date) return fail(std::string(date.error()));
    // Leftover text is reported ahead of an impossible day: 2023-02-30x gives kTooLong, 2023-02-30
    // gives kOutOfRange.
    if (!scanner.at_end()) return fail(std::string(kTooLong));
    if (!domain::is_valid_date(date->year, date->month, date->day)) return fail(std::string(kOutOfRange));
    return *date;
}

bool is_date_text_error(std::string_view message) {
    // Compares the whole text, so a message with anything added to it is not recognised. A new
    // message in the scanner has to be added here too.
    return message == kOutOfRange || message == kInvalid || message == kTooShort || message == kTooLong;
}

std::optional<domain::DateTime> parse_iso_date_time(std::string_view text) {
    auto value = scan_date_time(text);
    if (!value) return std::nullopt;
    return *value;
}

namespace {

// Numbers of a date-time, each with at least `width` digits.
char* write_number(char* out, std::uint64_t value, int width) {
    // Zeros go straight to out before the digits, so 7 at width 2 becomes 07; a longer value is
    // written whole, not cut. The 24 characters hold the 20 digits of the largest 64-bit value.
    std::array<char, 24> digits{};
    char* end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    for (auto length = end - digits.data(); length < width; ++length) *out++ = '0';
    return std::copy(digits.data(), end, out);
}

// Four digits from year 0 to 9999; outside, the sign and at least four digits ("-0044",
// "+10000").
char* write_year(char* out, std::int32_t year) {
    if (year < 0 || year > 9999) *out++ = year < 0 ? '-' : '+';
    // Widened to 64 bits before the sign is turned, since the lowest 32-bit year has no positive
    // counterpart in 32 bits.
    const auto magnitude = year < 0 ? -static_cast<std::int64_t>(year) : static_cast<std::int64_t>(year);
    return write_number(out, static_cast<std::uint64_t>(magnitude), 4);
}

char* write_date(char* out, std::int32_t year, unsigned month, unsigned day) {
    out = write_year(out, year);
    *out++ = '-';
    out = write_number(out, month, 2);
    *out++ = '-';
    return write_number(out, day, 2);
}

std::string_view text_in(const IsoTextBuffer& buffer, const char* end) {
    // The view points into the caller's buffer and holds only until that is written again or goes
    // away.
    return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
}

}  // namespace

std::string_view iso_date_text(const domain::Date& date, IsoTextBuffer& buffer) {
    return text_in(buffer, write_date(buffer.data(), date.year, date.month, date.day));
}

std::string_view iso_date_time_text(const domain::DateTime& value, IsoTextBuffer& buffer) {
    char* out = write_date(buffer.data(), value.year, value.month, value.day);
    *out++ = 'T';
    out = write_number(out, value.hour, 2);
    *out++ = ':';
    out = write_number(out, value.minute, 2);
    *out++ = ':';
    out = write_number(out, value.second, 2);
    const std::uint32_t ns = value.nanosecond;
    if (ns != 0) {
        *out++ = '.';
        // Tries the coarsest unit first, as a multiple of a million is also one of a thousand:
        // 500'000'000 gives .500, 120'000 gives .000120 and 1'500 gives .000001500.
        if (ns % 1'000'000 == 0) out = write_number(out, ns / 1'000'000, 3);
        else if (ns % 1'000 == 0) out = write_number(out, ns / 1'000, 6);
        else out = write_number(out, ns, 9);
    }
    return text_in(buffer, out);
}

std::string format_iso_date(const domain::Date& date) {
    IsoTextBuffer buffer;
    // Copied into a string because the buffer ends with this call.
    return std::string(iso_date_text(date, buffer));
}

std::string format_iso_date_time(const domain::DateTime& value) {
    IsoTextBuffer buffer;
    return std::string(iso_date_time_text(value, buffer));
}

}  // namespace nuv::protocol
