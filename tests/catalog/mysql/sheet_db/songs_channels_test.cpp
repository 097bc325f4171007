// Which channels' rows of the songs tables a channel sees.

#include "catalog/mysql/sheet_db/songs_channels.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;

// Checks whose songs a channel reads: no list for a null channel, else its own acronym, then the
// empty one of the common channel if used, then the referenced channel.
TEST(SongsChannels, SongsChannelsOfAChannel) {
    EXPECT_EQ(mysql::sheet_db::ref_songs_channel(nullptr), std::nullopt);
    nuv::db::Channel channel;
    channel.acronym = "RAD";
    EXPECT_EQ(mysql::sheet_db::ref_songs_channel(&channel), (std::vector<std::string>{"RAD"}));
    channel.use_common_channel = true;
    channel.ref_settings = {{"REFCHANNEL_SONGS", "TV"}};
    EXPECT_EQ(mysql::sheet_db::ref_songs_channel(&channel), (std::vector<std::string>{"RAD", "", "TV"}));
    // A reference to the channel itself adds no second RAD.
    channel.ref_settings = {{"RefChannel_Songs", "RAD"}};
    EXPECT_EQ(mysql::sheet_db::ref_songs_channel(&channel), (std::vector<std::string>{"RAD", ""}));
}

}  // namespace
