// The side tables of the element sheets.

#include "catalog/sheet/sheet_tables.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace nuv::catalog;

// Checks which tables have a sheet and which have a list of artists, with that list's table,
// column and channel flag; a table without such a list gives an empty result.
TEST(SheetTables, SideTablesByTable) {
    EXPECT_TRUE(sheet::has_sheet("shows_episodes"));
    EXPECT_FALSE(sheet::has_sheet("users"));
    const auto songs = sheet::artist_list("songs");
    ASSERT_TRUE(songs.has_value());
    EXPECT_EQ(songs->table, TableRef("songs_artist"));
    EXPECT_FALSE(songs->has_channel);
    const auto dcp = sheet::artist_list("dcp");
    ASSERT_TRUE(dcp.has_value());
    EXPECT_EQ(dcp->column, "Protagonist");
    EXPECT_TRUE(dcp->has_channel);
    EXPECT_FALSE(sheet::artist_list("clips").has_value());
}

}  // namespace
