// The playlist-file readers' lookups: what they ask the catalog for the held channel, and
// that a catalog failure reaches the caller.

#include "engine/schedule/element_lookup.hpp"

#include "asked_catalog.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;
using nuv::engine::ElementLookup;
using nuv::testing::AskedCatalog;

TEST(ElementLookup, AsksForTheHeldChannelAndReportsFailures) {
    AskedCatalog catalog;
    const ElementLookup lookup(catalog.daily_playlists(), "ABC");
    const auto rows = lookup.find_by_keys("zn_songs", ElementKeys{{"A1"}, {}, {}}, true);
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(*rows, (std::vector<RowMap>{{{"id", "7"}}}));
    ASSERT_TRUE(lookup.rows_in_category("zn_clips", "JINGLE").has_value());
    EXPECT_EQ(catalog.asked, (std::vector<std::string>{"ABC|zn_songs|A1|common", "ABC|zn_clips|JINGLE"}));

    catalog.failure = CatalogError::database("server gone");
    const auto by_keys = lookup.find_by_keys("zn_songs", ElementKeys{{"A1"}, {}, {}}, false);
    ASSERT_FALSE(by_keys.has_value());
    EXPECT_EQ(by_keys.error().message(), "database: server gone");
    const auto by_category = lookup.rows_in_category("zn_songs", "ROCK");
    ASSERT_FALSE(by_category.has_value());
    EXPECT_EQ(by_category.error().message(), "database: server gone");
}

}  // namespace
