// The schedule's settings of a channel read from its row of the channel table against the
// harness's MariaDB: playlist handling with the channels that share its playlist, commercial
// import, playlist-file import, the default source of new media, and the columns that older
// channel tables lack.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/mysql/daily_db/channel_settings.hpp"
#include "catalog/server_catalog.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace channel_settings_test {

using namespace nuv::catalog;

// A shares its playlist with TV10, TV2, RADIO and TVX; SELF with itself; the acronyms with a
// quote and with a backslash with Q1, Q2 and B1. The flag and number columns are texts here,
// as some stations' tables hold them.
constexpr const char* kRows = R"(
ALTER TABLE zn_channel MODIFY ExportPlaylist_SkipReplaceFilters varchar(10) DEFAULT NULL,
  MODIFY ImportPlaylist_StopsetRange_From varchar(10) DEFAULT NULL,
  MODIFY ImportPlaylist_StopsetRange_To varchar(10) DEFAULT NULL;
INSERT INTO zn_channel (ID, Acronym, Name, Type, RefChannel_Songs, RefChannel_Playlist, BroadcastPlaylistEdits,
  CheckMissingFilesOnPlaylistSave, ExportPlaylist_WhenSave, ExportPlaylist_ConfirmOverwrite,
  ExportPlaylist_SkipReplaceFilters, ExportPlaylist_AuxPath, PathImportAdv, AdvJingle_Opener, AdvJingle_Intermezzo,
  AdvJingle_Closure, AdvArea, LogMainPlayout, ReadFilled, AutomaticImportAdv, PathImportPlaylist,
  ImportPlaylist_Type, ImportPlaylist_Stopset, ImportPlaylist_Timeset, ImportPlaylist_StopsetRange_From,
  ImportPlaylist_StopsetRange_To, Source_Songs, Source_Clip)
VALUES (1, 'A', 'Radio A', 0, ' SONGS ', NULL, 1, 0, 1, NULL, 'True', ' \\aux\\ ', '  /adv  ', ' OPEN ', NULL,
  'CLOSE', ' N, S ', ' main ', 1, 0, '  /pl  ', ' TEMP ', 1, 0, '12.5', '13.5', 7, 0),
  (2, 'TV10', 'Tv 10', 2, NULL, 'A', 0, 1, 0, 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 1, NULL, NULL,
  0, 1, NULL, NULL, 0, 0),
  (3, 'TV2', 'Tv 2', 2, NULL, 'A', 0, 0, 0, 0, '', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, NULL, NULL, 0, 0,
  '-4', '2', 0, 0),
  (4, 'RADIO', 'Radio', 0, NULL, 'A', 0, 0, 0, 0, '2', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, NULL, NULL,
  0, 0, NULL, NULL, 0, 0),
  (5, 'TVX', 'Tv X', 1, NULL, 'A', 0, 0, 0, 0, '0', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, NULL, NULL, 0, 0,
  NULL, NULL, 0, 0),
  (6, 'SELF', 'Self', 0, NULL, 'SELF', 0, 0, 0, 0, 'abc', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, NULL, NULL,
  0, 0, NULL, NULL, 0, 0),
  (7, 'RADIO''S', 'Quoted', 0, NULL, NULL, 0, 0, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, NULL,
  NULL, 0, 0, NULL, NULL, 0, 0),
  (8, 'Q2', 'Q two', 0, NULL, 'RADIO''S', 0, 0, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, NULL,
  NULL, 0, 0, NULL, NULL, 0, 0),
  (9, 'Q1', 'Q one', 0, NULL, 'RADIO''S', 0, 0, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, NULL,
  NULL, 0, 0, NULL, NULL, 0, 0),
  (10, 'R\\X', 'Backslash', 0, NULL, NULL, 0, 0, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, NULL,
  NULL, 0, 0, NULL, NULL, 0, 0),
  (11, 'B1', 'B one', 0, NULL, 'R\\X', 0, 0, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, NULL, NULL,
  0, 0, NULL, NULL, 0, 0),
  (12, 'RX', 'Not R\\X', 0, NULL, 'RX', 0, 0, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, NULL, NULL,
  0, 0, NULL, NULL, 0, 0);
)";

using Names = std::vector<std::string>;

