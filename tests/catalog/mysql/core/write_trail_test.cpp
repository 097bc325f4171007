// The stamps of a write: the tables stamped per channel.

#include "catalog/tables/table_ref.hpp"
#include "catalog/tables/table_traits.hpp"

#include <gtest/gtest.h>

namespace {

using namespace nuv::catalog;
using namespace nuv::catalog::mysql;

TEST(WriteTrail, ChannelStamps) {
    for (const TableRef table : {TableRef("songs"), TableRef("calendar_events"),
                                 TableRef("shows_episodes_schedule_element"), TableRef("clock_element")})
        EXPECT_TRUE(stamps_channel(table)) << table;
    // Sharing a beginning with a stamped table is not enough: songs is stamped per channel,
    // songs_artist is not. The table streamed into each expectation tells which entry of the loop
    // failed.
    for (const TableRef table : {TableRef("users"), TableRef("source"), TableRef("rules"), TableRef("settings"),
                                 TableRef("settings_mix"), TableRef("songs_artist")})
        EXPECT_FALSE(stamps_channel(table)) << table;
}

}  // namespace
