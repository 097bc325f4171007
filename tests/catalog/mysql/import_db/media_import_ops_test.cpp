// The media import's catalog operations against the harness's MariaDB: the record that holds
// a file, the channel whose rows a channel uses, the codes a table has (asked in chunks), the
// folder of commercial lists, the conversion profiles and the write of a metadata document.

#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>

namespace media_import_ops_test {

using namespace nuv::catalog;
using nuv::domain::Value;

// R1 uses its own songs and the common ones; TV takes its songs from R1; ART has a blank
// reference (its own). Song titles are limited to 100 characters here.
constexpr const char* kData = R"(
ALTER TABLE zn_songs MODIFY Title varchar(100) DEFAULT NULL;
INSERT INTO zn_channel (ID, Acronym, Name, Type, UseCommonChannel, RefChannel_Songs, PathImportAdv) VALUES
  (1, 'R1', 'Radio', 0, 1, NULL, '  D:\\Liste\\Adv  '), (2, 'TV', 'Tele', 1, 0, 'R1', NULL),
  (3, 'ART', 'Arte', 0, 0, '  ', '');
INSERT INTO zn_songs (ID, Channel, Code, Title, Source, Filename) VALUES
  (1, 'R1', 'A1', 'Uno', '4', 'sub\\file.mp3'),
  (2, 'R1', 'A2', 'Due', '4', 'x_file.mp3'),
  (3, 'R1', 'A3', 'Tre', '4', 'file.mp3'),
  (4, 'TV', 'A4', 'Quattro', '4', 'sub\\file.mp3'),
  (5, '', 'C1', 'Comune', '4', 'sub\\file.mp3'),
  (6, 'R1', 'A6', 'Sei', '5', 'sub\\file.mp3'),
  (7, 'R1', 'P%', 'Sette', '4', 'a\\50%_off.mp3'),
  (8, 'R1', 'P8', 'Otto', '4', 'b\\50x_off.mp3');
INSERT INTO zn_mediaconversion (ID, Enable, Name, ExtFrom, ExtTo, Cmd, Argument) VALUES
  (1, 1, 'Mp3', 'wav', 'mp3', 'ffmpeg.exe', '-i "%1" %2'), (2, NULL, 'Aac', 'wav', 'm4a', NULL, NULL),
  (3, 0, 'Flac', '', 'flac', 'x', 'y');
)";

class MediaImportOpsTest : public nuv::testing::CatalogSuite<MediaImportOpsTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_media_import_ops", kData); }

    static std::string run_sql(std::string_view sql) {
        auto conn = catalog_->backend().pool().acquire();
        if (!conn) return conn.error().message();
        auto done = (*conn)->execute_text(sql);
        return done ? std::string() : done.error().message();
    }
};

using Texts = std::vector<std::string>;

TEST_F(MediaImportOpsTest, RecordHoldingAFile) {
    const auto found = catalog_->imports().find_by_file("songs", "sub\\file.mp3", "4", "R1");
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(*found, 1);
    EXPECT_EQ(*catalog_->imports().find_by_file("songs", "sub\\file.mp3", "4", ""), 5);
    EXPECT_EQ(*catalog_->imports().find_by_file("songs", "sub\\file.mp3", "5", "TV"), std::nullopt);
    EXPECT_EQ(*catalog_->imports().find_by_file("songs", "file.mp3", "4", "TV"), std::nullopt);
    const auto unknown = catalog_->imports().find_by_file("songs_artist", "file.mp3", "4", "R1");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message(), "tabella songs_artist sconosciuta");
}

TEST_F(MediaImportOpsTest, ChannelWhoseRowsAreUsed) {
    const std::pair<const char*, const char*> cases[] = {
        {"R1", "R1"}, {"tv", "R1"}, {"ART", "ART"}, {"CMN", ""}, {"ALL", ""}, {"", ""}, {"NOPE", ""}};
    for (const auto& [channel, used] : cases) EXPECT_EQ(catalog_->imports().table_channel("songs", channel), used) << channel;
    EXPECT_EQ(catalog_->tables().table_name("Songs"), "zn_songs");
}

TEST_F(MediaImportOpsTest, ExistingCodesOfTheChannelAndTheCommonOne) {
    const Texts codes{"A1", "A4", "C1", "ZZ"};
    EXPECT_EQ(*catalog_->imports().existing_codes("songs", codes, "R1"), (Texts{"A1", "C1"}));
    EXPECT_EQ(*catalog_->imports().existing_codes("songs", codes, ""), (Texts{"C1"}));
    EXPECT_TRUE(catalog_->imports().existing_codes("songs", {}, "R1")->empty());
    EXPECT_EQ(catalog_->imports().existing_codes("songs_artist", codes, "R1").error().message(), "tabella songs_artist sconosciuta");
}

// 1,201 codes go in three queries of 500, 500 and 201 codes, as the server's general log shows.
TEST_F(MediaImportOpsTest, ManyCodesAreAskedInChunks) {
    // A marker of this run alone: the server's log keeps the lines of earlier runs.
    const std::string marker = fmt::format("XC{}-", std::chrono::system_clock::now().time_since_epoch().count());
    Texts codes;
    for (int i = 0; i < 1201; ++i) codes.push_back(fmt::format("{}{:04}", marker, i));
    ASSERT_EQ(run_sql(fmt::format("INSERT INTO zn_songs (Channel, Code) VALUES ('R1', '{0}0007'), ('', '{0}0600'), "
                                  "('R1', '{0}1200'), ('TV', '{0}0001')",
                                  marker)),
              "");
    ASSERT_EQ(run_sql("SET GLOBAL log_output='TABLE'"), "");
    ASSERT_EQ(run_sql("SET GLOBAL general_log='ON'"), "");
    const auto found = catalog_->imports().existing_codes("songs", codes, "R1");
    ASSERT_EQ(run_sql("SET GLOBAL general_log='OFF'"), "");
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(*found, (Texts{marker + "0007", marker + "0600", marker + "1200"}));

    // The codes each executed query carried.
    const std::string counts = rows_of(
        fmt::format("mysql.general_log WHERE command_type IN ('Execute', 'Query') AND "
                    "CONVERT(argument USING utf8) LIKE 'SELECT Code FROM%{}%'",
                    marker),
        fmt::format("(LENGTH(argument) - LENGTH(REPLACE(argument, '{0}', ''))) DIV {1}", marker, marker.size()),
        "event_time, 1");
    EXPECT_EQ(counts, "500|\n500|\n201|\n");
}