class ChannelSettingsTest : public nuv::testing::CatalogSuite<ChannelSettingsTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_day_settings", kRows); }
    void SetUp() override { ASSERT_TRUE(catalog_); }

    // What row 1 of kRows must give. Fields not set here keep their defaults, which must agree
    // with the row as well: CheckMissingFilesOnPlaylistSave is 0 and
    // ExportPlaylist_ConfirmOverwrite is NULL.
    static ChannelPlaylistSettings settings_of_a() {
        ChannelPlaylistSettings a;
        a.channel = "A";
        // A's Type is 0, which reads as radio; TV10, with Type 2, does not.
        a.radio = true;
        a.broadcast_playlist_edits = true;
        a.export_when_save = true;
        a.export_skip_replace_filters = true;
        // The spaces around this path and around the songs' reference channel are kept, unlike
        // those of the import paths, which are trimmed.
        a.export_aux_path = " \\aux\\ ";
        a.ref_channel_songs = " SONGS ";
        // Ordered by the number in the acronym, so TV2 precedes TV10 although its row comes later;
        // acronyms without a number follow.
        a.sharing_channels = {"TV2", "TV10", "RADIO", "TVX"};
        return a;
    }
};

TEST_F(ChannelSettingsTest, PlaylistSettingsOfAChannel) {
    EXPECT_EQ(catalog_->daily_playlists().playlist_settings("A"), settings_of_a());
    // The settings equal those of A, so the channel field holds the acronym as stored and not the
    // text that was asked for.
    EXPECT_EQ(catalog_->daily_playlists().playlist_settings(" a "), settings_of_a());  // resolved as users write it

    const auto tv10 = catalog_->daily_playlists().playlist_settings("TV10");
    ASSERT_TRUE(tv10);
    EXPECT_EQ(tv10->channel, "TV10");
    EXPECT_FALSE(tv10->radio);
    EXPECT_TRUE(tv10->check_missing_files_on_save);
    EXPECT_TRUE(tv10->export_confirm_overwrite);
    // Sharing goes one way: TV10 plays A's playlist, but no channel names TV10, so its own list is
    // empty.
    EXPECT_TRUE(tv10->sharing_channels.empty());
}

// The column is a text here, so the flag has to be read from words as well as numbers. True and a
// number other than zero switch it on; NULL, an empty text, 0 and a text that is neither switch it
// off without an error.
TEST_F(ChannelSettingsTest, SkippingReplaceFiltersReadsAsAFlag) {
    const struct {
        const char* channel;
        bool expected;
    } cases[] = {
        {"A", true},      // True
        {"TV10", false},  // NULL
        {"TV2", false},   // the empty text
        {"RADIO", true},  // 2
        {"TVX", false},   // 0
        {"SELF", false},  // abc
    };
    for (const auto& c : cases) {
        const auto settings = catalog_->daily_playlists().playlist_settings(c.channel);
        ASSERT_TRUE(settings) << c.channel;
        EXPECT_EQ(settings->export_skip_replace_filters, c.expected) << c.channel;
    }
}

// The acronym must reach the query unchanged. R\X with its backslash taken as an escape would
// become RX, and row 12, which names RX as its own reference, would be returned in place of B1. Q2
// is stored before Q1, so the expected order can't come from the rows' order.
TEST_F(ChannelSettingsTest, SharingChannelsAreBoundAndOrdered) {
    const struct {
        const char* channel;
        Names expected;
    } cases[] = {
        {"A", {"TV2", "TV10", "RADIO", "TVX"}},
        {"SELF", {"SELF"}},  // its own RefChannel_Playlist names it
        {"RADIO'S", {"Q1", "Q2"}},
        {"R\\X", {"B1"}},  // not RX, which a backslash read as an escape would name
        {"Q1", {}},
    };
    for (const auto& c : cases) {
        const auto settings = catalog_->daily_playlists().playlist_settings(c.channel);
        ASSERT_TRUE(settings) << c.channel;
        EXPECT_EQ(settings->sharing_channels, c.expected) << c.channel;
    }
}

// The words for all channels, an unknown acronym and an empty text don't lead to a single row. The
// three readers must then give nothing at all, rather than settings filled with defaults.
TEST_F(ChannelSettingsTest, NoOneChannelGivesNone) {
    for (const char* channel : {"ALL", "CMN", "common", "NOPE", ""}) {
        EXPECT_FALSE(catalog_->daily_playlists().playlist_settings(channel)) << channel;
        EXPECT_FALSE(catalog_->daily_playlists().adv_import_settings(channel)) << channel;
        EXPECT_FALSE(catalog_->daily_playlists().playlist_import_settings(channel)) << channel;
    }
}

TEST_F(ChannelSettingsTest, CommercialImportSettings) {
    ChannelAdvSettings a;
    // Trimming differs by column: the path and the jingles lose their outer spaces, while AdvArea
    // and LogMainPlayout keep theirs. AdvJingle_Intermezzo is NULL in the row, so its field stays
    // at the default.
    a.channel = "A";
    a.path_import_adv = "/adv";
    a.jingle_opener = "OPEN";
    a.jingle_closure = "CLOSE";
    a.adv_area = " N, S ";
    a.log_main_playout = " main ";
    a.read_filled = true;
    EXPECT_EQ(catalog_->daily_playlists().adv_import_settings("A"), a);

    // Nearly all the commercial columns of TV10 are NULL or 0, which must equal a fresh struct;
    // just the channel and the automatic import differ.
    ChannelAdvSettings tv10;
    tv10.channel = "TV10";
    tv10.automatic_import_adv = true;
    EXPECT_EQ(catalog_->daily_playlists().adv_import_settings("TV10"), tv10);
}

