// The list of records that carry media files against the harness's MariaDB: every table for
// all channels, a channel's records with segments chosen by their programme's or show's
// channel, the common channel, an acronym holding "channel=", tables lacking columns, and
// an unknown acronym.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace media_file_list_test {

using namespace nuv::catalog;

// The voiceover table here has neither Filename nor Channel; the episodes have no number.
constexpr const char* kRows = R"(
ALTER TABLE zn_voiceover DROP COLUMN Filename, DROP COLUMN Channel;
INSERT INTO zn_channel (ID, Acronym, UseCommonChannel, RefChannel_Songs)
VALUES (1, 'A', 0, NULL), (2, 'B', 0, NULL), (3, 'channel=1', 0, NULL), (4, 'U', 1, NULL), (5, 'R', 0, 'B');
INSERT INTO zn_songs (ID, Channel, Title, Source, Filename, FileAudio, RadioFileAudio)
VALUES (1, 'A', 'of A', '2', 'b.mp3', 'b.wav', 'b.mp2'), (2, 'B', 'of B', '0', 'a.mp3', '', ''),
       (3, '', 'common', '0', 'c.mp3', '', ''), (4, 'channel=1', 'odd', '0', 'd.mp3', '', '');
INSERT INTO zn_voiceover (ID, Title) VALUES (2, 'vo 2'), (1, 'vo 1');
INSERT INTO zn_programs (ID, Channel, Title, Source) VALUES (1, 'A', 'Prog A', '7'), (2, 'B', 'Prog B', '8');
INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title, Filename)
VALUES (1, 1, 1, 'seg A', 'p1.wav'), (2, 2, 1, 'seg B', 'p2.wav'), (3, 99, 2, 'orphan', 'p3.wav');
INSERT INTO zn_shows (ID, Channel, Title) VALUES (1, 'A', 'Show A');
INSERT INTO zn_shows_episodes (ID, ID_Shows, Channel, Title, Source) VALUES (5, 1, 'B', 'Ep 1', '6');
INSERT INTO zn_shows_episodes_segment (ID, ID_Element, Segment, Title, Filename) VALUES (1, 5, 3, 'ep seg', 'e1.wav');
)";

class MediaFilesTest : public nuv::testing::CatalogSuite<MediaFilesTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_media_files", kRows); }
    void SetUp() override { ASSERT_TRUE(catalog_); }
};

// "table id" of each record, in the list's order.
std::string listed(const std::vector<MediaFileRow>& rows) {
    std::string text;
    for (const MediaFileRow& row : rows) text += (text.empty() ? "" : ", ") + std::string(row.table.name()) + " " + std::to_string(row.id);
    return text;
}

TEST_F(MediaFilesTest, RecordsOfTheChannelAsked) {
    const struct {
        std::optional<std::string_view> channel;
        const char* expected;
    } cases[] = {
        {std::nullopt,
         "songs 2, songs 1, songs 3, songs 4, voiceover 1, voiceover 2, programs_segment 1, programs_segment 2, "
         "programs_segment 3, shows_episodes_segment 1"},
        {"all",
         "songs 2, songs 1, songs 3, songs 4, voiceover 1, voiceover 2, programs_segment 1, programs_segment 2, "
         "programs_segment 3, shows_episodes_segment 1"},
        // Segments by their programme's or show's channel, not the episode's; the orphan
        // segment has no programme and so no channel.
        {"A", "songs 1, voiceover 1, voiceover 2, programs_segment 1, shows_episodes_segment 1"},
        {" b ", "songs 2, voiceover 1, voiceover 2, programs_segment 2"},
        {"CMN", "songs 3, voiceover 1, voiceover 2"},
        {"U", "songs 3, voiceover 1, voiceover 2"},  // its own (none) and the common channel's
        {"R", "songs 2, voiceover 1, voiceover 2"},  // songs from B
        {"channel=1", "songs 4, voiceover 1, voiceover 2"},
    };
    for (const auto& c : cases) {
        NUV_ASSERT_OK(const auto rows, catalog_->daily_playlists().media_file_list(c.channel));
        EXPECT_EQ(listed(rows), c.expected) << c.channel.value_or("(none)");
    }
}

