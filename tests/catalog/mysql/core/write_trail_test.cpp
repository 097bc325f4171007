// The stamps of a write: the tables stamped per channel.

#include "catalog/mysql/core/write_trail.hpp"

#include <gtest/gtest.h>

namespace {

using namespace nuv::catalog;
using namespace nuv::catalog::mysql;

TEST(WriteTrail, ChannelStamps) {
    for (const char* table : {"songs", "CALENDAR_EVENTS", "shows_episodes_schedule_element", "clock_element"})
        EXPECT_TRUE(has_channel_stamps(table)) << table;
    for (const char* table : {"events", "users", "source", "rules", "settings", "settings_mix", "songs_artist", ""})
        EXPECT_FALSE(has_channel_stamps(table)) << table;
}

}  // namespace
