// The kind of playlist import a channel's settings ask for.

#include "catalog/daily/playlist_import.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;

TEST(PlaylistImport, PlaylistImportKinds) {
    // Names match exactly, so lower case or a trailing space is refused. The numeric kind is no
    // accepted spelling either: TEMP gives 2, but "2" gives nothing.
    const std::vector<std::pair<std::string, std::optional<std::uint8_t>>> cases = {
        {"", 0},         {"1", 1},         {"TEMP", 2},       {"TEMPN", 3},         {"ONLYSONG", 4},
        {"COMPLETE", 5}, {"temp", std::nullopt}, {"2", std::nullopt}, {"TEMP ", std::nullopt},
    };
    for (const auto& [type, kind] : cases) {
        // The two numbers and two flags must reach the mode unchanged; the differing flag values
        // would reveal a swap.
        PlaylistImportSettings settings{"\\\\pc\\import", type, true, false, -3, 12, "RADIO1"};
        const auto mode = playlist_import_kind(settings);
        if (!kind) {
            EXPECT_EQ(mode, std::nullopt) << type;
            continue;
        }
        EXPECT_EQ(mode, (PlaylistImportMode{-3, 12, *kind, true, false})) << type;
    }
}

}  // namespace
