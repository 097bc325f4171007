// The small steps of the day export: the song and filter ids of a day's rows, and generation
// logs as texts.
#include "schedule/dayexport/export_files.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nuv::schedule::export_files_test {
namespace {

catalog::DailyRow row_of(std::string table, std::int64_t element, std::int64_t filter) {
    catalog::DailyRow row;
    row.table_element = std::move(table);
    row.id_element = element;
    row.id_filter = filter;
    return row;
}

TEST(ExportFiles, SongAndFilterIdsOfTheRows) {
    const std::vector<catalog::DailyRow> rows{row_of("zn_songs", 4, 0),  row_of("TV1_SONGS", 9, 12), row_of("songs", 4, -3),
                                     row_of("zn_clips", 5, 12), row_of("zn_b_songs", 6, 0), row_of("NOTE", 0, 0)};
    EXPECT_EQ(song_ids_of_rows(rows), (std::vector<std::int64_t>{4, 9, 4}));
    EXPECT_EQ(filter_ids_of_rows(rows), (std::vector<std::int64_t>{12, -3, 12}));
}

TEST(ExportFiles, LogLinesJoinedByCrLf) {
    const std::vector<NamedLines> entries{{"K1", {"one", "two"}}, {"K2", {}}, {"K3", {"only"}}};
    EXPECT_EQ(join_log_lines(entries), (std::vector<std::pair<std::string, std::string>>{
                                           {"K1", "one\r\ntwo"}, {"K2", ""}, {"K3", "only"}}));
}

}  // namespace
}  // namespace nuv::schedule::export_files_test
