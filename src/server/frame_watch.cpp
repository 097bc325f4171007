#include "server/frame_watch.hpp"

#include <algorithm>

namespace nuv::server {

FrameWatch::Verdict FrameWatch::take(std::span<const unsigned char> bytes) {
    while (verdict_ == Verdict::Pass && !bytes.empty()) {
        if (payload_left_ > 0) {
            const auto arrived = static_cast<std::size_t>(std::min<std::uint64_t>(payload_left_, bytes.size()));
            if (data_ && charge_ && !charge_(arrived)) {
                verdict_ = Verdict::NoRoom;
                break;
            }
            payload_left_ -= arrived;
            bytes = bytes.subspan(arrived);
            if (data_) {
                payload_seen_ += arrived;
                if (payload_left_ == 0 && final_) in_message_ = false;
            }
            continue;
        }
        header_[have_++] = bytes.front();
        bytes = bytes.subspan(1);
        if (have_ == 2) {
            // The second byte: the mask bit and the length's first form (7 bits; 126 and
            // 127 announce 16 and 64 bits to follow).
            const unsigned length7 = header_[1] & 0x7fu;
            width_ = length7 == 126 ? 2 : length7 == 127 ? 8 : 0;
            need_ = 2 + width_ + ((header_[1] & 0x80u) ? 4 : 0);
        }
        if (have_ < 2 || have_ < need_) continue;
        std::uint64_t length = width_ == 0 ? header_[1] & 0x7fu : 0;
        for (std::size_t i = 0; i < width_; ++i) length = (length << 8) | header_[2 + i];
        if (length > limit_) verdict_ = Verdict::TooLong;
        data_ = (header_[0] & 0x08u) == 0;
        final_ = (header_[0] & 0x80u) != 0;
        if (data_) in_message_ = length > 0 || !final_;
        payload_left_ = length;
        have_ = 0;
        need_ = 2;
    }
    return verdict_;
}

}  // namespace nuv::server
