// Arbitrary bytes as a WebSocket client's frames through the frame watch, with a small
// limit (the first byte of the input) and a small budget for the data frames' payloads (the
// third) so that every answer is common. Besides the sanitizers, it checks that the answer
// and the bytes charged do not depend on how the bytes are cut into reads, that they agree
// with decoding the whole input at once, frame after frame, and that the charges stay
// within the budget.

#include "server/frame_watch.hpp"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <span>

namespace {

struct Verdict {
    bool accepted = true;
    std::uint64_t charged = 0;

    bool operator==(const Verdict&) const = default;
};

// Whether every complete frame header of the bytes announces at most `limit` and the
// payloads of the data frames among them fit the budget, with what they charged.
Verdict whole_input(std::span<const unsigned char> bytes, std::uint64_t limit, std::uint64_t budget) {
    Verdict verdict;
    std::size_t at = 0;
    while (at + 2 <= bytes.size()) {
        const unsigned length7 = bytes[at + 1] & 0x7fu;
        const std::size_t width = length7 == 126 ? 2 : length7 == 127 ? 8 : 0;
        const std::size_t header = 2 + width + ((bytes[at + 1] & 0x80u) ? 4 : 0);
        if (at + header > bytes.size()) return verdict;
        std::uint64_t length = width == 0 ? length7 : 0;
        for (std::size_t i = 0; i < width; ++i) length = length << 8 | bytes[at + 2 + i];
        if (length > limit) return {false, verdict.charged};
        if ((bytes[at] & 0x08u) == 0) {
            if (length > budget - verdict.charged) return {false, verdict.charged};
            verdict.charged += length;
        }
        if (length > bytes.size() - at - header) return verdict;
        at += header + static_cast<std::size_t>(length);
    }
    return verdict;
}

// The frame watch's verdict with the bytes handed over in pieces of that size.
Verdict watched(std::span<const unsigned char> frames, std::uint64_t limit, std::uint64_t budget, std::size_t piece) {
    Verdict verdict;
    nuv::server::FrameWatch watch(limit, [&](std::uint64_t payload) {
        if (payload > budget - verdict.charged) return false;
        verdict.charged += payload;
        return true;
    });
    for (std::size_t at = 0; at < frames.size(); at += piece)
        verdict.accepted = watch.take(frames.subspan(at, std::min(piece, frames.size() - at)));
    return verdict;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::uint64_t limit = data[0];
    const std::size_t piece = data[1] % 16 + 1;
    const std::uint64_t budget = data[2];
    const std::span<const unsigned char> frames(data + 3, size - 3);

    const Verdict at_once = watched(frames, limit, budget, frames.size() + 1);
    const Verdict in_pieces = watched(frames, limit, budget, piece);
    if (at_once != in_pieces || at_once != whole_input(frames, limit, budget) || at_once.charged > budget) std::abort();
    return 0;
}
