#pragma once
// Lengths: every duration and time mark of the server (a song's length, its marks and
// fades, start times in playlists) is a signed 64-bit count of milliseconds. People read and
// type them as hours:minutes:seconds followed by milliseconds or PAL/NTSC video frames.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::domain {

using Length = std::int64_t;

// The unit after the seconds; the numbers are those a channel stores as its length format.
enum class LengthFormat : std::uint8_t { Millisecond = 0, FramePal = 1, FrameNtsc = 2 };

// Frames per second of a frame format; none for Millisecond.
std::optional<int> frame_rate(LengthFormat format);

// How a length column shows its lengths.
struct LengthStyle {
    LengthFormat format = LengthFormat::Millisecond;
    bool delete_zero = false;       // strip leading zeros and colons
    bool keep_zero_minute = false;  // ...but keep the minutes' last digit
    bool without_ms = false;        // drop the part after the seconds
    bool two_decimals = false;      // Millisecond only: hundredths instead of thousandths

    friend bool operator==(const LengthStyle&, const LengthStyle&) = default;
};

// The duration of a frame count (an exact signed integer, below the rate), rounded up to
// whole milliseconds; none without a rate or for a text that is no such count.
std::optional<Length> frames_to_ms(std::optional<int> rate, std::string_view text);

// A typed length: "[-][[h:]m:]s[,fraction]" with milliseconds or, in frame formats, frames
// after the comma or in a fourth field. None when the text is not a length.
std::optional<Length> parse_length(std::string_view text, LengthFormat format);

// "hh:mm:ss,mmm" (or ",ff" in frame formats) shaped by the style's switches.
std::string format_length(Length length, const LengthStyle& style);

}  // namespace nuv::domain
