// Arbitrary bytes as a WebSocket client's frames through the frame watch, with a small
// limit (the first byte of the input) so that both answers are common. Besides the
// sanitizers, it checks that the answer does not depend on how the bytes are cut into
// reads, and that it agrees with decoding the whole input at once, frame after frame.

#include "server/frame_watch.hpp"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <span>

namespace {

// Whether every complete frame header of the bytes announces at most `limit`.
bool whole_input_accepted(std::span<const unsigned char> bytes, std::uint64_t limit) {
    std::size_t at = 0;
    while (at + 2 <= bytes.size()) {
        const unsigned length7 = bytes[at + 1] & 0x7fu;
        const std::size_t width = length7 == 126 ? 2 : length7 == 127 ? 8 : 0;
        const std::size_t header = 2 + width + ((bytes[at + 1] & 0x80u) ? 4 : 0);
        if (at + header > bytes.size()) return true;
        std::uint64_t length = width == 0 ? length7 : 0;
        for (std::size_t i = 0; i < width; ++i) length = length << 8 | bytes[at + 2 + i];
        if (length > limit) return false;
        if (length > bytes.size() - at - header) return true;
        at += header + static_cast<std::size_t>(length);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint64_t limit = data[0];
    const std::size_t piece = data[1] % 16 + 1;
    const std::span<const unsigned char> frames(data + 2, size - 2);

    nuv::server::FrameWatch at_once(limit);
    const bool whole = at_once.take(frames);
    nuv::server::FrameWatch in_pieces(limit);
    bool pieces = true;
    for (std::size_t at = 0; at < frames.size(); at += piece)
        pieces = in_pieces.take(frames.subspan(at, std::min(piece, frames.size() - at)));
    if (whole != pieces || whole != whole_input_accepted(frames, limit)) std::abort();
    return 0;
}
