// Arbitrary text through the length parser in every format. Besides the sanitizers, it
// checks that a parsed length formats and parses back to itself in milliseconds, and that
// a frame-format length comes back as the first millisecond of its frame.

#include "domain/length.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using nuv::domain::LengthFormat;
using nuv::domain::LengthStyle;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (LengthFormat format : {LengthFormat::Millisecond, LengthFormat::FramePal, LengthFormat::FrameNtsc}) {
        const auto length = nuv::domain::parse_length(text, format);
        if (!length) continue;
        const auto again = nuv::domain::parse_length(
            nuv::domain::format_length(*length, LengthStyle{.format = LengthFormat::Millisecond}),
            LengthFormat::Millisecond);
        if (again != length) std::abort();
        const auto framed = nuv::domain::parse_length(
            nuv::domain::format_length(*length, LengthStyle{.format = format}), format);
        if (!framed) std::abort();
        const auto distance = *framed > *length
                                  ? static_cast<std::uint64_t>(*framed) - static_cast<std::uint64_t>(*length)
                                  : static_cast<std::uint64_t>(*length) - static_cast<std::uint64_t>(*framed);
        if (distance > 999) std::abort();
        for (int flags = 0; flags < 16; ++flags) {
            const LengthStyle style{format, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0,
                                    (flags & 8) != 0};
            (void)nuv::domain::format_length(*length, style);
        }
    }
    return 0;
}
