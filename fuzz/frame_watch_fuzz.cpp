// Arbitrary bytes as a WebSocket client's frames through the frame watch, with a small
// limit (the first byte of the input) and a small budget for the data frames' payloads (the
// third) so that every answer is common. Besides the sanitizers, it checks that the verdict
// does not depend on how the bytes are cut into reads and agrees with decoding the whole
// input at once, frame after frame; that what is charged is the payload that arrived, never
// what a header announced (all of it when the bytes pass); and that the charges stay within
// the budget.

#include "server/frame_watch.hpp"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <span>

namespace {

using nuv::server::FrameWatch;

struct Outcome {
    FrameWatch::Verdict verdict = FrameWatch::Verdict::Pass;
    std::uint64_t charged = 0;  // payload bytes of data frames charged before the verdict
};

// The verdict of the whole input: the first frame header that announces more than `limit`,
// or the first data frame whose payload present in the input goes past the budget,
// whichever comes first; with the payload bytes of the data frames before it.
Outcome whole_input(std::span<const unsigned char> bytes, std::uint64_t limit, std::uint64_t budget) {
    Outcome outcome;
    std::size_t at = 0;
    while (at + 2 <= bytes.size()) {
        const unsigned length7 = bytes[at + 1] & 0x7fu;
        const std::size_t width = length7 == 126 ? 2 : length7 == 127 ? 8 : 0;
        const std::size_t header = 2 + width + ((bytes[at + 1] & 0x80u) ? 4 : 0);
        if (at + header > bytes.size()) return outcome;
        std::uint64_t length = width == 0 ? length7 : 0;
        for (std::size_t i = 0; i < width; ++i) length = length << 8 | bytes[at + 2 + i];
        if (length > limit) return {FrameWatch::Verdict::TooLong, outcome.charged};
        const std::uint64_t arrived = std::min<std::uint64_t>(length, bytes.size() - at - header);
        if ((bytes[at] & 0x08u) == 0) {
            if (arrived > budget - outcome.charged) return {FrameWatch::Verdict::NoRoom, outcome.charged};
            outcome.charged += arrived;
        }
        if (arrived < length) return outcome;
        at += header + static_cast<std::size_t>(length);
    }
    return outcome;
}

// The frame watch's verdict with the bytes handed over in pieces of that size.
Outcome watched(std::span<const unsigned char> frames, std::uint64_t limit, std::uint64_t budget, std::size_t piece) {
    Outcome outcome;
    FrameWatch watch(limit, [&](std::uint64_t bytes) {
        if (bytes == 0) std::abort();  // nothing arrived: nothing to ask for
        if (bytes > budget - outcome.charged) return false;
        outcome.charged += bytes;
        return true;
    });
    for (std::size_t at = 0; at < frames.size(); at += piece)
        outcome.verdict = watch.take(frames.subspan(at, std::min(piece, frames.size() - at)));
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::uint64_t limit = data[0];
    const std::size_t piece = data[1] % 16 + 1;
    const std::uint64_t budget = data[2];
    const std::span<const unsigned char> frames(data + 3, size - 3);

    const Outcome model = whole_input(frames, limit, budget);
    for (const std::size_t cut : {frames.size() + 1, piece}) {
        const Outcome seen = watched(frames, limit, budget, cut);
        if (seen.verdict != model.verdict || seen.charged > budget) std::abort();
        // Every payload byte that came before the verdict was charged, and nothing more; out
        // of room, the refused frame's bytes may have been charged in part, in pieces.
        if (model.verdict == FrameWatch::Verdict::NoRoom ? seen.charged < model.charged : seen.charged != model.charged)
            std::abort();
    }
    return 0;
}
