#pragma once
// ChannelKind: what a channel broadcasts, stored as its number in the channel table; it
// also picks the desktop program's folder of default grid views.

#include <cstdint>
#include <string_view>

namespace nuv::config {

enum class ChannelKind : std::uint8_t {
    Radio = 0,
    Tv = 1,
    TvMusic = 2,
};

// The kind's name: "Radio", "Tv", "TvMusic" (also the name of its folder of default views).
constexpr std::string_view channel_kind_name(ChannelKind kind) {
    switch (kind) {
    case ChannelKind::Radio: return "Radio";
    case ChannelKind::Tv: return "Tv";
    case ChannelKind::TvMusic: return "TvMusic";
    }
    return "Radio";
}

}  // namespace nuv::config
