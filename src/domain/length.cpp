#include "domain/length.hpp"

#include "domain/text.hpp"
#include "domain/value.hpp"

#include <cstdlib>
#include <vector>

namespace nuv::domain {

namespace {

// Sums of fields are built in 128 bits so that no intermediate step can overflow; a text
// whose magnitude leaves this bound is refused long before the 128-bit range is reached.
__extension__ typedef __int128 Wide;
constexpr Wide kWideLimit = Wide{1} << 100;

bool fits_i64(Wide value) {
    return value >= static_cast<Wide>(INT64_MIN) && value <= static_cast<Wide>(INT64_MAX);
}

bool all_digits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// A length's text, built in place: a grid formats one per row, and a length fits here
// whatever its magnitude (at most 13 digits of hours), so nothing is allocated but the
// result, which most often fits a string's inline storage.
class LengthText {
public:
    // Appends `value` zero-padded to at least `width` digits.
    void append_padded(std::uint64_t value, std::size_t width) {
        char digits[24];
        std::size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        for (std::size_t i = count; i < width; ++i) bytes_[end_++] = '0';
        while (count > 0) bytes_[end_++] = digits[--count];
    }
    void push_back(char c) { bytes_[end_++] = c; }

    char at(std::size_t i) const { return bytes_[begin_ + i]; }
    std::size_t size() const { return end_ - begin_; }
    std::size_t find(char c) const {
        for (std::size_t i = begin_; i < end_; ++i)
            if (bytes_[i] == c) return i - begin_;
        return size();
    }
    void strip_front(std::size_t count) { begin_ += count; }
    // Keeps all but the last `count` bytes; none when there are no more.
    void drop(std::size_t count) { end_ = size() > count ? end_ - count : begin_; }
    void clear() { end_ = begin_; }
    void prepend(char c) { bytes_[--begin_] = c; }

    std::string text() const { return std::string(bytes_ + begin_, size()); }

private:
    char bytes_[48];
    std::size_t begin_ = 1;  // room for a sign
    std::size_t end_ = 1;
};

}  // namespace

std::optional<int> frame_rate(LengthFormat format) {
    switch (format) {
    case LengthFormat::Millisecond: return std::nullopt;
    case LengthFormat::FramePal: return 25;
    case LengthFormat::FrameNtsc: return 30;
    }
    return std::nullopt;
}

std::optional<Length> frames_to_ms(std::optional<int> rate, std::string_view text) {
    if (!rate) return std::nullopt;
    const auto frames = parse_i64_exact(text);
    if (!frames || *frames >= *rate) return std::nullopt;
    std::int64_t scaled = 0;
    if (__builtin_mul_overflow(*frames, std::int64_t{1000}, &scaled) ||
        __builtin_add_overflow(scaled, std::int64_t{*rate - 1}, &scaled))
        return std::nullopt;
    return scaled / *rate;
}

std::optional<Length> parse_length(std::string_view raw, LengthFormat format) {
    std::string_view text = trim_white_space(raw);
    if (text.empty()) return std::nullopt;
    const bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);

    const std::vector<std::string_view> fields = split_all(text, ':');
    const std::optional<int> rate = frame_rate(format);
    std::size_t seconds_index = fields.size() - 1;
    Wide milliseconds = 0;
    if (rate && fields.size() == 4) {
        const auto frames = frames_to_ms(rate, fields[3]);
        if (!frames) return std::nullopt;
        milliseconds = *frames;
        seconds_index = 2;
    }

    std::string seconds_field(fields[seconds_index]);
    for (char& c : seconds_field)
        if (c == ',') c = '.';
    Wide seconds = 0;
    const std::size_t point = seconds_field.find('.');
    std::string_view whole = seconds_field;
    if (point != std::string::npos) {
        whole = std::string_view(seconds_field).substr(0, point);
        const std::string_view fraction = std::string_view(seconds_field).substr(point + 1);
        if (fraction.empty() || !all_digits(fraction)) return std::nullopt;
        if (rate) {
            const auto frames = frames_to_ms(rate, fraction);
            if (!frames) return std::nullopt;
            milliseconds = *frames;
        } else {
            std::string thousandths(fraction.substr(0, 3));
            thousandths.resize(3, '0');
            milliseconds = std::atoi(thousandths.c_str());
        }
    }
    if (!whole.empty()) {
        const auto value = parse_i64_exact(whole);
        if (!value) return std::nullopt;
        seconds = *value;
    }

    // Right to left: the field nearest the seconds holds minutes, every one before it hours.
    for (std::size_t i = seconds_index; i-- > 0;) {
        if (fields[i].empty()) return std::nullopt;
        const auto value = parse_i64_exact(fields[i]);
        if (!value) return std::nullopt;
        seconds += static_cast<Wide>(*value) * (i + 1 == seconds_index ? 60 : 3600);
        if (seconds > kWideLimit || seconds < -kWideLimit) return std::nullopt;
    }

    Wide total = seconds * 1000 + milliseconds;
    if (negative) total = -total;
    if (!fits_i64(total)) return std::nullopt;
    return static_cast<Length>(total);
}

std::string format_length(Length length, const LengthStyle& style) {
    // The magnitude in unsigned arithmetic, so that the smallest length has one too.
    const std::uint64_t a = length < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(length)
                                       : static_cast<std::uint64_t>(length);
    const std::uint64_t hours = a / 3600000;
    const std::uint64_t minutes = (a / 60000) % 60;
    const std::uint64_t seconds = (a / 1000) % 60;
    const std::optional<int> rate = frame_rate(style.format);
    const std::uint64_t after_seconds =
        rate ? 10 * ((static_cast<std::uint64_t>(*rate) * (a % 1000)) / 1000) : a % 1000;

    LengthText text;
    text.append_padded(hours, 2);
    text.push_back(':');
    text.append_padded(minutes, 2);
    text.push_back(':');
    text.append_padded(seconds, 2);
    text.push_back(',');
    text.append_padded(after_seconds, 3);

    if (style.delete_zero) {
        const std::size_t comma = text.find(',');
        const std::size_t limit = style.keep_zero_minute ? comma - 4 : comma - 1;
        std::size_t strip = 0;
        while (strip < limit && (text.at(strip) == '0' || text.at(strip) == ':')) ++strip;
        text.strip_front(strip);
    }

    if (rate) {
        text.drop(1);
        if (style.without_ms) {
            if (text.size() <= 3) text.clear();
            else text.drop(3);
        }
    } else if (style.without_ms) {
        text.drop(4);
    } else if (style.two_decimals) {
        text.drop(1);
    }

    if (length < 0 && text.size() != 0) text.prepend('-');
    return text.text();
}

}  // namespace nuv::domain
