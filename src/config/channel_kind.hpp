#pragma once
// ChannelKind: what a channel broadcasts, stored as its number in the channel table; it
// also picks the desktop program's folder of default grid views.

#include <cstdint>

namespace nuv::config {

enum class ChannelKind : std::uint8_t {
    Radio = 0,
    Tv = 1,
    TvMusic = 2,
};

}  // namespace nuv::config
