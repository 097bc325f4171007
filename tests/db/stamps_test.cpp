/*
 * Checks how change stamps, keyed by a table name alone or by table and channel joined with a
 * colon, are looked up, and how a cache limits the reading of them. The lookup tests build short
 * lists by hand whose times differ only in hour and minute, so an expected time tells which row
 * won. The cache test supplies its own time points and a counting reader, and therefore needs
 * neither a database nor a wait.
 */
#include "db/last_update.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace stamps_test {

using namespace nuv::db;
using nuv::domain::DateTime;

DateTime at(int hour, int minute) {
    return DateTime{2024, 3, 5, static_cast<std::uint8_t>(hour), static_cast<std::uint8_t>(minute), 0, 0};
}

TEST(ChangeStamps, ChannelStampAgainstTheCommonOne) {
    const std::vector<TableStamp> stamps = {
        {"zn_songs:CMN", at(10, 0)},
        {"zn_songs:RAD", at(10, 5)},
        {"zn_clips:TV", at(11, 0)},
    };
    EXPECT_EQ(last_update::stamp_for(stamps, "zn_songs", "RAD"), at(10, 5));
    // TV has no zn_songs key and its zn_clips stamp belongs to another table, so the common 10:00
    // answers.
    EXPECT_EQ(last_update::stamp_for(stamps, "zn_songs", "TV"), at(10, 0));
    EXPECT_EQ(last_update::latest_for_table(stamps, "zn_songs"), at(10, 5));
    EXPECT_EQ(last_update::stamp_for(stamps, "zn_playlist", "RAD"), std::nullopt);
}

TEST(ChangeStamps, TheBareKeyStandsInForTheCommonOne) {
    const std::vector<TableStamp> stamps = {{"zn_songs", at(9, 0)}, {"zn_songs:RAD", at(8, 0)}};
    // The channel's own stamp is 08:00; the expected 09:00 shows that the later of the two is
    // taken, not the channel's by preference.
    EXPECT_EQ(last_update::stamp_for(stamps, "zn_songs", "RAD"), at(9, 0));
    // A CMN key wins over the bare one, even when it is older.
    const std::vector<TableStamp> both = {{"zn_songs", at(9, 0)}, {"zn_songs:cmn", at(7, 0)}};
    EXPECT_EQ(last_update::stamp_for(both, "zn_songs", "RAD"), at(7, 0));
}

TEST(ChangeStamps, KeysCompareIgnoringAsciiCase) {
    const std::vector<TableStamp> stamps = {{"ZN_SONGS:rad", at(12, 0)}};
    EXPECT_EQ(last_update::stamp_for(stamps, "zn_songs", "RAD"), at(12, 0));
}

TEST(ChangeStamps, StampsWithoutTimeCountAsAbsent) {
    const std::vector<TableStamp> stamps = {{"zn_songs:CMN", std::nullopt}, {"zn_songs:RAD", at(8, 0)}};
    EXPECT_EQ(last_update::stamp_for(stamps, "zn_songs", "RAD"), at(8, 0));
    EXPECT_EQ(last_update::latest_for_table(stamps, "zn_songs"), at(8, 0));
}

TEST(ChangeStamps, KeysOfATable) {
    EXPECT_TRUE(last_update::stamp_key_matches("zn_songs", "zn_songs"));
    EXPECT_TRUE(last_update::stamp_key_matches("zn_songs", "ZN_SONGS:RAD"));
    EXPECT_TRUE(last_update::stamp_key_matches("zn_songs", "zn_songs:"));
    EXPECT_FALSE(last_update::stamp_key_matches("zn_songs", "zn_songsx:RAD"));
    EXPECT_FALSE(last_update::stamp_key_matches("zn_songs", "zn_song"));
    // The other table holds the later stamp, so a plain prefix match would give 23:00 here.
    const std::vector<TableStamp> stamps = {{"zn_songsx:RAD", at(23, 0)}, {"zn_songs:RAD", at(8, 0)}};
    EXPECT_EQ(last_update::latest_for_table(stamps, "zn_songs"), at(8, 0));
}

TEST(ChangeStamps, CacheReadsAtMostEveryTenSeconds) {
    using Clock = last_update::StampCache::Clock;
    last_update::StampCache cache;
    int reads = 0;
    bool failing = false;
    const last_update::StampCache::Reader read = [&]() -> DbResult<std::vector<TableStamp>> {
        ++reads;
        if (failing) return nuv::fail(DbError{"gone", {}, 2013});
        // The hour is the number of the read that produced the stamp, so each expected hour below
        // tells which read is being served.
        return std::vector<TableStamp>{{"zn_songs", at(reads, 0)}};
    };
    const Clock::time_point start{};
    EXPECT_EQ(cache.stamps(start, read).at(0).time, at(1, 0));
    EXPECT_EQ(cache.stamps(start + std::chrono::seconds(3), read).at(0).time, at(1, 0));
    EXPECT_EQ(reads, 1);
    // Exactly ten seconds after the last read is already enough for a new one.
    EXPECT_EQ(cache.stamps(start + std::chrono::seconds(10), read).at(0).time, at(2, 0));
    EXPECT_EQ(reads, 2);
    // A failed read keeps the stamps, and the next call tries again.
    failing = true;
    EXPECT_EQ(cache.stamps(start + std::chrono::seconds(21), read).at(0).time, at(2, 0));
    EXPECT_EQ(cache.stamps(start + std::chrono::seconds(22), read).at(0).time, at(2, 0));
    EXPECT_EQ(reads, 4);
    failing = false;
    // Reads three and four failed but were counted, so the first success after them is the fifth
    // and carries 05:00.
    EXPECT_EQ(cache.stamps(start + std::chrono::seconds(23), read).at(0).time, at(5, 0));
}

}  // namespace stamps_test
