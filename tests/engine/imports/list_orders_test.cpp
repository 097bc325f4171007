// The orders of the import dialogs' lists: folders first then names in lower case, and file
// names with only a to z folded.

#include "engine/imports/list_orders.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace nuv::engine;

TEST(ListOrders, FoldersThenNamesAndFileNames) {
    std::vector<FolderEntry> entries = {{"b.mp3", "", false, 0}, {"A", "", true, 0}, {"a.MP3", "", false, 0}};
    std::stable_sort(entries.begin(), entries.end(), browse_entry_order);
    EXPECT_EQ(entries[0].name, "A");
    EXPECT_EQ(entries[1].name, "a.MP3");
    EXPECT_EQ(entries[2].name, "b.mp3");

    EXPECT_TRUE(ascii_caseless_order("alpha", "Zeta"));
    EXPECT_TRUE(ascii_caseless_order("ab", "a_b"));
    // Only a to z are folded: é and É stay two texts.
    EXPECT_TRUE(ascii_caseless_order("É", "é") || ascii_caseless_order("é", "É"));
}

}  // namespace
