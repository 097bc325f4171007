// The questions asked of the table of tables, for the tables where two readings of a channel's
// reference meet: the catalog's own (rows read, written and noticed) and a filter's.

#include "catalog/tables/table_ref.hpp"
#include "catalog/tables/table_traits.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <utility>

namespace {

using namespace nuv::catalog;

struct RefCase {
    TableRef table;
    std::optional<std::string_view> catalog;
    std::optional<std::string_view> filter;
};

TEST(TableTraits, ChannelReferenceOfTheCatalogAndOfAFilter) {
    const RefCase cases[] = {
        // The manual playlists follow the channel of reference; the day's table does not,
        // while a filter over the day reads it through the same setting.
        {"manual_playlist", "RefChannel_Playlist", std::nullopt},
        {"playlist", std::nullopt, "RefChannel_Playlist"},
        // The shows' segments and schedule lists only a filter reads through the shows'
        // setting; an episode's segments only the catalog.
        {"shows_segment", std::nullopt, "RefChannel_Shows"},
        {"shows_episodes_schedule_list", std::nullopt, "RefChannel_Shows"},
        {"shows_episodes_schedule_element", std::nullopt, "RefChannel_Shows"},
        {"shows_episodes_segment", "RefChannel_Shows", std::nullopt},
        // Both agree on the media tables, dcp and commercials among them.
        {"dcp", "RefChannel_Dcp", "RefChannel_Dcp"},
        {"commercials", "RefChannel_Commercials", "RefChannel_Commercials"},
        {"artist_packet", "RefChannel_Songs", "RefChannel_Songs"},
        // Tables of no channel of reference.
        {"manual_playlist_detail", std::nullopt, std::nullopt},
        {"users", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table.name());
        EXPECT_EQ(ref_channel_setting(c.table), c.catalog);
        EXPECT_EQ(filter_ref_channel_setting(c.table), c.filter);
    }
}

TEST(TableTraits, TablesWhoseSaveStampsTheWriter) {
    // dcp keeps the writer's stamp though it has no files to recycle; commercials have files
    // but no stamp; the segment tables neither.
    struct Case {
        TableRef table;
        bool stamps;
    };
    const Case cases[] = {
        {"dcp", true},           {"songs", true},         {"voiceover", true},
        {"commercials", false},  {"programs_segment", false}, {"shows", false},
        {"automation", false},
    };
    for (const auto& [table, stamps] : cases) EXPECT_EQ(stamps_writer(table), stamps) << table;
}

TEST(TableTraits, TheWritersStampAndTheImportAreTwoQuestions) {
    // A save stamps its writer on the tables whose sheets keep media marks; files are imported
    // into the tables that take them. dcp keeps marks but takes no files; commercials and
    // programs take files but keep no stamp.
    struct Case {
        TableRef table;
        bool stamps;
        bool imports;
    };
    const Case cases[] = {
        {"dcp", true, false}, {"commercials", false, true}, {"programs", false, true}, {"songs", true, true},
        {"shows", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table.name());
        EXPECT_EQ(stamps_writer(c.table), c.stamps);
        EXPECT_EQ(c.table->has(TableTrait::Import), c.imports);
    }
}

struct FileCase {
    TableRef table;
    bool own_file;     // the grid recycles it, the player plays it in a row
    bool media_file;   // the day's media check and the playout's files look at it
    bool names_files;  // a file it names is still in use when another element's goes
};

TEST(TableTraits, WhichTablesNameFiles) {
    const FileCase cases[] = {
        {"commercials", true, true, true},
        // A dcp names its package's folder and files: they are in use, but neither recycled
        // from its grid nor looked for by the day's media check.
        {"dcp", false, false, true},
        // A segment's file is looked for with the day, found in use through its parent's
        // search, and recycled with its programme rather than from a grid of its own.
        {"programs_segment", false, true, false},
        {"programs", false, false, false},
        {"automation", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table.name());
        EXPECT_EQ(has_own_file(c.table), c.own_file);
        EXPECT_EQ(has_media_file(c.table), c.media_file);
        EXPECT_EQ(names_own_files(c.table), c.names_files);
    }
}

TEST(TableTraits, ASegmentGoesByItsParent) {
    // A segment is removed, played and guarded with the element it belongs to: its table leads
    // back to the parent's, shares its rights and channel of reference, and has a file of its own
    // without being one the grid recycles.
    for (const TableTraits& row : all_table_traits()) {
        if (row.media != MediaFile::SegmentFile) continue;
        const TableRef segment = TableRef::of(row);
        SCOPED_TRACE(segment.name());
        const std::optional<TableRef> parent = segment_parent(segment);
        ASSERT_TRUE(parent);
        EXPECT_EQ(parent->name(), row.parent);
        EXPECT_EQ(segments_table(*parent), segment);
        EXPECT_EQ(rights_key(segment), rights_key(*parent));
        EXPECT_EQ(ref_channel_setting(segment), ref_channel_setting(*parent));
        EXPECT_TRUE(has_media_file(segment));
        EXPECT_FALSE(has_own_file(segment));
    }
    EXPECT_EQ(segments_table("programs"), TableRef("programs_segment"));
    EXPECT_EQ(segments_table("songs"), std::nullopt);
    EXPECT_EQ(segment_parent("programs"), std::nullopt);
    // A detail table belongs to a parent too, but is no segment of it.
    EXPECT_EQ(segment_parent("songs_artist"), std::nullopt);
}

TEST(TableTraits, ANameInAnyCaseAsksTheSameRow) {
    // A name is resolved once, whatever its case; the catalog's questions and a filter's then
    // ask the same row.
    EXPECT_EQ(ref_channel_setting(*TableRef::named("Manual_Playlist")), "RefChannel_Playlist");
    EXPECT_EQ(ref_channel_setting(*TableRef::named("SONGS")), "RefChannel_Songs");
    EXPECT_EQ(filter_ref_channel_setting(*TableRef::named("Songs")), "RefChannel_Songs");
    EXPECT_EQ(filter_ref_channel_setting(*TableRef::named("PLAYLIST")), "RefChannel_Playlist");
}

}  // namespace