TEST_F(ChannelSettingsTest, PlaylistImportSettings) {
    // Numbers are rounded half to even: 12.5 gives 12 and 13.5 gives 14.
    const PlaylistImportSettings a{"/pl", "TEMP", true, false, 12, 14, "A"};
    EXPECT_EQ(catalog_->daily_playlists().playlist_import_settings("A"), a);
    const PlaylistImportSettings tv10{"", "", false, true, 0, 0, "TV10"};  // NULL ranges give 0
    EXPECT_EQ(catalog_->daily_playlists().playlist_import_settings("TV10"), tv10);
    // A range bound stored as text may be negative, and its sign is kept.
    const PlaylistImportSettings tv2{"", "", false, false, -4, 2, "TV2"};
    EXPECT_EQ(catalog_->daily_playlists().playlist_import_settings("TV2"), tv2);
}

// A channel table of an older database: without the column the replacement filters are
// skipped, and without RefChannel_Playlist no channel shares the playlist.
TEST_F(ChannelSettingsTest, ColumnsTheTableLacks) {
    // The columns are renamed rather than dropped, so their values survive and are there again
    // once the names are put back.
    schema_->run(
        "ALTER TABLE zn_channel CHANGE ExportPlaylist_SkipReplaceFilters Gone_Skip varchar(10) DEFAULT NULL, "
        "CHANGE RefChannel_Playlist Gone_Playlist varchar(10) DEFAULT NULL");
    // Declared outside the block so that the results can be checked after the table has its
    // columns back.
    std::optional<ChannelPlaylistSettings> tvx, a;
    // The suite's catalog_ was opened while the columns existed, so a second catalog is opened on
    // the altered table. It is closed at the end of the block, before the names change again.
    if (auto older = nuv::testing::open_catalog(*schema_)) {
        tvx = older->daily_playlists().playlist_settings("TVX");
        a = older->daily_playlists().playlist_settings("A");
    }
    // The names are restored before the first ASSERT, which would otherwise leave the test with
    // the columns gone for the tests that follow.
    schema_->run(
        "ALTER TABLE zn_channel CHANGE Gone_Skip ExportPlaylist_SkipReplaceFilters varchar(10) DEFAULT NULL, "
        "CHANGE Gone_Playlist RefChannel_Playlist varchar(10) DEFAULT NULL");
    ASSERT_TRUE(tvx);
    // TVX stores 0 here, which reads as false when the column is present, so true can only come
    // from its absence.
    EXPECT_TRUE(tvx->export_skip_replace_filters);
    ASSERT_TRUE(a);
    // A has four sharing channels while the column is there, so an empty list shows that the lack
    // of it was handled rather than reported as no settings.
    EXPECT_TRUE(a->sharing_channels.empty());
}

// The media table picks the column: songs reads Source_Songs and clips reads Source_Clip. A stored
// 0 means no source, as for A's clips and TV10's songs, and so gives no value, the same as an
// unknown channel or a table that has no such column.
TEST_F(ChannelSettingsTest, DefaultSourceOfATable) {
    const struct {
        TableRef table;
        const char* channel;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"songs", "A", 7},
        {"songs", "a", 7},
        {"clips", "A", std::nullopt},     // 0: no setting
        {"playlist", "A", std::nullopt},  // no setting for the table
        {"songs", "TV10", std::nullopt},
        {"songs", "NOPE", std::nullopt},
        {"songs", "CMN", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(catalog_->daily_playlists().default_source(c.table, c.channel), c.expected) << c.table << " " << c.channel;
}

// The number counts before the letters, so CH2, TV02 and TV2, all with 2, stand together ahead of
// CH10. One sign belongs to the number: CH-3 sorts as -3 and CH+4 as 4. CH+-5 has two signs and
// the long row of nines is too large, so both are placed among the acronyms without a number,
// where plain byte order puts them before RADIO.
TEST(SharingChannelOrder, NumberedAcronymsByNumberThenTheOthersByBytes) {
    Names acronyms = {"CH10", "RADIO", "CH2", "TV", "CH-3", "CH+4", "CH+-5", "CH99999999999999999999", "TV02", "TV2"};
    mysql::daily_db::sort_sharing_channels(acronyms);
    EXPECT_EQ(acronyms, (Names{"CH-3", "CH2", "TV02", "TV2", "CH+4", "CH10", "CH+-5", "CH99999999999999999999",
                               "RADIO", "TV"}));
}

}  // namespace channel_settings_test
