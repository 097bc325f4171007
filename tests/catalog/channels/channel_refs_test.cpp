// The RefChannel settings: which setting governs a table, and the codes of a channel.

#include "catalog/channels/channel_refs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace nuv::catalog;

TEST(ChannelRefs, SettingsGoverningTables) {
    EXPECT_EQ(ref_channel_field("Songs"), "RefChannel_Songs");
    EXPECT_EQ(ref_channel_field("artist_packet"), "RefChannel_Songs");
    EXPECT_EQ(ref_channel_field("shows_episodes_segment"), "RefChannel_Shows");
    EXPECT_EQ(ref_channel_field("voiceover"), "RefChannel_VO");
    EXPECT_EQ(ref_channel_field("manual_playlist"), "RefChannel_Playlist");
    EXPECT_EQ(ref_channel_field("playlist"), std::nullopt);
}

TEST(ChannelRefs, GeneratorCodes) {
    ChannelRefSummary summary{"ABC", {{"clips", " "}, {"Songs", "XYZ"}}, true};
    EXPECT_EQ(ref_channel_code(summary, "songs"), "XYZ");
    EXPECT_EQ(ref_channel_code(summary, "clips"), "ABC");  // a blank code does not count
    EXPECT_EQ(ref_channel_codes(summary, "songs"), (std::vector<std::string>{"", "XYZ"}));
    EXPECT_EQ(channel_codes_with_ref(summary, "songs"), (std::vector<std::string>{"ABC", "", "XYZ"}));
    EXPECT_EQ(channel_codes_with_ref(summary, "clips"), (std::vector<std::string>{"ABC", ""}));
    summary.use_common_channel = false;
    EXPECT_EQ(ref_channel_codes(summary, "clips"), (std::vector<std::string>{"ABC"}));
}

}  // namespace
