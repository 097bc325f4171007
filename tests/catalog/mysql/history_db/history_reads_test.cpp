// What the play-history view reads, against the harness's MariaDB: the plays of a song or of
// its artists from the rows on air and the stored days, the songs that share a song's
// artists, the artists of songs and the channel's colour span.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace history_reads_test {

using namespace nuv::catalog;

// R1 aired song 1 on 1 March at 10:00 and last on 2 March at 01:00 (RunTime 3,600,000); a
// deleted song 99 went on air on 28 February. Its stored days plan song 1 before, at and
// after that last position, once with Errors set, song 2 (also by ABBA), Ève's song 3 and
// O'Hara's song 4. R2's rows and a clip's row never belong to R1's history of songs. R3 takes
// its songs from R1. Clip 1, commercial 1 and dcp 1 went on air on 1 March and are planned
// again on 6 March.
constexpr const char* kRows = R"(
INSERT INTO zn_channel (ID, Acronym, Name, RefChannel_Songs) VALUES (1, 'R1', 'Uno', NULL), (2, 'R2', 'Due', NULL),
  (3, 'R3', 'Tre', 'R1');
INSERT INTO zn_clips (ID, Channel, Title, Artist) VALUES (1, 'R1', 'Sigla', 'Coro'), (2, 'R1', 'Stacco', 'Coro');
INSERT INTO zn_commercials (ID, Channel, Title, Artist) VALUES (1, 'R1', 'Spot', 'Cliente');
INSERT INTO zn_dcp (ID, Channel, Title, Artist) VALUES (1, 'R1', 'Film', 'Regista');
INSERT INTO zn_songs (ID, Channel, Title, Artist) VALUES (1, 'R1', 'Alpha', 'ABBA'), (2, 'R1', 'Beta', 'ABBA'),
  (3, 'R1', 'Gamma', 'Ève'), (4, '', 'Delta', 'O''Hara'), (5, '', 'Epsilon', 'Benny'), (6, 'R2', 'Zeta', 'ABBA'),
  (7, 'R1', 'Eta', 'Frida'), (8, 'R1', 'Theta', 'ABBA');
INSERT INTO zn_songs_artist (IdSong, Artist) VALUES (1, 'ABBA'), (1, 'ABBA'), (1, 'Benny'), (2, 'ABBA'), (5, 'Benny'),
  (6, 'ABBA'), (7, 'Frida'), (3, 'Ève'), (8, 'ABBA'), (8, 'Ève');
INSERT INTO zn_transmitted (Channel, DT_Element, RunTime, DT_StartAt, Table_Element, ID_Element) VALUES
  ('R1', '2024-03-01', 36000000, '2024-03-01 10:00:00', 'zn_songs', 1),
  ('R1', '2024-03-02', 3600000, '2024-03-02 01:00:00', 'zn_songs', 1),
  ('R1', '2024-02-28', 28800000, '2024-02-28 08:00:00', 'zn_songs', 99),
  ('R1', '2024-03-01', 39600000, '2024-03-01 11:00:00', 'zn_clips', 1),
  ('R1', '2024-03-01', 43200000, '2024-03-01 12:00:00', 'zn_commercials', 1),
  ('R1', '2024-03-01', 46800000, '2024-03-01 13:00:00', 'zn_dcp', 1),
  ('R2', '2024-03-06', 0, '2024-03-06 00:00:00', 'zn_songs', 1);
INSERT INTO zn_playlist (Channel, DT_Element, RunTime, DT_StartAt, Table_Element, ID_Element, ID_Filter, Errors) VALUES
  ('R1', '2024-03-01', 36000000, '2024-03-01 10:00:00', 'zn_songs', 1, 4, 0),
  ('R1', '2024-03-02', 3600000, '2024-03-02 01:00:00', 'zn_songs', 1, 4, 0),
  ('R1', '2024-03-02', 7200000, '2024-03-02 02:00:00', 'zn_songs', 1, 5, 0),
  ('R1', '2024-03-03', 0, '2024-03-03 00:00:00', 'zn_songs', 1, 0, 0),
  ('R1', '2024-03-03', 600000, '2024-03-03 00:10:00', 'zn_songs', 1, 0, 1),
  ('R2', '2024-03-04', 0, '2024-03-04 00:00:00', 'zn_songs', 1, 0, 0),
  ('R1', '2024-03-04', 32400000, '2024-03-04 09:00:00', 'zn_songs', 2, 3, 0),
  ('R1', '2024-03-04', 36000000, '2024-03-04 10:00:00', 'zn_songs', 3, 3, 0),
  ('R1', '2024-03-05', 0, '2024-03-05 00:00:00', 'zn_songs', 4, 0, 0),
  ('R1', '2024-03-05', 3600000, NULL, 'zn_songs', 1, 0, 0),
  ('R1', '2024-03-06', 0, '2024-03-06 00:00:00', 'zn_clips', 1, 0, 0),
  ('R1', '2024-03-06', 600000, '2024-03-06 00:10:00', 'zn_clips', 2, 0, 0),
  ('R1', '2024-03-06', 3600000, '2024-03-06 01:00:00', 'zn_commercials', 1, 0, 0),
  ('R1', '2024-03-06', 7200000, '2024-03-06 02:00:00', 'zn_dcp', 1, 0, 0);
)";

