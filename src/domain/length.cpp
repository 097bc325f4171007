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

// Appends `value` zero-padded to at least `width` digits.
void append_padded(std::string& out, std::uint64_t value, int width) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = count; i < width; ++i) out.push_back('0');
    while (count > 0) out.push_back(digits[--count]);
}

}  // namespace

std::optional<int> frame_rate(LengthFormat format) {
    switch (format) {
    case LengthFormat::Millisecond: return std::nullopt;
    case LengthFormat::FramePal: return 25;
    case LengthFormat::FrameNtsc: return 30;
    }
    return std::nullopt;
}

std::optional<LengthFormat> length_format_from_number(std::int64_t number) {
    switch (number) {
    case 0: return LengthFormat::Millisecond;
    case 1: return LengthFormat::FramePal;
    case 2: return LengthFormat::FrameNtsc;
    default: return std::nullopt;
    }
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

    std::string text;
    text.reserve(32);
    append_padded(text, hours, 2);
    text.push_back(':');
    append_padded(text, minutes, 2);
    text.push_back(':');
    append_padded(text, seconds, 2);
    text.push_back(',');
    append_padded(text, after_seconds, 3);

    if (style.delete_zero) {
        const auto comma = static_cast<std::ptrdiff_t>(text.find(','));
        const std::ptrdiff_t limit = style.keep_zero_minute ? comma - 4 : comma - 1;
        std::ptrdiff_t strip = 0;
        while (strip < limit && (text[static_cast<std::size_t>(strip)] == '0' ||
                                 text[static_cast<std::size_t>(strip)] == ':'))
            ++strip;
        text.erase(0, static_cast<std::size_t>(strip));
    }

    const auto drop = [&text](std::size_t count) {
        text.resize(text.size() > count ? text.size() - count : 0);
    };
    if (rate) {
        drop(1);
        if (style.without_ms) {
            if (text.size() <= 3) text.clear();
            else drop(3);
        }
    } else if (style.without_ms) {
        drop(4);
    } else if (style.two_decimals) {
        drop(1);
    }

    if (length < 0 && !text.empty()) text.insert(text.begin(), '-');
    return text;
}

}  // namespace nuv::domain
