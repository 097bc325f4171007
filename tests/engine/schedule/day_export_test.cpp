// Where the export of a day puts its playlist document: the channel's acronym as one folder
// level, or none for the common channel, and never a level made of anything but one name.

#include "engine/schedule/day_export.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace day_export_path_test {

using namespace nuv;

TEST(DayPlaylistPath, OneFolderPerChannelAndYear) {
    struct Case {
        std::string acronym;
        domain::Date date;
        std::optional<std::string> path;  // under /shared
    };
    const Case cases[] = {
        {"TV1", {2024, 1, 5}, "/shared/Data/TV1/Playlist/2024/20240105.xml"},
        {"", {2024, 1, 5}, "/shared/Data/Playlist/2024/20240105.xml"},
        {"R1", {987, 3, 15}, "/shared/Data/R1/Playlist/0987/09870315.xml"},
        // Acronyms that would name another folder than one level of the channel's own.
        {"..", {2024, 1, 5}, std::nullopt},
        {"TV/1", {2024, 1, 5}, std::nullopt},
        {"TV\\1", {2024, 1, 5}, std::nullopt},
        {"C:", {2024, 1, 5}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<std::filesystem::path> path = engine::day_playlist_path("/shared", c.acronym, c.date);
        EXPECT_EQ(path ? std::optional<std::string>(path->string()) : std::nullopt, c.path) << c.acronym;
    }
}

}  // namespace day_export_path_test
