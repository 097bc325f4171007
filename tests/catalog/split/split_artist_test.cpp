// The Artist of split clips: area and label.

#include "catalog/split/split_artist.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;

TEST(SplitArtist, SplitArtists) {
    struct Case {
        std::string_view artist;
        std::optional<split::SplitArtist> parts;
    };
    const Case cases[] = {
        {"#SPLIT:2:Top", split::SplitArtist{"2", "Top"}},
        {"#split:10:a:b", split::SplitArtist{"10", "a:b"}},  // the label keeps further colons
        {"#Split:9:x", split::SplitArtist{"9", "x"}},
        {"#SPLIT:0:Top", std::nullopt},   // area 0
        {"#SPLIT:02:Top", std::nullopt},  // a leading zero
        {"#SPLIT:2a:Top", std::nullopt},
        {"#SPLIT:2:", std::nullopt},  // no label
        {"#SPLIT::Top", std::nullopt},
        {"#SPLIT:2", std::nullopt},
        {"#SPLIT:", std::nullopt},
        {"SPLIT:2:Top", std::nullopt},
        {" #SPLIT:2:Top", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(split::parse_split_artist(c.artist), c.parts) << c.artist;
}

}  // namespace
