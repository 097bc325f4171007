// Small text rules of the catalog: membership with ASCII case folded, the order of numbered
// codes, the prefixes of song codes.

#include "catalog/tables/code_order.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;

// Folding touches ASCII letters alone, so "CITTà" matches "Città" because the bytes of "à" are
// already equal.
TEST(CodeOrder, MembershipIgnoringAsciiCase) {
    const std::vector<std::string> list = {"Title", "ARTIST", "Città"};
    EXPECT_TRUE(contains_ignore_case(list, "title"));
    EXPECT_TRUE(contains_ignore_case(list, "Artist"));
    EXPECT_TRUE(contains_ignore_case(list, "CITTà"));
    EXPECT_FALSE(contains_ignore_case(list, "CITTÀ"));  // only A-Z fold
    EXPECT_FALSE(contains_ignore_case(list, "Titles"));
    // An empty list holds nothing, not even the empty text.
    EXPECT_FALSE(contains_ignore_case({}, ""));
}

TEST(CodeOrder, NumberedCodes) {
    // The number is read after the first two bytes: "AB-3" gives -3 and "Z+4" gives 4. "AB",
    // "XY1A" and a number too big for 64 bits give INT64_MAX.
    std::vector<std::string> codes = {"XY", "XY1A", "XY10", "XY2", "AB-3", "Z+4", "AB", "XY99999999999999999999",
                                      "XYé"};
    // Codes that tie at INT64_MAX come last, ordered by their bytes, which puts "XYé" after the
    // digits.
    std::stable_sort(codes.begin(), codes.end(), numbered_code_less);
    EXPECT_EQ(codes, (std::vector<std::string>{"AB-3", "XY2", "Z+4", "XY10", "AB", "XY", "XY1A",
                                               "XY99999999999999999999", "XYé"}));
    EXPECT_EQ(numbered_code_key("XY10"), (std::pair<std::int64_t, std::string_view>{10, "XY10"}));
    EXPECT_EQ(numbered_code_key("XY-").first, INT64_MAX);
    EXPECT_EQ(numbered_code_key("Aé5").first, INT64_MAX);  // the rest starts inside a character
    // "é" fills both skipped bytes in UTF-8, so "5" is left to read.
    EXPECT_EQ(numbered_code_key("é5").first, 5);
    // Both digits are skipped as the prefix and no number remains.
    EXPECT_EQ(numbered_code_key("10").first, INT64_MAX);
}

TEST(CodeOrder, SongCodePrefixes) {
    // A prefix counts in any ASCII case, but only at the very start and with its hyphen: "Song-"
    // has one, "SONG123" and " SONG-1" do not.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},           {"song-123", false}, {"SONG-1", false},   {"Song-", false},
        {"canfonti-9", false}, {"SONG123", true},  {"CANFONTI", true},  {" SONG-1", true},
        {"SONGS-1", true},
    };
    for (const auto& [code, lacks] : cases) EXPECT_EQ(lacks_song_prefix(code), lacks) << code;
}

}  // namespace
