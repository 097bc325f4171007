// The recycle bin's catalog operations against the harness's MariaDB: which paths other
// records still name, and the list `recyclebin` read, added to and removed from with its
// change stamp.

#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace recycle_bin_test {

using namespace nuv::catalog;
using nuv::domain::DateTime;

// Source 4 lies in /srv/m. Song 1 is the record whose file is being removed; the other rows
// name files in the forms the desktop program stores.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, RefChannel_Songs) VALUES
  (1, 'R1', 'Radio', 0, NULL), (2, 'TV', 'Tele', 1, 'R1'), (3, 'ART', 'Arte', 0, '  ');
INSERT INTO zn_source (ID, Name, Path) VALUES (4, 'Media', '/srv/m');
INSERT INTO zn_songs (ID, Channel, Title, Source, Filename, Fileaudio) VALUES
  (1, 'R1', 'Own', '0', '/d/own.mp3', NULL),
  (2, 'R1', 'Axb', '0', '/d/axb.mp3', NULL),
  (3, 'R1', 'Deep', '4', 'Rel/Sub/Deep.MP3', NULL),
  (4, 'R1', 'Blank', '0', '   ', '/d/audio.wav');
INSERT INTO zn_clips (ID, Channel, Title, Source, Filename) VALUES (1, 'TV', 'Clip', '0', '/d/clip.mp4');
INSERT INTO zn_dcp (ID, Channel, Title, Source, Filename, FileAudio) VALUES (1, 'TV', 'Film', '0', '/d/film', '/d/film.cpl');
INSERT INTO zn_programs (ID, Channel, Title, Source) VALUES (1, 'R1', 'Prog', '4');
INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title, Filename) VALUES (7, 1, 1, 'Seg', 'seg.mp4');
)";

class RecycleBinTest : public nuv::testing::CatalogSuite<RecycleBinTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_recycle_bin", kData); }
};

TEST_F(RecycleBinTest, FilesNamedByOtherRecords) {
    ASSERT_TRUE(catalog_->transfers().recycle_bin_enabled());
    const std::vector<std::string> files = {
        "/d/own.mp3",                 // song 1 only: excluded below
        "/d/a_b.mp3",                 // "_" is no wildcard: axb.mp3 does not count
        "/srv/m\\rel\\sub\\deep.mp3",  // song 3's relative value with slashes, other case
        "/d/clip.mp4",                // a clip of another channel
        "/srv/m/seg.mp4",             // a segment, under its program's source
        "/d/AUDIO.wav",               // an audio file beside a blank Filename
        "   ",                        // names nothing
        "/d/film.cpl",                // a dcp's package: never recycled from its grid, yet in use
    };
    const auto owned = catalog_->transfers().file_users(files, FileOwner{"songs", 1});
    ASSERT_TRUE(owned) << owned.error();
    EXPECT_EQ(*owned, (std::vector<bool>{false, false, true, true, true, true, false, true}));
    EXPECT_EQ(catalog_->transfers().file_users(files, std::nullopt)->front(), true);
    // The exclusion of a program does not exclude its segments.
    EXPECT_EQ(catalog_->transfers().file_users(std::vector<std::string>{"/srv/m/seg.mp4"}, FileOwner{"programs", 1})->front(), true);
    EXPECT_EQ(catalog_->transfers().file_users(std::vector<std::string>{"/srv/m/seg.mp4"}, FileOwner{"programs_segment", 7})->front(),
              false);
    EXPECT_TRUE(catalog_->transfers().file_users({}, std::nullopt)->empty());
}

TEST_F(RecycleBinTest, ManyFilesAreAskedInBatches) {
    std::vector<std::string> files;
    for (int i = 0; i < 250; ++i) files.push_back(fmt::format("/d/none{}.mp3", i));
    files.push_back("/d/clip.mp4");
    files.push_back("/D/CLIP.MP4");
    const auto owned = catalog_->transfers().file_users(files, std::nullopt);
    ASSERT_TRUE(owned) << owned.error();
    std::vector<bool> expected(250, false);
    expected.push_back(true);
    expected.push_back(true);
    EXPECT_EQ(*owned, expected);
}

