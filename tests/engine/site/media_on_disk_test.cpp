// The path lookup and presence test of the missing-files list, and the folder listing steps,
// on files in a temporary folder.

#include "catalog/daily/daily_row.hpp"
#include "catalog/daily/lookup_records.hpp"
#include "engine/site/media_on_disk.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace media_on_disk_test {

using namespace nuv;
namespace fs = std::filesystem;

catalog::DailyRow row_of_source(std::optional<std::string> source) {
    catalog::DailyRow row;
    if (source) row.element = std::make_shared<const catalog::RowMap>(catalog::RowMap{{"source", *source}});
    return row;
}

TEST(ResolveRowMediaPath, ThroughTheSourceOfTheRowsElement) {
    std::vector<catalog::SourceRecord> sources(2);
    sources[0].id = 1;
    sources[0].path = "/media";
    sources[1].id = 2;
    sources[1].kind = 1;  // a stream
    struct Case {
        std::optional<std::string> source;  // of the row's element; none: the row has none
        std::string file;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"1", "a.mp3", "/media/a.mp3"},
        {"1", "sub\\b.mp3", "/media/sub/b.mp3"},
        {"1", "", "/media/"},
        {"2", "a.mp3", std::nullopt},
        {"2", "", std::nullopt},
        {"7", "/other/a.mp3", "/other/a.mp3"},
        {std::nullopt, "/other/a.mp3", "/other/a.mp3"},
        // A stored path that climbs out of the source's folder is looked at nowhere.
        {"1", "..\\..\\etc\\passwd", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::resolve_row_media_path(sources, row_of_source(c.source), c.file), c.path) << c.file;
}

TEST(MediaFilePresent, OnlyAFileWithContent) {
    nuv::testing::TempFolder folder;
    std::ofstream(folder.path() / "full.mp3") << "audio";
    std::ofstream(folder.path() / "empty.mp3");
    fs::create_directories(folder.path() / "sub");
    EXPECT_TRUE(engine::media_file_present((folder.path() / "full.mp3").string()));
    EXPECT_FALSE(engine::media_file_present((folder.path() / "empty.mp3").string()));
    EXPECT_FALSE(engine::media_file_present((folder.path() / "gone.mp3").string()));
    EXPECT_FALSE(engine::media_file_present((folder.path() / "sub").string()));
    EXPECT_FALSE(engine::media_file_present(""));
}

// The walk of a source's folder: its files and those of its folders, but nothing through a
// link, neither one among its entries nor the source's folder itself.
TEST(CollectMediaFiles, WalksNothingThroughALink) {
    nuv::testing::TempFolder folder;
    folder.write("media/a.mp3", "a");
    folder.write("media/sub/b.mp3", "b");
    folder.write("outside/secret.mp3", "s");
    fs::create_symlink(folder / "outside", folder / "media" / "linked");
    fs::create_symlink(folder / "outside" / "secret.mp3", folder / "media" / "file.mp3");
    fs::create_symlink(folder / "media", folder / "source_link");
    const std::string media = (folder / "media").string();
    const struct {
        std::string folder;
        std::vector<std::string> found;
    } cases[] = {
        {media, {media + "/a.mp3", media + "/sub/b.mp3"}},
        {media + "/", {media + "/a.mp3", media + "/sub/b.mp3"}},
        {(folder / "source_link").string(), {}},
        {(folder / "gone").string(), {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> found;
        EXPECT_EQ(engine::collect_media_files(c.folder, found, 100, {}), engine::WalkEnd::complete) << c.folder;
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found) << c.folder;
    }
}

}  // namespace media_on_disk_test