// The base class opens one schema for the whole suite, and all tests share it through catalog_ and
// schema_. A test that changes rows or columns therefore changes them for whichever test runs
// next, so it must leave the schema usable.
class HistoryReadsTest : public nuv::testing::CatalogSuite<HistoryReadsTest> {
protected:
    // The text of kTransmittedTable goes ahead of kRows because the statements run in order and
    // kRows inserts into zn_transmitted.
    static void SetUpTestSuite() { open_suite("cat_history_reads", std::string(nuv::testing::kTransmittedTable) + kRows); }
    // A fatal failure here makes GoogleTest skip the test body, so no test dereferences a catalog
    // that did not open.
    void SetUp() override { ASSERT_TRUE(catalog_); }

    // "{at} {kind} {id} {title} [{artist}] {filter}" of each play.
    static std::vector<std::string> lines(const std::vector<PlayHistoryRecord>& plays) {
        // One string per play lets a single vector comparison check order, source and texts
        // together. A play without a kind prints '-', and an empty title leaves two spaces, as in
        // "T 99  [] 1" for the deleted song.
        std::vector<std::string> found;
        for (const PlayHistoryRecord& play : plays)
            found.push_back(fmt::format("{} {} {} {} [{}] {}",
                                        nuv::domain::format_date_time_pattern(play.at, "%Y-%m-%d %H:%M"),
                                        play.kind.value_or('-'), play.id, play.title, play.artist, play.filter));
        return found;
    }
};

// Asks for the plays of song 1 itself. ABBA is passed too, yet song 2, also by ABBA, must not turn
// up: with HistorySubject::Element the name selects nothing. The initialiser is positional, so it
// depends on the field order of PlayHistoryQuery.
PlayHistoryQuery of_song(std::optional<HistorySource> only, std::optional<nuv::domain::Date> exclude = std::nullopt) {
    return {"R1", "songs", {"ABBA"}, {}, 1, HistorySubject::Element, only, exclude};
}

// The element stays song 1 whatever the other arguments are, and both sources are read with no day
// left out. The subject decides whether the names and the extra song ids count or that element
// does.
PlayHistoryQuery of_artists(std::vector<std::string> artists, std::vector<std::int64_t> songs, HistorySubject subject) {
    return {"R1", "songs", std::move(artists), std::move(songs), 1, subject, std::nullopt, std::nullopt};
}

