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
    const auto rows = lookup.find_by_keys("songs", ElementKeys{{"A1"}, {}, {}}, true);
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(*rows, (std::vector<RowMap>{{{"id", "7"}}}));
    ASSERT_TRUE(lookup.rows_in_category("clips", "JINGLE").has_value());
    EXPECT_EQ(catalog.asked, (std::vector<std::string>{"ABC|songs|A1|common", "ABC|clips|JINGLE"}));

    catalog.failure = CatalogError::database("server gone");
    const auto by_keys = lookup.find_by_keys("songs", ElementKeys{{"A1"}, {}, {}}, false);
    ASSERT_FALSE(by_keys.has_value());
    EXPECT_EQ(by_keys.error().message(), "database: server gone");
    const auto by_category = lookup.rows_in_category("songs", "ROCK");
    ASSERT_FALSE(by_category.has_value());
    EXPECT_EQ(by_category.error().message(), "database: server gone");
}

TEST(ElementLookup, TheReadersNameATableAsADayStoresIt) {
    // A table named with the prefix in any case is the catalog's; one the catalog does not
    // know has no rows, and the catalog is not asked.
    AskedCatalog catalog;
    const ElementLookup lookup(catalog.daily_playlists(), "ABC");
    const auto readers = lookup.playlist_lookup();
    EXPECT_EQ(readers.find_by_keys("ZN_SONGS", ElementKeys{{"A1"}, {}, {}}, false).value().size(), 1u);
    EXPECT_EQ(readers.rows_in_category("zn_Clips", "JINGLE").value().size(), 1u);
    EXPECT_EQ(readers.find_by_keys("zn_nothing", ElementKeys{{"A1"}, {}, {}}, true).value(), std::vector<RowMap>());
    EXPECT_EQ(readers.rows_in_category("zn_nothing", "ROCK").value(), std::vector<RowMap>());
    EXPECT_EQ(catalog.asked, (std::vector<std::string>{"ABC|songs|A1|own", "ABC|clips|JINGLE"}));
}

}  // namespace