TEST_F(RecycleBinTest, ListAddedToReadAndRemovedFrom) {
    const DateTime march{2024, 3, 15, 10, 0, 0, 0}, april{2024, 4, 1, 8, 30, 0, 0};
    const std::vector<RecycleEntry> entries = {
        {99, "/m/a.mp3", "/m/RecycleBin/a.mp3", 0, march},
        {99, "sub\\b.mp3", "b.mp3", 4, april},
        {99, "/m/c.mp3", "/m/RecycleBin/c.mp3", 0, std::nullopt},
    };
    ASSERT_TRUE(catalog_->transfers().add_to_recycle_bin(entries, "PC1"));
    EXPECT_EQ(rows_of("table_last_update WHERE TABLE_NAME LIKE 'zn_recyclebin%'", "TABLE_NAME, UPDATE_NAME"),
              "zn_recyclebin|PC1|\n");
    const auto all = catalog_->transfers().recycle_bin_entries(std::nullopt, std::nullopt);
    ASSERT_TRUE(all) << all.error();
    ASSERT_EQ(all->size(), 3U);
    std::vector<std::int64_t> ids;
    for (const RecycleEntry& entry : *all) ids.push_back(entry.id);
    for (std::size_t i = 0; i < 3; ++i) {
        RecycleEntry expected = entries[i];
        expected.id = ids[i];
        EXPECT_EQ((*all)[i], expected) << i;
    }
    // By date: at or before the limit, never the undated row; by ids the date is ignored.
    EXPECT_EQ(catalog_->transfers().recycle_bin_entries(std::nullopt, march)->size(), 1U);
    EXPECT_EQ(catalog_->transfers().recycle_bin_entries(std::nullopt, april)->size(), 2U);
    const auto chosen = catalog_->transfers().recycle_bin_entries(std::vector<std::int64_t>{ids[2], ids[0]}, march);
    ASSERT_EQ(chosen->size(), 2U);
    EXPECT_EQ((*chosen)[0].id, ids[0]);
    EXPECT_TRUE(catalog_->transfers().recycle_bin_entries(std::vector<std::int64_t>{}, std::nullopt)->empty());

    // Nothing to add or remove, or ids that match nothing: no stamp.
    schema_->run("DELETE FROM table_last_update;");
    ASSERT_TRUE(catalog_->transfers().add_to_recycle_bin({}, "PC2"));
    EXPECT_EQ(*catalog_->transfers().remove_from_recycle_bin({}, "PC2"), 0U);
    EXPECT_EQ(*catalog_->transfers().remove_from_recycle_bin(std::vector<std::int64_t>{ids[2] + 100}, "PC2"), 0U);
    EXPECT_EQ(rows_of("table_last_update WHERE TABLE_NAME LIKE 'zn_recyclebin%'", "TABLE_NAME, UPDATE_NAME"), "");
    EXPECT_EQ(*catalog_->transfers().remove_from_recycle_bin(std::vector<std::int64_t>{ids[0], ids[1]}, "PC3"), 2U);
    EXPECT_EQ(rows_of("table_last_update WHERE TABLE_NAME LIKE 'zn_recyclebin%'", "TABLE_NAME, UPDATE_NAME"),
              "zn_recyclebin|PC3|\n");
    EXPECT_EQ(catalog_->transfers().recycle_bin_entries(std::nullopt, std::nullopt)->size(), 1U);
}

TEST_F(RecycleBinTest, AFailedAddLeavesNoRow) {
    // The database refuses the second row.
    schema_->run("ALTER TABLE zn_recyclebin ADD CONSTRAINT refused_row CHECK (Filename <> 'refused');");
    const std::size_t before = catalog_->transfers().recycle_bin_entries(std::nullopt, std::nullopt)->size();
    const std::vector<RecycleEntry> entries = {{0, "/m/ok.mp3", "/m/RecycleBin/ok.mp3", 0, std::nullopt},
                                               {0, "/m/x.mp3", "refused", 0, std::nullopt}};
    EXPECT_FALSE(catalog_->transfers().add_to_recycle_bin(entries, "PC9"));
    EXPECT_EQ(catalog_->transfers().recycle_bin_entries(std::nullopt, std::nullopt)->size(), before);
    EXPECT_EQ(rows_of("table_last_update WHERE UPDATE_NAME='PC9'"), "");
}

TEST_F(RecycleBinTest, ChannelsThatKeepTheirOwnRows) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // TV takes its songs from R1; a blank setting is no reference.
    EXPECT_EQ(catalog_->transfers().channels_owning_table("songs"), (Pairs{{"R1", "Radio"}, {"ART", "Arte"}}));
    EXPECT_EQ(catalog_->transfers().channels_owning_table("playlist"), (Pairs{{"R1", "Radio"}, {"TV", "Tele"}, {"ART", "Arte"}}));
}

}  // namespace recycle_bin_test