// Plays are compared in time order across both sources. R2's row on air on 6 March also guards the
// cut-off: if the last position were taken over all channels, it would lie after every planned
// song row of R1, and s3 and s4 would vanish from the results that read both sources.
TEST_F(HistoryReadsTest, PlaysFromTheRowsOnAirAndTheStoredDays) {
    // T marks a row on air and S a stored one; the closing number is the play's filter. The time
    // agrees with RunTime in milliseconds: 36,000,000 / 3,600,000 gives 10:00.
    const std::string t1 = "2024-03-01 10:00 T 1 Alpha [ABBA] 1";
    const std::string t2 = "2024-03-02 01:00 T 1 Alpha [ABBA] 1";
    // R1 has two more stored rows of song 1 that no case expects: the one of 3 March at 00:10,
    // which has Errors set, and the one of 5 March, whose DT_StartAt is NULL.
    const std::string s1 = "2024-03-01 10:00 S 1 Alpha [ABBA] 4";
    const std::string s2 = "2024-03-02 01:00 S 1 Alpha [ABBA] 4";
    const std::string s3 = "2024-03-02 02:00 S 1 Alpha [ABBA] 5";
    const std::string s4 = "2024-03-03 00:00 S 1 Alpha [ABBA] 0";
    // With both sources, R1's last position on air is 2 March 01:00, so s1 lies before it and s2
    // exactly at it, and both drop out; s3, an hour later, stays. Leaving out 2 March removes t2
    // and s3 as well, which leaves t1 and s4. In the case with an empty first name, neither ABBA
    // nor id 2 brings in song 2's play of 4 March, because the subject falls back to element 1.
    const struct {
        const char* what;
        PlayHistoryQuery query;
        std::vector<std::string> expected;
    } cases[] = {
        {"only on air", of_song(HistorySource::Transmitted), {t1, t2}},
        {"only planned, before and after the last play on air", of_song(HistorySource::Scheduled), {s1, s2, s3, s4}},
        {"both: planned rows after the last position on air only", of_song(std::nullopt), {t1, t2, s3, s4}},
        {"both, a day left out of both sources", of_song(std::nullopt, nuv::domain::Date{2024, 3, 2}), {t1, s4}},
        {"planned, a day left out", of_song(HistorySource::Scheduled, nuv::domain::Date{2024, 3, 1}), {s2, s3, s4}},
        {"the artists and a deleted song's id",
         of_artists({"ABBA"}, {99}, HistorySubject::Artists),
         {"2024-02-28 08:00 T 99  [] 1", t1, t2, s3, s4, "2024-03-04 09:00 S 2 Beta [ABBA] 3"}},
        {"a name with a quote, bound as it is",
         of_artists({"O'Hara"}, {}, HistorySubject::Artists),
         {"2024-03-05 00:00 S 4 Delta [O'Hara] 0"}},
        {"artists or element with an empty first name: the element",
         of_artists({"", "ABBA"}, {2}, HistorySubject::ArtistsOrElement),
         {t1, t2, s3, s4}},
        {"artists or element with a name: the artists",
         of_artists({"Ève"}, {}, HistorySubject::ArtistsOrElement),
         {"2024-03-04 10:00 S 3 Gamma [Ève] 3"}},
        {"a table the database lacks", {"R1", "blocks", {}, {}, 1, HistorySubject::Element, {}, {}}, {}},
        {"another channel's rows", {"R9", "songs", {}, {}, 1, HistorySubject::Element, {}, {}}, {}},
    };
    // An unknown table or channel has to come back as a successful empty result, since an error
    // would already stop the test at the unwrapping.
    for (const auto& c : cases) {
        NUV_ASSERT_OK(const auto plays, catalog_->daily_playlists().play_history(c.query));
        EXPECT_EQ(lines(plays), c.expected) << c.what;
    }
}

// Every table with a history names its plays by the element's own title and artist.
TEST_F(HistoryReadsTest, PlaysOfClipsCommercialsAndDcpWithTheirTitleAndArtist) {
    // Clip 1, commercial 1, dcp 1 and song 1 share the same id, so these cases fail if rows are
    // matched by id without their table. Asking for clips by artist also brings in clip 2, which
    // the element query leaves out. The plans of 6 March appear beside the rows on air because
    // they come after R1's last position, 2 March 01:00.
    const struct {
        TableRef table;
        std::vector<std::string> artists;
        HistorySubject subject;
        std::vector<std::string> expected;
    } cases[] = {
        {"clips", {"Coro"}, HistorySubject::Element,
         {"2024-03-01 11:00 T 1 Sigla [Coro] 1", "2024-03-06 00:00 S 1 Sigla [Coro] 0"}},
        {"clips", {"Coro"}, HistorySubject::Artists,
         {"2024-03-01 11:00 T 1 Sigla [Coro] 1", "2024-03-06 00:00 S 1 Sigla [Coro] 0",
          "2024-03-06 00:10 S 2 Stacco [Coro] 0"}},
        {"commercials", {"Cliente"}, HistorySubject::Element,
         {"2024-03-01 12:00 T 1 Spot [Cliente] 1", "2024-03-06 01:00 S 1 Spot [Cliente] 0"}},
        {"dcp", {"Regista"}, HistorySubject::Element,
         {"2024-03-01 13:00 T 1 Film [Regista] 1", "2024-03-06 02:00 S 1 Film [Regista] 0"}},
    };
    for (const auto& c : cases) {
        const PlayHistoryQuery query{"R1", c.table, c.artists, {}, 1, c.subject, std::nullopt, std::nullopt};
        NUV_ASSERT_OK(const auto plays, catalog_->daily_playlists().play_history(query));
        EXPECT_EQ(lines(plays), c.expected) << c.table;
    }
}