TEST_F(MediaImportOpsTest, FolderOfCommercialLists) {
    EXPECT_EQ(catalog_->imports().adv_import_path("r1"), "D:\\Liste\\Adv");
    for (const char* none : {"TV", "ART", "CMN", "ALL", "NOPE"}) EXPECT_EQ(catalog_->imports().adv_import_path(none), "") << none;
}

TEST_F(MediaImportOpsTest, ConversionProfilesByName) {
    const auto profiles = catalog_->imports().media_conversions();
    ASSERT_TRUE(profiles) << profiles.error();
    using import::MediaConversionRecord;
    EXPECT_EQ(*profiles, (std::vector<MediaConversionRecord>{{2, "Aac", "wav", "m4a", "", "", false},
                                                             {3, "Flac", "", "flac", "x", "y", false},
                                                             {1, "Mp3", "wav", "mp3", "ffmpeg.exe", "-i \"%1\" %2",
                                                              true}}));
}

TEST_F(MediaImportOpsTest, MetadataWrittenByNameIntoEveryFolder) {
    import::MetadataWriteRequest request("songs");
    request.file_name = "C:\\in\\file.mp3";
    request.channel = "R1";
    request.fields = {
        {"title", Value::text("Nuovo")}, {"NoSuchColumn", Value::text("x")}, {"Year", Value::text("1999")}};
    request.computer = "PC1";
    request.match_by_name = true;
    const auto written = catalog_->imports().write_media_metadata(request);
    ASSERT_TRUE(written) << written.error();
    // sub\file.mp3 and file.mp3 of R1 (any source), not x_file.mp3 nor other channels' rows.
    EXPECT_EQ(written->ids, (std::vector<std::int64_t>{1, 3, 6}));
    ASSERT_EQ(written->log.size(), 1U);
    EXPECT_EQ(written->log[0],
              (LogEntry{"R1", "Metadata : UPDATE `zn_songs` SET `Title`='Nuovo',`Year`=1999 WHERE ID IN (1,3,6)", 4}));
    EXPECT_EQ(rows_of("zn_songs WHERE ID<=6", "ID, Title, Year"),
              "1|Nuovo|1999|\n2|Due|0|\n3|Nuovo|1999|\n4|Quattro|0|\n5|Comune|0|\n6|Nuovo|1999|\n");
    EXPECT_EQ(rows_of("table_last_update WHERE TABLE_NAME LIKE 'zn_songs%'", "TABLE_NAME, UPDATE_NAME"),
              "zn_songs|PC1|\nzn_songs:r1|PC1|\n");

    // "%" and "_" in the name match only themselves.
    request.file_name = "50%_off.mp3";
    EXPECT_EQ(catalog_->imports().write_media_metadata(request)->ids, (std::vector<std::int64_t>{7}));

    // Without the flag the stored name must be the whole file name; the common channel's
    // stamp ends in ":CMN".
    request.match_by_name = false;
    request.file_name = "sub\\file.mp3";
    request.channel = "";
    request.computer = "PC2";
    EXPECT_EQ(catalog_->imports().write_media_metadata(request)->ids, (std::vector<std::int64_t>{5}));
    EXPECT_EQ(rows_of("table_last_update WHERE TABLE_NAME='zn_songs:cmn'", "TABLE_NAME, UPDATE_NAME"),
              "zn_songs:cmn|PC2|\n");
}

TEST_F(MediaImportOpsTest, MetadataThatCannotBeWrittenChangesNothing) {
    const std::string before = rows_of("zn_songs", "ID, Title, Year");
    import::MetadataWriteRequest request("songs");
    request.file_name = "file.mp3";
    request.channel = "ART";
    request.computer = "PC3";
    request.match_by_name = true;

    // A text too long for its column refuses the whole write before any record is looked up.
    request.fields = {{"Year", Value::integer(2000)}, {"Title", Value::text(std::string(101, 'x'))}};
    request.channel = "R1";
    const auto refused = catalog_->imports().write_media_metadata(request);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "Title: al massimo 100 caratteri");

    // Fields that are no columns, or a file no record holds: nothing to write, no stamp.
    request.fields = {{"Nothing", Value::text("x")}};
    EXPECT_EQ(*catalog_->imports().write_media_metadata(request), import::MetadataWriteResult{});
    request.fields = {{"Title", Value::text("y")}};
    request.file_name = "absent.mp3";
    EXPECT_EQ(*catalog_->imports().write_media_metadata(request), import::MetadataWriteResult{});
    EXPECT_EQ(rows_of("zn_songs", "ID, Title, Year"), before);
    EXPECT_EQ(rows_of("table_last_update WHERE UPDATE_NAME='PC3'"), "");

    request.table = "songs_artist";  // a table the catalog does not list
    EXPECT_EQ(catalog_->imports().write_media_metadata(request).error().message(), "tabella songs_artist sconosciuta");
}

}  // namespace media_import_ops_test
