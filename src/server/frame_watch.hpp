#pragma once
// The frames a WebSocket client sends, watched for their length as the bytes come in.
// Beast bounds a whole message but not one frame; a client's frame may announce at most
// 16 MiB, and a longer one ends its session before its payload is read. The payload each
// data frame announces is charged, as its header comes, to the budget of the messages
// being read (message_budget.hpp), before any of it is read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace nuv::server {

inline constexpr std::uint64_t kFrameLimit = 16u << 20;

class FrameWatch {
public:
    // Asked for room for the payload of each data frame (text, binary, continuation: every
    // frame but the control frames, which carry at most 125 bytes), once its header is whole;
    // false refuses the frame.
    using Charge = std::function<bool(std::uint64_t payload)>;

    explicit FrameWatch(std::uint64_t limit = kFrameLimit, Charge charge = {})
        : limit_(limit), charge_(std::move(charge)) {}

    // Takes the next bytes read from the client, in order; false from the first frame
    // header that announces more than the limit, or whose payload the charge refuses, on
    // (the bytes after it are not looked at).
    bool take(std::span<const unsigned char> bytes);

private:
    std::uint64_t limit_;
    Charge charge_;
    std::array<unsigned char, 14> header_{};  // the largest header: 2 + 8 length + 4 mask
    std::size_t have_ = 0;                    // bytes of the current header read so far
    std::size_t width_ = 0;                   // bytes of its extended length (0, 2 or 8)
    std::size_t need_ = 2;                    // its length, once its second byte is known
    std::uint64_t payload_left_ = 0;          // payload bytes of the current frame still to come
    bool over_ = false;
};

}  // namespace nuv::server
