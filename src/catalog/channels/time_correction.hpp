#pragma once
// A channel's timing settings, which every start-time computation of its clocks, templates,
// playlists and days takes.

#include <cstdint>

namespace nuv::catalog {

struct ChannelTimeCorrection {
    std::int64_t mode = 0;        // TimeCorrectionMode: how late rows are corrected
    bool truncate_intro = false;  // Adjustable_TruncateIntro: adjustable rows cut at their intro
    bool channel_type_3 = false;  // the channel's Type is 3 (cinema): intermissions apply

    friend bool operator==(const ChannelTimeCorrection&, const ChannelTimeCorrection&) = default;
};

}  // namespace nuv::catalog
