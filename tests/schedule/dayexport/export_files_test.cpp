// The small steps of the day export: the song and filter ids of a day's rows, the CR LF line
// files (replaced in one rename), the removal of a stale file, and generation logs as texts.
#include "schedule/dayexport/export_files.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace nuv::schedule::export_files_test {
namespace {

namespace fs = std::filesystem;

catalog::DailyRow row_of(std::string table, std::int64_t element, std::int64_t filter) {
    catalog::DailyRow row;
    row.table_element = std::move(table);
    row.id_element = element;
    row.id_filter = filter;
    return row;
}

using testing::TempFolder;

TEST(ExportFiles, SongAndFilterIdsOfTheRows) {
    const std::vector<catalog::DailyRow> rows{row_of("zn_songs", 4, 0),  row_of("TV1_SONGS", 9, 12), row_of("songs", 4, -3),
                                     row_of("zn_clips", 5, 12), row_of("zn_b_songs", 6, 0), row_of("NOTE", 0, 0)};
    EXPECT_EQ(song_ids_of_rows(rows), (std::vector<std::int64_t>{4, 9, 4}));
    EXPECT_EQ(filter_ids_of_rows(rows), (std::vector<std::int64_t>{12, -3, 12}));
}

TEST(ExportFiles, LinesEndInCrLfAndReplaceTheFileWhole) {
    const TempFolder folder;
    const fs::path path = folder / "Playlist" / "2024" / "20240105.txt";
    ASSERT_TRUE(write_crlf_lines(path, std::vector<std::string>{"first", "second", "third"}));
    ASSERT_TRUE(write_crlf_lines(path, std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(TempFolder::read(path), "a\r\nb\r\n");  // 61 0d 0a 62 0d 0a
    ASSERT_TRUE(write_crlf_lines(path, std::vector<std::string>{"caf\xE9"}));
    EXPECT_EQ(TempFolder::read(path), "caf\xEF\xBF\xBD\r\n");
    ASSERT_TRUE(write_crlf_lines(path, std::vector<std::string>{}));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(TempFolder::read(path), "");
    // Nothing but the file is left in its folder: no temporary outlives the write.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}

TEST(ExportFiles, AFailedWriteIsReported) {
    const TempFolder folder;
    folder.write("taken", "a file where a folder belongs");
    EXPECT_FALSE(write_crlf_lines(folder / "taken" / "x.txt", std::vector<std::string>{"a"}));
}

TEST(ExportFiles, RemovingAFileThatIsNotThereSucceeds) {
    const TempFolder folder;
    const fs::path file = folder.write("stale.txt", "x");
    EXPECT_TRUE(remove_file_if_present(file.string()));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(remove_file_if_present(file.string()));

    const fs::path sub = folder / "sub";
    fs::create_directory(sub);
    const auto refused = remove_file_if_present(sub.string());
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with(sub.string() + ": ")) << refused.error();
    EXPECT_TRUE(fs::exists(sub));  // a folder is never removed

    const std::string with_nul = (folder / "a").string() + std::string(1, '\0') + "b";
    const auto nul = remove_file_if_present(with_nul);
    ASSERT_FALSE(nul);
    EXPECT_EQ(nul.error(), with_nul + ": Invalid argument");
}

TEST(ExportFiles, LogLinesJoinedByCrLf) {
    const std::vector<NamedLines> entries{{"K1", {"one", "two"}}, {"K2", {}}, {"K3", {"only"}}};
    EXPECT_EQ(join_log_lines(entries), (std::vector<std::pair<std::string, std::string>>{
                                           {"K1", "one\r\ntwo"}, {"K2", ""}, {"K3", "only"}}));
}

}  // namespace
}  // namespace nuv::schedule::export_files_test
