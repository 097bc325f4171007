// The artists and packets the playlist generator reads, against the harness's MariaDB:
// names and codes with quotes travel bound, and the common channel's packets come only when
// its empty code is asked.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace artists_and_packets_test {

using namespace nuv::catalog;

// These rows feed reads that take lists of song ids, artist names or channel codes and return
// plain rows, compared whole with what is expected. The tests share one catalog and change nothing
// in it. Channel B's rows are there to stay out of the results, since no test asks for that code.
// Packets and song artists are compared in the order returned; songs of artists are sorted first.
constexpr const char* kRows = R"(
INSERT INTO zn_songs (ID, Channel, Artist, Title)
VALUES (1, 'A', 'Abba', 'Dancing'), (2, 'A', NULL, 'No artist'), (3, 'B', 'Abba', 'Elsewhere'),
       (4, '', 'Common', 'Common song'), (5, 'O''K', 'O''Neil', 'Quoted');
INSERT INTO zn_songs_artist (ID, IdSong, Artist)
VALUES (1, 1, 'Abba'), (2, 1, 'Björn'), (3, 2, 'Abba'), (4, 3, 'Abba'), (5, 4, 'Abba'), (6, 5, 'O''Neil'),
       (7, 1, 'Agnetha'), (8, 1, 'Ève');
INSERT INTO zn_artist_packet (ID, Channel, Artist, Value)
VALUES (1, 'A', 'Zed', 'p1'), (2, '', 'Common', 'p2'), (3, 'A', 'Abba', 'p3'), (4, 'B', 'Other', 'p4');
INSERT INTO zn_song_packet (ID, Channel, Title, Value, IdSongOrigin, IdSongSimilar)
VALUES (1, 'A', 'Title B', 'v', 1, 2), (2, '', 'Title A', 'c', 4, NULL), (3, 'A', 'Title A', 'w', 5, 1),
       (4, 'B', 'Title C', 'x', 3, 3);
)";

class ArtistsAndPacketsTest : public nuv::testing::CatalogSuite<ArtistsAndPacketsTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_gen_artists", kRows); }
    // A fatal failure here skips the test's body, which would otherwise dereference a catalog that
    // never opened.
    void SetUp() override { ASSERT_TRUE(catalog_); }
};

TEST_F(ArtistsAndPacketsTest, ArtistsOfSongsByRow) {
    // The order of the ids asked does not matter: song 1 comes before song 5, and within a song
    // the artists follow their row ids, 1, 2, 7, 8. Song 5's row 6 still comes after them, and 404
    // adds nothing.
    const std::vector<std::int64_t> songs = {5, 1, 404};
    NUV_ASSERT_OK(const auto artists, catalog_->generation().song_artists(songs));
    EXPECT_EQ(artists, (std::vector<SongArtist>{{1, "Abba"}, {1, "Björn"}, {1, "Agnetha"}, {1, "Ève"}, {5, "O'Neil"}}));
    NUV_ASSERT_OK(const auto none, catalog_->generation().song_artists({}));
    EXPECT_TRUE(none.empty());
}

TEST_F(ArtistsAndPacketsTest, SongsOfArtists) {
    // The lower-case "abba" must find "Abba", and the result carries the spelling stored in the
    // table.
    const std::vector<std::string> abba_and_bjorn = {"abba", "Björn"};
    const std::vector<std::string> quoted = {"O'Neil"};
    // More names than one statement may bind (65,535), two of which the collation takes for
    // one and finds in two statements.
    std::vector<std::string> library = {"Björn", "eve"};
    // "eve" sits at position 1 and "ève" at 70,003, further apart than one statement's limit, so
    // both match "Ève" in different statements and the row must still come once. The "n" names
    // match no artist.
    for (int i = 0; i < 70'000; ++i) library.push_back("n" + std::to_string(i));
    library.push_back("abba");
    library.push_back("ève");
    const std::vector<std::string> none;
    const std::vector<std::string> a = {"A"};
    const std::vector<std::string> a_and_common = {"A", ""};
    const std::vector<std::string> quoted_channel = {"O'K"};
    // The cases hold references to the lists, which must outlive the loop; the long library is
    // thus not copied.
    const struct {
        const char* what;
        const std::vector<std::string>& artists;
        const std::vector<std::string>& channels;
        std::vector<ArtistSongRow> expected;
    } cases[] = {
        {"a song with two of the artists comes twice; one without its own artist text too",
         abba_and_bjorn, a, {{"Abba", "Abba", 1}, {"Björn", "Abba", 1}, {"Abba", "", 2}}},
        {"the common channel's songs with its code", abba_and_bjorn, a_and_common,
         {{"Abba", "Abba", 1}, {"Björn", "Abba", 1}, {"Abba", "", 2}, {"Abba", "Common", 4}}},
        {"quotes in names and codes", quoted, quoted_channel, {{"O'Neil", "O'Neil", 5}}},
        {"a library's names", library, a,
         {{"Abba", "Abba", 1}, {"Björn", "Abba", 1}, {"Ève", "Abba", 1}, {"Abba", "", 2}}},
        {"no artists", none, a, {}},
        {"no channels", abba_and_bjorn, none, {}},
    };
    for (const auto& c : cases) {
        NUV_ASSERT_OK(auto songs, catalog_->generation().songs_of_artists(c.artists, c.channels));
        // By song; the artists of one song in no set order.
        std::stable_sort(songs.begin(), songs.end(), [](const ArtistSongRow& x, const ArtistSongRow& y) {
            // Texts compare by bytes, so "Ève" sorts after "Björn", as the library case expects.
            return x.id != y.id ? x.id < y.id : x.sub < y.sub;
        });
        EXPECT_EQ(songs, c.expected) << c.what;
    }
}

TEST_F(ArtistsAndPacketsTest, PacketsOfTheChannelsAsked) {
    const std::vector<std::string> a = {"A"};
    const std::vector<std::string> a_and_common = {"A", ""};
    NUV_ASSERT_OK(const auto artists, catalog_->generation().artist_packets(a));
    // No sort is applied before comparing: Abba, row 3, must come ahead of Zed, row 1, so the
    // order by artist is part of what the read promises.
    EXPECT_EQ(artists, (std::vector<ArtistPacketRow>{{"Abba", "p3"}, {"Zed", "p1"}}));
    NUV_ASSERT_OK(const auto with_common, catalog_->generation().artist_packets(a_and_common));
    EXPECT_EQ(with_common, (std::vector<ArtistPacketRow>{{"Abba", "p3"}, {"Common", "p2"}, {"Zed", "p1"}}));

    NUV_ASSERT_OK(const auto songs, catalog_->generation().song_packets(a));
    // Ordered by title, not by id: row 3 precedes row 1. The two numbers are the origin and the
    // similar song.
    EXPECT_EQ(songs, (std::vector<SongPacketRow>{{"Title A", "w", 5, 1}, {"Title B", "v", 1, 2}}));
    NUV_ASSERT_OK(const auto songs_with_common, catalog_->generation().song_packets(a_and_common));
    // A similar song id that is NULL reads as 0.
    EXPECT_EQ(songs_with_common,
              (std::vector<SongPacketRow>{{"Title A", "c", 4, 0}, {"Title A", "w", 5, 1}, {"Title B", "v", 1, 2}}));
    // No channels means no packets, not the packets of every channel.
    NUV_ASSERT_OK(const auto none, catalog_->generation().song_packets({}));
    EXPECT_TRUE(none.empty());
}

}  // namespace artists_and_packets_test