TEST_F(MediaFilesTest, FieldsOfSegmentsAndOfTablesLackingColumns) {
    NUV_ASSERT_OK(const auto rows, catalog_->daily_playlists().media_file_list(std::nullopt));
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[1], (MediaFileRow{"songs", 1, "of A", 2, "b.mp3", "b.wav", "b.mp2", 0, 0, 0, 0, "", ""}));
    EXPECT_EQ(rows[4], (MediaFileRow{"voiceover", 1, "vo 1", 0, "", "", "", 0, 0, 0, 0, "", ""}));
    EXPECT_EQ(rows[6], (MediaFileRow{"programs_segment", 1, "seg A", 7, "p1.wav", "", "", 1, 1, 0, 0, "Prog A", ""}));
    EXPECT_EQ(rows[8], (MediaFileRow{"programs_segment", 3, "orphan", 0, "p3.wav", "", "", 2, 99, 0, 0, "", ""}));
    EXPECT_EQ(rows[9],
              (MediaFileRow{"shows_episodes_segment", 1, "ep seg", 6, "e1.wav", "", "", 3, 5, 1, 0, "Ep 1", "Show A"}));
}

// Read a page after the other, pages of every size give the whole list in its order: the
// clips without a file name (NULL) by ID, then the empty name, then two names that the
// column's collation holds equal, by ID; tables without a file name by ID; a table that
// fills its page exactly goes on in the next one.
TEST_F(MediaFilesTest, PagesOfAnySizeGiveTheWholeList) {
    schema_->run("INSERT INTO zn_clips (ID, Channel, Title, Filename) VALUES (9, '', 'n9', NULL), (3, '', 'n3', NULL), "
                 "(5, '', 'y5', 'y.mp3'), (4, '', 'x4', 'X.mp3'), (7, '', 'e7', ''), (2, '', 'x2', 'x.mp3')");
    const struct {
        std::optional<std::string_view> channel;
        const char* expected;
    } cases[] = {
        {std::nullopt,
         "songs 2, songs 1, songs 3, songs 4, clips 3, clips 9, clips 7, clips 2, clips 4, clips 5, voiceover 1, "
         "voiceover 2, programs_segment 1, programs_segment 2, programs_segment 3, shows_episodes_segment 1"},
        {"U", "songs 3, clips 3, clips 9, clips 7, clips 2, clips 4, clips 5, voiceover 1, voiceover 2"},
    };
    for (const auto& c : cases) {
        NUV_ASSERT_OK(const auto whole, catalog_->daily_playlists().media_file_list(c.channel));
        EXPECT_EQ(listed(whole), c.expected);
        for (std::size_t limit = 0; limit <= whole.size() + 1; ++limit) {
            SCOPED_TRACE(::testing::Message() << c.channel.value_or("(none)") << " " << limit);
            std::vector<MediaFileRow> rows;
            MediaFileCursor cursor;
            for (std::size_t pages = 0; pages <= whole.size(); ++pages) {
                NUV_ASSERT_OK(auto page, catalog_->daily_playlists().media_file_page(c.channel, cursor, limit));
                EXPECT_LE(page.rows.size(), std::max<std::size_t>(limit, 1));
                rows.insert(rows.end(), page.rows.begin(), page.rows.end());
                if (!page.next) break;
                cursor = *page.next;
            }
            EXPECT_EQ(listed(rows), listed(whole));
            EXPECT_TRUE(rows == whole);
        }
    }
    schema_->run("DELETE FROM zn_clips");
}

TEST_F(MediaFilesTest, AnUnknownAcronymListsNothing) {
    const auto rows = catalog_->daily_playlists().media_file_list("ZZ");
    ASSERT_FALSE(rows.has_value());
    EXPECT_EQ(rows.error().message(), "database: canale ZZ non trovato");
}

}  // namespace media_file_list_test
