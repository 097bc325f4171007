// The RefChannel settings: which setting governs a table, and the codes of a channel.

#include "catalog/channels/channel_refs.hpp"
#include "catalog/tables/table_ref.hpp"
#include "catalog/tables/table_traits.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace nuv::catalog;

// Pins which setting governs a table, then how a channel's own code, its reference codes and the
// common channel combine into lists. Related tables share a setting, and a table without one gives
// nullopt.
TEST(ChannelRefs, SettingsGoverningTables) {
    EXPECT_EQ(ref_channel_setting("songs"), "RefChannel_Songs");
    EXPECT_EQ(ref_channel_setting("artist_packet"), "RefChannel_Songs");
    EXPECT_EQ(ref_channel_setting("shows_episodes_segment"), "RefChannel_Shows");
    EXPECT_EQ(ref_channel_setting("voiceover"), "RefChannel_VO");
    EXPECT_EQ(ref_channel_setting("manual_playlist"), "RefChannel_Playlist");
    EXPECT_EQ(ref_channel_setting("playlist"), std::nullopt);
}

TEST(ChannelRefs, GeneratorCodes) {
    ChannelRefSummary summary{"ABC", {{"clips", " "}, {"Songs", "XYZ"}}, true};
    EXPECT_EQ(ref_channel_code(summary, "songs"), "XYZ");
    EXPECT_EQ(ref_channel_code(summary, "clips"), "ABC");  // a blank code does not count
    // The empty code comes from use_common_channel: it is listed here and disappears once the flag
    // is false.
    EXPECT_EQ(ref_channel_codes(summary, "songs"), (std::vector<std::string>{"", "XYZ"}));
    EXPECT_EQ(channel_codes_with_ref(summary, "songs"), (std::vector<std::string>{"ABC", "", "XYZ"}));
    // With its blank reference, clips falls back to ABC, which is already the channel's own code
    // and is therefore listed once.
    EXPECT_EQ(channel_codes_with_ref(summary, "clips"), (std::vector<std::string>{"ABC", ""}));
    summary.use_common_channel = false;
    EXPECT_EQ(ref_channel_codes(summary, "clips"), (std::vector<std::string>{"ABC"}));
}

}  // namespace
