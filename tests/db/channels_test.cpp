// The channel list as the channel table holds it.

#include "db/channels.hpp"
#include "db/db_test_support.hpp"
#include "db/pool.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

namespace channels_test {

using namespace nuv::db;
using nuv::testing::ScratchSchema;

TEST(Channels, LoadsEveryRowInIdOrder) {
    ScratchSchema schema("db_channels");
    // Ids go in as 7, 3, 9, so the expected order 3, 7, 9 differs from the insertion order. Row 7
    // carries padded text, and row 9 is NULL in every listed column but ID.
    schema.run(R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, UseCommonChannel, RefChannel_Songs, RefChannel_Clip)
VALUES (7, ' TV1 ', ' Tele Uno ', 1, 2, 1, ' RAD ', '  '),
       (3, 'RAD', 'Radio', 0, 0, 0, NULL, NULL),
       (9, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
)");
    NUV_ASSERT_OK(Pool pool, config::connect(schema.settings()));
    NUV_ASSERT_OK(auto channels, channels::load_channels(pool, "zn"));
    // Stops the test on a wrong count, since the checks below index up to channels[2].
    ASSERT_EQ(channels.size(), 3u);
    EXPECT_EQ(channels[0].acronym, "RAD");
    EXPECT_EQ(channels[0].id, 3);
    // Both reference columns of row 3 are NULL, which yields no entries.
    EXPECT_TRUE(channels[0].ref_settings.empty());
    EXPECT_FALSE(channels[0].use_common_channel);

    const Channel& tv = channels[1];
    // The padding is trimmed: ' TV1 ' is read as "TV1".
    EXPECT_EQ(tv.acronym, "TV1");
    EXPECT_EQ(tv.name, "Tele Uno");
    EXPECT_EQ(tv.type, 1);
    EXPECT_EQ(tv.length_format, 2);
    EXPECT_TRUE(tv.use_common_channel);
    // Blank settings are left out; names keep the column's spelling.
    ASSERT_EQ(tv.ref_settings.size(), 1u);
    EXPECT_EQ(tv.ref_settings[0], (std::pair<std::string, std::string>{"RefChannel_Songs", "RAD"}));

    // Missing values never refuse a row.
    EXPECT_EQ(channels[2].acronym, "");
    EXPECT_EQ(channels[2].type, 0);

    // With prefix "xx" the load must return the server's missing-table error, not an empty list.
    auto missing = channels::load_channels(pool, "xx");
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().has_sqlstate(kNoSuchTable));
}

}  // namespace channels_test
