// Where the export of a day puts its playlist document: the channel's acronym as one folder
// level, or none for the common channel, and never a level made of anything but one name; the
// CR LF line files beside it (replaced in one rename) and the removal of a stale one.

#include "engine/schedule/day_export.hpp"

#include "config/open_folder.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace day_export_path_test {

using namespace nuv;
using engine::remove_file_if_present;
using engine::write_crlf_lines;
using nuv::testing::TempFolder;
namespace fs = std::filesystem;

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

// The folder held open, as the export holds the day's folder.
config::OpenFolder opened(const fs::path& path) {
    auto folder = config::OpenFolder::open_root(path);
    EXPECT_TRUE(folder) << path;
    return std::move(folder).release_value();
}

TEST(ExportFiles, LinesEndInCrLfAndReplaceTheFileWhole) {
    const TempFolder folder;
    const fs::path path = folder / "Playlist" / "2024" / "20240105.txt";
    fs::create_directories(path.parent_path());
    const config::OpenFolder day = opened(path.parent_path());
    const std::string name = path.filename().string();
    ASSERT_TRUE(write_crlf_lines(day, name, std::vector<std::string>{"first", "second", "third"}));
    ASSERT_TRUE(write_crlf_lines(day, name, std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(TempFolder::read(path), "a\r\nb\r\n");  // 61 0d 0a 62 0d 0a
    ASSERT_TRUE(write_crlf_lines(day, name, std::vector<std::string>{"caf\xE9"}));
    EXPECT_EQ(TempFolder::read(path), "caf\xEF\xBF\xBD\r\n");
    ASSERT_TRUE(write_crlf_lines(day, name, std::vector<std::string>{}));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(TempFolder::read(path), "");
    // Nothing but the file is left in its folder: no temporary outlives the write.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}

TEST(ExportFiles, AFailedWriteIsReported) {
    const TempFolder folder;
    fs::create_directory(folder / "taken");
    EXPECT_FALSE(write_crlf_lines(opened(folder.path()), "taken", std::vector<std::string>{"a"}));
    EXPECT_TRUE(fs::is_directory(folder / "taken"));
}

TEST(ExportFiles, RemovingAFileThatIsNotThereSucceeds) {
    const TempFolder folder;
    const config::OpenFolder held = opened(folder.path());
    const fs::path file = folder.write("stale.txt", "x");
    EXPECT_TRUE(remove_file_if_present(held, "stale.txt"));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(remove_file_if_present(held, "stale.txt"));

    const fs::path sub = folder / "sub";
    fs::create_directory(sub);
    const auto refused = remove_file_if_present(held, "sub");
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with(sub.string() + ": ")) << refused.error();
    EXPECT_TRUE(fs::exists(sub));  // a folder is never removed

    const std::string with_nul = std::string("a") + std::string(1, '\0') + "b";
    const auto nul = remove_file_if_present(held, with_nul);
    ASSERT_FALSE(nul);
    EXPECT_EQ(nul.error(), (folder / "a").string() + std::string(1, '\0') + "b: Invalid argument");
}

}  // namespace day_export_path_test