// Counts the SELECT statements a read sends: one for a single source, and two when both are
// wanted, the second being the lookup of the last position on air.
TEST_F(HistoryReadsTest, OnlyBothSourcesAskForTheLastPositionOnAir) {
    nuv::db::DbSettings settings = schema_->settings();
    // Com_select is counted per session, so the counter and the read under test must use the same
    // connection. A pool of one guarantees that.
    settings.max_connections = 1;
    auto opened = mysql::connect(settings, ChannelScope::all(), {});
    ASSERT_TRUE(opened) << opened.error().message();
    mysql::MysqlCatalog& catalog = *opened->catalog;
    // The connection goes back to the pool when the lambda returns; held any longer, it would keep
    // the only connection from play_history. SHOW STATUS is not counted as a SELECT, so measuring
    // does not change the figure. The second column holds the value, the first the variable's
    // name.
    const auto selects = [&] {
        auto conn = catalog.backend().pool().acquire();
        EXPECT_TRUE(conn);
        auto rows = (*conn)->query("SHOW SESSION STATUS LIKE 'Com_select'");
        EXPECT_TRUE(rows && rows->next());
        return nuv::db::column_i64(rows->row(), nuv::db::ColumnRef(1));
    };
    const struct {
        std::optional<HistorySource> only;
        std::int64_t statements;
    } cases[] = {{HistorySource::Transmitted, 1}, {HistorySource::Scheduled, 1}, {std::nullopt, 2}};
    for (const auto& c : cases) {
        const std::int64_t before = selects();
        NUV_ASSERT_OK(const auto plays, catalog.daily_playlists().play_history(of_song(c.only)));
        // Makes sure the counted statements belong to a read that found plays, not to one that
        // gave up early.
        EXPECT_FALSE(plays.empty());
        EXPECT_EQ(selects() - before, c.statements) << (c.only ? static_cast<int>(*c.only) : -1);
    }
}

// The result pairs the song's own artists with the ids of songs by any of them or by the given
// artist. That artist widens the search but is not listed: Frida brings in song 7 and is missing
// from the names.
TEST_F(HistoryReadsTest, SongsSharingTheArtistsOfASong) {
    // For R1, ABBA gives 1, 2 and 8, Benny gives 1 and the common song 5, and Frida gives 7. R3
    // gets the same through its RefChannel_Songs. R2 still learns the artists of song 1, which is
    // R1's, but finds only its own song 6 and the common 5. Song 42 has no artists, so Ève alone
    // finds 3 and 8.
    const struct {
        const char* channel;
        std::int64_t song;
        const char* artist;
        ArtistSongs expected;
    } cases[] = {
        // ABBA twice is listed once; the given artist finds Frida's song; R2's song is not R1's.
        {"R1", 1, "Frida", {{"ABBA", "Benny"}, {1, 2, 5, 7, 8}}},
        {"R3", 1, "Frida", {{"ABBA", "Benny"}, {1, 2, 5, 7, 8}}},
        {"R2", 1, "Nobody", {{"ABBA", "Benny"}, {5, 6}}},
        {"R1", 42, "Ève", {{}, {3, 8}}},
    };
    for (const auto& c : cases) {
        NUV_ASSERT_OK(const auto shared, catalog_->daily_playlists().songs_sharing_artists(c.channel, c.song, c.artist));
        EXPECT_EQ(shared, c.expected) << c.channel << " " << c.song;
    }
}

TEST_F(HistoryReadsTest, ArtistsOfSongsAsStored) {
    // The ids are out of order and 42 has no artists: the map must simply lack that key, not hold
    // an empty list for it.
    const std::vector<std::int64_t> songs = {8, 3, 42};
    NUV_ASSERT_OK(const auto artists, catalog_->daily_playlists().artists_by_song(songs));
    EXPECT_EQ(artists, (std::map<std::int64_t, std::vector<std::string>>{{3, {"Ève"}}, {8, {"ABBA", "Ève"}}}));
    // An empty list of ids is valid input and gives an empty map, not an error.
    NUV_ASSERT_OK(const auto none, catalog_->daily_playlists().artists_by_song({}));
    EXPECT_TRUE(none.empty());
}

// A stored NULL and a missing row differ: R2's NULL reads as 0, while codes without a channel row,
// such as XX, give 15. The code matches in either case, so r1 finds R1's 20.
TEST_F(HistoryReadsTest, ColourSpanOfAChannel) {
    schema_->run("UPDATE zn_channel SET SchedulerColorTimespan=20 WHERE ID=1;"
                 "UPDATE zn_channel SET SchedulerColorTimespan=NULL WHERE ID=2;");
    const struct {
        const char* channel;
        std::int64_t expected;
    } cases[] = {{"R1", 20}, {"r1", 20}, {"R2", 0}, {"R3", 15}, {"ALL", 15}, {"CMN", 15}, {"XX", 15}};
    for (const auto& c : cases) EXPECT_EQ(catalog_->daily_playlists().scheduler_color_timespan(c.channel), c.expected) << c.channel;
    // An older channel table without the setting.
    schema_->run("ALTER TABLE zn_channel DROP COLUMN SchedulerColorTimespan");
    // The value is kept and checked only after the column is back, since the other tests share
    // this schema. Adding the column again fills all rows with its default, 15, so the 20 and the
    // NULL set above are gone by then.
    const std::int64_t without = catalog_->daily_playlists().scheduler_color_timespan("R1");
    schema_->run("ALTER TABLE zn_channel ADD COLUMN SchedulerColorTimespan int(11) DEFAULT 15");
    EXPECT_EQ(without, 15) << "without the column";
}

}  // namespace history_reads_test
