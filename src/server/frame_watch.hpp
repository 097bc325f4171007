#pragma once
// The frames a WebSocket client sends, watched as the bytes come in, before Beast reads
// them. Beast bounds a whole message but not one frame; a client's frame may announce at
// most 16 MiB, and a longer one ends its session before its payload is read. The payload
// bytes of the data frames are charged to the budget of the messages being read
// (message_budget.hpp) as they arrive, not as a header announces them: a header reserves
// nothing, so a client that announces 16 MiB and sends nothing holds nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace nuv::server {

inline constexpr std::uint64_t kFrameLimit = 16u << 20;

// The largest message a WebSocket client may send before it has logged in (ws_session.cpp).
// A login, or the first command of a client that needs none, is a few hundred bytes (a user
// name and a password of at most 50 characters each, six bytes a character at worst when
// escaped); 16 KiB leaves it room many times over, while the connections that have not
// logged in (at most the cap less its reserve, connection_cap.hpp) hold at most 12 MiB
// together: they cannot take the budget of the messages from those who have.
inline constexpr std::uint64_t kLoginMessageLimit = 16u << 10;

class FrameWatch {
public:
    enum class Verdict {
        Pass,
        TooLong,  // a header announced more than the limit
        NoRoom,   // the charge refused payload bytes that came
    };

    // Asked for room for payload bytes of a data frame (text, binary, continuation: every
    // frame but the control frames, which carry at most 125 bytes) as they come, in the
    // pieces they come in; false refuses them.
    using Charge = std::function<bool(std::uint64_t bytes)>;

    explicit FrameWatch(std::uint64_t limit = kFrameLimit, Charge charge = {})
        : limit_(limit), charge_(std::move(charge)) {}

    // Takes the next bytes read from the client, in order: Pass until a frame header
    // announces more than the limit or the charge refuses payload bytes, that refusal from
    // then on (the bytes after it are not looked at).
    Verdict take(std::span<const unsigned char> bytes);

    // Whether a message has begun and its last frame has not come whole: a data frame's
    // header came, and no final frame (FIN) has ended since.
    bool in_message() const { return in_message_; }
    // The payload bytes of data frames taken so far, all messages together.
    std::uint64_t payload_seen() const { return payload_seen_; }

private:
    std::uint64_t limit_;
    Charge charge_;
    std::array<unsigned char, 14> header_{};  // the largest header: 2 + 8 length + 4 mask
    std::size_t have_ = 0;                    // bytes of the current header read so far
    std::size_t width_ = 0;                   // bytes of its extended length (0, 2 or 8)
    std::size_t need_ = 2;                    // its length, once its second byte is known
    std::uint64_t payload_left_ = 0;          // payload bytes of the current frame still to come
    bool data_ = false;                       // the current frame is a data frame: its payload is charged
    bool final_ = false;                      // the current frame is a message's last (FIN)
    bool in_message_ = false;
    std::uint64_t payload_seen_ = 0;
    Verdict verdict_ = Verdict::Pass;
};

}  // namespace nuv::server
