// Where the rows of a table name are stored: the settings family by group.

#include "catalog/tables/storage_table.hpp"

#include <gtest/gtest.h>

namespace {

using namespace nuv::catalog;

// Only true together with 1 leads to settings_mix; either one alone gives settings_graphic. Other
// names come back in the case they were given.
TEST(StorageTable, SettingsAreStoredByGroup) {
    EXPECT_EQ(storage_table("Settings", true, 1), "settings_mix");
    EXPECT_EQ(storage_table("settings", true, 0), "settings_graphic");
    EXPECT_EQ(storage_table("settings", false, 1), "settings_graphic");
    EXPECT_EQ(storage_table("Songs", true, 1), "Songs");
}

// The same choice made on a TableRef must agree with the one made on text, case by case.
TEST(StorageTable, AResolvedTableGoesTheSameWay) {
    EXPECT_EQ(storage_table_of("settings", true, 1), TableRef("settings_mix"));
    EXPECT_EQ(storage_table_of("settings", true, 0), TableRef("settings_graphic"));
    EXPECT_EQ(storage_table_of("settings", false, 1), TableRef("settings_graphic"));
    EXPECT_EQ(storage_table_of("songs", true, 1), TableRef("songs"));
}

// A missing variant counts like 0. Only the plain settings name is redirected: "SETTINGS_MIX"
// stays as written even with variant 0, and so does an empty name.
TEST(StorageTable, SettingsAreStoredByTheSetupVariant) {
    EXPECT_EQ(storage_table("Settings", 1), "settings_mix");
    EXPECT_EQ(storage_table("settings", std::nullopt), "settings_graphic");
    EXPECT_EQ(storage_table("settings", 0), "settings_graphic");
    EXPECT_EQ(storage_table("SETTINGS_MIX", 0), "SETTINGS_MIX");
    EXPECT_EQ(storage_table("Songs", std::nullopt), "Songs");
    EXPECT_EQ(storage_table("", 1), "");
}

}  // namespace
