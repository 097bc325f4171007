// A table copied from another channel against the harness's MariaDB: the target's rows with
// their details and events replaced, references through the job's map, all or nothing.

#include "catalog/mysql/chcopy_db/channel_copy.hpp"
#include "catalog/server_catalog.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace channel_copy_test {

using namespace nuv::catalog;
using nuv::domain::Value;

// R1 is copied from. R2's song 90 holds the highest song ID and has an artist and an event;
// R3's rows are never touched; R5 is the target of the failing copy.
constexpr const char* kData = R"(
INSERT INTO zn_properties (ID, Channel, Description, GroupType) VALUES
  (1, 'R1', 'Lenta', 0), (2, 'R1', 'Corta', 1), (3, 'R2', 'Vecchia', 0), (4, 'R2', 'Vecchia clip', 1),
  (30, 'R3', 'Altra', 1);
INSERT INTO zn_songs (ID, Channel, Code, Title, Props) VALUES
  (1, 'R1', 'S1', 'Uno', '1, 2'), (2, 'R1', 'S2', 'Due', NULL), (90, 'R2', 'S9', 'Vecchia', '3'),
  (40, 'R3', 'S4', 'Altra', NULL), (70, 'R5', 'S7', 'Quinta', NULL);
INSERT INTO zn_songs_artist (ID, IdSong, Artist) VALUES
  (1, 1, 'A'), (2, 1, 'B'), (3, 2, 'C'), (4, 90, 'Vecchio'), (50, 40, 'X'), (51, 70, 'Q');
INSERT INTO zn_events (ID, Table_Element, ID_Element, Item, Param, Enable, TimeStart) VALUES
  (1, 'zn_songs', 1, 'JINGLE', NULL, 1, 100), (2, 'zn_songs', 1, 'AUTOMATION EXECUTE', '<ID>7</ID>', 0, 200),
  (3, 'zn_songs', 90, 'OLD', '', 1, 0), (4, 'zn_clips', 1, 'CLIP', '', 1, 0), (60, 'zn_songs', 40, 'X', '', 1, 0),
  (61, 'zn_songs', 70, 'Q', '', 1, 0);
INSERT INTO zn_clock_list (ID, Channel, Name, RulesList) VALUES (1, 'R1', 'Mattina', ''), (2, 'R2', 'Vecchio', '');
INSERT INTO zn_clock_element (ID, ID_Clock, Channel, Position, Table_Element, ID_Element) VALUES
  (1, 1, 'R1', 1, 'zn_songs', 2), (2, 1, 'R1', 2, 'zn_clips', 9), (3, 2, 'R2', 1, 'zn_songs', 90);
ALTER TABLE zn_announces DROP COLUMN Channel;
)";

// GoogleTest runs SetUpTestSuite once, so the tests share one schema loaded with kData. R1 serves
// as a source, and no two tests complete a copy of songs into the same channel, so a new test
// should take a target of its own. Copies go either through catalog_->transfers() or, when a test
// needs the progress callback or the very connection used, straight to
// mysql::chcopy_db::copy_channel_table.
class ChannelCopyTest : public nuv::testing::CatalogSuite<ChannelCopyTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_channel_copy", kData); }

    // The nullopt is the group type, so by default a request covers rows of every group;
    // PropertiesOfOneGroupOnly sets it afterwards. The last field is the name that ends up, in
    // capitals, in UPDATE_NAME of table_last_update.
    static TableCopyRequest request(std::string table, std::string source, std::string target) {
        return {std::move(table), std::nullopt, std::move(source), std::move(target), "studio1"};
    }

    // Gives -1 when no connection or no answer is had, and 0 when the query yields NULL, as MAX
    // does over no rows. The checks are EXPECT because ASSERT macros need a function returning
    // void.
    static std::int64_t number(std::string_view sql) {
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn);
        if (!conn) return -1;
        auto value = (*conn)->query_i64(sql);
        EXPECT_TRUE(value) << sql;
        return value ? value->value_or(0) : -1;
    }

    // A checksum of every table a songs copy writes.
    static std::string checksums() {
        // The sum of row checksums does not depend on row order, so no ordering is needed, and the
        // count beside it tells an empty table from one with rows. CONCAT_WS skips NULL fields, so
        // a row with a NULL title still counts. table_last_update is included so that a failed
        // copy must also undo its change marks.
        return rows_of("zn_songs", "COUNT(*), SUM(CRC32(CONCAT_WS('|', ID, Channel, Title)))") +
               rows_of("zn_songs_artist", "COUNT(*), SUM(CRC32(CONCAT_WS('|', ID, IdSong, Artist)))") +
               rows_of("zn_events", "COUNT(*), SUM(CRC32(CONCAT_WS('|', ID, Table_Element, ID_Element)))") +
               rows_of("table_last_update", "COUNT(*), SUM(CRC32(CONCAT_WS('|', TABLE_NAME, UPDATE_TIME)))");
    }
};

TEST_F(ChannelCopyTest, SongsWithArtistsAndEventsGetIdsAboveEveryIdPresent) {
    // Read before the copy, because the copy deletes the row holding the maximum. A maximum taken
    // afterwards would let ID 90 be used again without the test noticing.
    const std::int64_t songs_max = number("SELECT MAX(ID) FROM zn_songs");
    ASSERT_GE(songs_max, 90);  // R2's own row, deleted by the copy
    auto pooled = catalog_->backend().pool().acquire();
    ASSERT_TRUE(pooled);

    chcopy::IdMap map;
    // Song 1 has Props '1, 2'. Property 1 has an entry and becomes 100, property 2 has none and
    // stays 2, and the list is written back without the space, as '100,2'.
    map.record("zn_properties", 1, 100);  // properties copied earlier in the job
    // Progress counts songs, not rows: one for each deleted song, then each copied song once per
    // pass over songs, artists and events. Here that is 1 + 3 * 2 = 7, and the artists' pass
    // advances by 2 although it inserts 3 rows.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> steps;
    const auto outcome = mysql::chcopy_db::copy_channel_table(
        **pooled, mysql::chcopy_db::copy_context(catalog_->backend()), request("Songs", "R1", "R2"), map,
        [&](std::uint64_t inserted, std::uint64_t total) { steps.emplace_back(inserted, total); });
    ASSERT_TRUE(outcome) << outcome.error();

    EXPECT_EQ(outcome->removed, 1u);
    EXPECT_EQ(outcome->copied, 2u);
    EXPECT_EQ(outcome->details, 3u);
    // Events 1 and 2 belong to song 1. Event 4 also has ID_Element 1, but its Table_Element is
    // zn_clips, so matching on the ID alone would give 3.
    EXPECT_EQ(outcome->events, 2u);
    EXPECT_FALSE(outcome->note);
    EXPECT_EQ(outcome->events_to_remove, (std::vector<EventsFileRemoval>{{"zn_songs", "R2", 90}}));
    // R2's song deleted with its artist and event, then R1's 2 songs, their artists and their
    // events inserted.
    EXPECT_EQ(steps, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{1, 7}, {3, 7}, {5, 7}, {7, 7}}));

    // New IDs follow the order of the source IDs: song 1 takes the first one above the maximum and
    // song 2 the next.
    const std::int64_t uno = songs_max + 1, due = songs_max + 2;
    EXPECT_EQ(map.map_id("zn_songs", 1), uno);
    EXPECT_EQ(map.map_id("zn_songs", 2), due);
    EXPECT_EQ(rows_of("zn_songs WHERE Channel='R2'", "ID, Code, Title, Props", "ID"),
              fmt::format("{}|S1|Uno|100,2|\n{}|S2|Due||\n", uno, due));
    // The join goes through the new song IDs, so an artist still pointing at song 1 or 2 of R1
    // would be missing from this list.
    EXPECT_EQ(rows_of("zn_songs_artist a JOIN zn_songs s ON s.ID=a.IdSong WHERE s.Channel='R2'", "s.Title, a.Artist",
                      "a.ID"),
              "Uno|A|\nUno|B|\nDue|C|\n");
    EXPECT_EQ(rows_of("zn_songs_artist WHERE IdSong=90"), "");
    // Event 3 went with song 90, while event 60 belongs to R3's song 40 and must survive.
    EXPECT_EQ(rows_of("zn_events WHERE Table_Element='zn_songs' AND ID_Element IN (90, 40)", "ID"), "60|\n");
    // rows_of prints NULL and an empty text alike, hence the separate IS NULL column: JINGLE's
    // parameter must stay NULL and not turn into ''.
    EXPECT_EQ(rows_of(fmt::format("zn_events WHERE ID_Element={} AND Table_Element='zn_songs'", uno),
                      "Item, Param IS NULL, Param, Enable, TimeStart", "ID"),
              "JINGLE|1||1|100|\nAUTOMATION EXECUTE|0|<ID>7</ID>|0|200|\n");
    EXPECT_EQ(rows_of("zn_songs WHERE Channel<>'R2'", "ID", "ID"), "1|\n2|\n40|\n70|\n");

    // Song 2 has no events, so it gets no entry here. The one entry carries the new ID of song 1,
    // not the source's.
    ASSERT_EQ(outcome->events_to_save.size(), 1u);
    const CopiedEvents& saved = outcome->events_to_save[0];
    EXPECT_EQ(saved.table, "zn_songs");
    EXPECT_EQ(saved.element_id, uno);
    ASSERT_EQ(saved.events.size(), 2u);
    EXPECT_EQ(saved.events[0].item, "JINGLE");
    EXPECT_TRUE(saved.events[0].enable);
    EXPECT_EQ(saved.events[1].param, "<ID>7</ID>");
    EXPECT_EQ(saved.events[1].start, 200);
    EXPECT_FALSE(saved.events[1].enable);

    // Each table written has its mark, and the songs have a second one for the target channel,
    // with the acronym in lower case after a colon.
    EXPECT_EQ(rows_of("table_last_update WHERE TABLE_NAME IN ('zn_songs', 'zn_songs:r2', 'zn_songs_artist', "
                      "'zn_events')",
                      "TABLE_NAME, UPDATE_NAME"),
              "zn_events|STUDIO1|\nzn_songs|STUDIO1|\nzn_songs:r2|STUDIO1|\nzn_songs_artist|STUDIO1|\n");
}

// The group limits both halves of the copy: clip property 4 of R2 is deleted and property 2 of R1
// copied, while R2's property 3, of group 0, stays where it is.
TEST_F(ChannelCopyTest, PropertiesOfOneGroupOnly) {
    chcopy::IdMap map;
    TableCopyRequest group = request("properties", "R1", "R2");
    group.group_type = 1;
    const auto outcome = catalog_->transfers().copy_channel_table(group, map);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->removed, 1u);
    EXPECT_EQ(outcome->copied, 1u);
    EXPECT_TRUE(outcome->events_to_remove.empty());
    const std::int64_t copy = map.map_id("zn_properties", 2);
    // 30 is the highest property ID in the data and belongs to R3, so the new ID must clear the
    // IDs of all channels, not just the target's.
    EXPECT_GT(copy, 30);
    EXPECT_EQ(rows_of("zn_properties WHERE Channel='R2'", "ID, Description, GroupType", "ID"),
              fmt::format("3|Vecchia|0|\n{}|Corta|1|\n", copy));
    // map_id gives back the ID it was asked for when nothing is recorded, so getting 1 means that
    // property 1 has no entry.
    EXPECT_EQ(map.map_id("zn_properties", 1), 1);  // group 0 was not copied
}

TEST_F(ChannelCopyTest, ClockElementsTakeTheNewClockAndSong) {
    chcopy::IdMap map;
    // The songs go first and share the map with the clocks. Without their entries the clock
    // element that plays song 2 would keep pointing at R1's song.
    ASSERT_TRUE(catalog_->transfers().copy_channel_table(request("songs", "R1", "R4"), map));
    const auto outcome = catalog_->transfers().copy_channel_table(request("clock_list", "R1", "R4"), map);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->removed, 0u);
    EXPECT_EQ(outcome->copied, 1u);
    EXPECT_EQ(outcome->details, 2u);
    EXPECT_EQ(outcome->events, 0u);
    // The first element must name the new clock and the new song. The second refers to clip 9,
    // which this map knows nothing about, so its ID is carried over as it is.
    const std::int64_t clock = map.map_id("zn_clock_list", 1);
    EXPECT_GT(clock, 2);
    EXPECT_EQ(rows_of("zn_clock_element WHERE Channel='R4'", "ID_Clock, Position, Table_Element, ID_Element", "ID"),
              fmt::format("{}|1|zn_songs|{}|\n{}|2|zn_clips|9|\n", clock, map.map_id("zn_songs", 2), clock));
    // Guards the expectation above: had the song not been recorded, map_id would answer 2 on both
    // sides and an unmapped reference would pass.
    EXPECT_NE(map.map_id("zn_songs", 2), 2);
    EXPECT_EQ(rows_of("zn_clock_element WHERE Channel='R2'", "ID_Clock, ID_Element"), "2|90|\n");
}

TEST_F(ChannelCopyTest, FailingEventsInsertLeavesEverythingAsItWas) {
    // Events are the last of the three passes, so by the time the trigger refuses the insert, R5's
    // old rows are deleted and the new songs and artists written. Undoing it therefore has real
    // work to do.
    schema_->run("CREATE TRIGGER no_events BEFORE INSERT ON zn_events FOR EACH ROW "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'eventi rifiutati'");
    const std::string before = checksums();
    chcopy::IdMap map;
    map.record("zn_properties", 1, 100);
    // The map already holds an entry from earlier in the job. Comparing with this copy shows that
    // a failure drops the new song IDs but keeps that entry, which a plain clearing of the map
    // would lose.
    const chcopy::IdMap kept = map;
    const auto outcome = catalog_->transfers().copy_channel_table(request("songs", "R1", "R5"), map);
    // Dropped before the first ASSERT, which would leave the test at once and let the trigger
    // break later inserts of events in the shared schema.
    schema_->run("DROP TRIGGER no_events");
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message(), "database: eventi rifiutati");
    EXPECT_EQ(checksums(), before);
    EXPECT_EQ(map, kept);
    EXPECT_EQ(rows_of("zn_songs WHERE Channel='R5'", "ID, Title"), "70|Quinta|\n");
}

TEST_F(ChannelCopyTest, ChannelCopiedOntoItselfIsRefusedBeforeAnyStatement) {
    auto pooled = catalog_->backend().pool().acquire();
    ASSERT_TRUE(pooled);
    // The counter belongs to the session, so the copy under test has to run on this same
    // connection for its statements to show up.
    const auto questions = [&] {
        return (*pooled)
            ->query_i64("SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS WHERE VARIABLE_NAME='QUESTIONS'")
            ->value_or(0);
    };
    const std::int64_t first = questions();
    // Reading the counter is itself a statement. If the readings give 10, 11 and 12, one reading
    // costs 1; a copy that sends nothing then leaves 13, and 13 - 12 - 1 is 0.
    const std::int64_t reading = questions() - first;
    const std::int64_t before = questions();
    chcopy::IdMap map;
    // The two acronyms differ only in case and still count as one channel. The message repeats the
    // source as it was written, r1.
    const auto outcome = mysql::chcopy_db::copy_channel_table(
        **pooled, mysql::chcopy_db::copy_context(catalog_->backend()), request("songs", "r1", "R1"), map);
    EXPECT_EQ(questions() - before - reading, 0);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message(),
              "non si importa dal canale r1 (dev'essere un altro canale dello stesso tipo)");
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(rows_of("zn_songs WHERE Channel='R1'", "ID, Title"), "1|Uno|\n2|Due|\n");
}

TEST_F(ChannelCopyTest, TablesOutsideTheListOrWithoutChannel) {
    chcopy::IdMap map;
    // Names are taken without the zn_ prefix, so zn_songs is refused although the table exists.
    // Case does not matter, as Songs and Announces elsewhere show, but a near match such as song
    // does.
    for (const char* table : {"zn_songs", "song", "events"}) {
        const auto outcome = catalog_->transfers().copy_channel_table(request(table, "R1", "R2"), map);
        ASSERT_FALSE(outcome) << table;
        EXPECT_EQ(outcome.error().message(), fmt::format("tabella {} sconosciuta", table));
    }
    // kData drops the Channel column of this table. That is a success with a note, not an error,
    // so a job over several tables can go on past it.
    const auto announces = catalog_->transfers().copy_channel_table(request("Announces", "R1", "R2"), map);
    ASSERT_TRUE(announces) << announces.error();
    EXPECT_EQ(announces->note, "zn_announces non ha la colonna Channel");
    EXPECT_EQ(announces->copied + announces->removed, 0u);
    EXPECT_TRUE(map.empty());
}

TEST_F(ChannelCopyTest, SourceWithoutRowsStillEmptiesTheTarget) {
    chcopy::IdMap map;
    // Fills R6 with R1's two songs so that the next copy has something to delete.
    ASSERT_TRUE(catalog_->transfers().copy_channel_table(request("songs", "R1", "R6"), map));
    const auto outcome = catalog_->transfers().copy_channel_table(request("songs", "R7", "R6"), map);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->removed, 2u);
    EXPECT_EQ(outcome->copied, 0u);
    // Both songs are removed, but just the one with events is listed. The map still gives its ID
    // in R6, since the second copy inserted nothing to replace the entry.
    EXPECT_EQ(outcome->events_to_remove,
              (std::vector<EventsFileRemoval>{{"zn_songs", "R6", map.map_id("zn_songs", 1)}}));
    EXPECT_TRUE(outcome->events_to_save.empty());
    EXPECT_EQ(rows_of("zn_songs WHERE Channel='R6'"), "");
}

TEST_F(ChannelCopyTest, ManyRowsKeepTheirDetailsAcrossPages) {
    constexpr const char* kDigits = "(SELECT 0 d UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL "
                                    "SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL "
                                    "SELECT 8 UNION ALL SELECT 9)";
    // Five digits crossed give 1 to 100000, cut at 12001, so the song IDs run from 1001 to 13001.
    // The artists go in by descending song ID: the first artist row belongs to the last song, and
    // a copy pairing the two by position would mix them up.
    schema_->run(fmt::format("INSERT INTO zn_songs (ID, Channel, Title) SELECT 1000 + i, 'R8', CONCAT('T', i) FROM "
                             "(SELECT 1 + a.d + 10 * b.d + 100 * c.d + 1000 * e.d + 10000 * f.d AS i FROM {0} a, "
                             "{0} b, {0} c, {0} e, {0} f) n WHERE i <= 12001; ",
                             kDigits) +
                 "INSERT INTO zn_songs_artist (IdSong, Artist) SELECT ID, CONCAT('A', Title) FROM zn_songs "
                 "WHERE Channel='R8' ORDER BY ID DESC");
    chcopy::IdMap map;
    const auto outcome = catalog_->transfers().copy_channel_table(request("songs", "R8", "R9"), map);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->copied, 12001u);
    EXPECT_EQ(outcome->details, 12001u);
    // The width of the ID range equals the row count, so the new IDs have no gaps even across
    // batches.
    EXPECT_EQ(number("SELECT MAX(ID) - MIN(ID) + 1 FROM zn_songs WHERE Channel='R9'"), 12001);
    // Every artist text is 'A' plus its song's title, so each row that landed on the wrong song
    // lowers this count.
    EXPECT_EQ(number("SELECT COUNT(*) FROM zn_songs_artist a JOIN zn_songs s ON s.ID=a.IdSong "
                     "WHERE s.Channel='R9' AND a.Artist=CONCAT('A', s.Title)"),
              12001);
    // 13001 is 1000 + 12001, the last source row, whose title is T12001; its entry must have been
    // recorded as well.
    EXPECT_EQ(map.map_id("zn_songs", 13001), number("SELECT ID FROM zn_songs WHERE Channel='R9' AND Title='T12001'"));
}

// A second copy into the same channel deletes the first one's rows, details and events a slice
// of songs at a time, reporting progress as it deletes, and leaves nothing of them behind.
TEST_F(ChannelCopyTest, ACopyAgainDeletesThePreviousCopyAndReportsItsProgress) {
    // seq_1_to_2500 is a virtual table of MariaDB's Sequence engine. Even numbers get an event, so
    // 1,250 of the 2,500 songs have one.
    schema_->run("INSERT INTO zn_songs (ID, Channel, Title) SELECT 100000 + seq, 'RA', CONCAT('RA', seq) "
                 "FROM seq_1_to_2500; "
                 "INSERT INTO zn_songs_artist (IdSong, Artist) SELECT 100000 + seq, CONCAT('RA', seq) FROM seq_1_to_2500; "
                 "INSERT INTO zn_events (Table_Element, ID_Element, Item) SELECT 'zn_songs', 100000 + seq, 'RA' "
                 "FROM seq_1_to_2500 WHERE seq % 2 = 0");
    chcopy::IdMap first;
    ASSERT_TRUE(catalog_->transfers().copy_channel_table(request("songs", "RA", "RB"), first));
    // Taken now because the second copy deletes these rows. The text has the same form as the one
    // built from events_to_remove below, so the comparison covers the order by ID as well as the
    // set.
    const std::string with_events = rows_of(
        "zn_songs WHERE Channel='RB' AND ID IN (SELECT ID_Element FROM zn_events WHERE Table_Element='zn_songs')", "ID",
        "ID");
    const std::int64_t first_max = number("SELECT MAX(ID) FROM zn_songs WHERE Channel='RB'");

    auto pooled = catalog_->backend().pool().acquire();
    ASSERT_TRUE(pooled);
    chcopy::IdMap again;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> steps;
    const auto outcome = mysql::chcopy_db::copy_channel_table(
        **pooled, mysql::chcopy_db::copy_context(catalog_->backend()), request("songs", "RA", "RB"), again,
        [&](std::uint64_t done, std::uint64_t total) { steps.emplace_back(done, total); });
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->removed, 2500u);
    EXPECT_EQ(outcome->copied, 2500u);
    std::string removed;
    for (const EventsFileRemoval& removal : outcome->events_to_remove) {
        EXPECT_EQ(removal.channel, "RB");
        removed += fmt::format("{}|\n", removal.element_id);
    }
    EXPECT_EQ(removed, with_events);

    // 2,500 songs deleted with their details, then 2,500 songs copied in three passes (songs,
    // artists, events); the progress moves while the old ones go.
    ASSERT_FALSE(steps.empty());
    // A first report below 2500 means that the deletion was reported in parts and not as one step
    // at its end.
    EXPECT_LT(steps.front().first, 2500u);
    // 2,500 deleted songs plus three passes over 2,500 copied ones make 10,000.
    EXPECT_EQ(steps.back(), (std::pair<std::uint64_t, std::uint64_t>{10000, 10000}));
    for (std::size_t i = 1; i < steps.size(); ++i) {
        EXPECT_GT(steps[i].first, steps[i - 1].first);
        EXPECT_EQ(steps[i].second, 10000u);
    }

    EXPECT_GT(number("SELECT MIN(ID) FROM zn_songs WHERE Channel='RB'"), first_max);
    EXPECT_EQ(number("SELECT COUNT(*) FROM zn_songs WHERE Channel='RB'"), 2500);
    // 2,500 artists of RA and 2,500 of the new copy. Artists left over from the first copy would
    // raise this to 7,500, even though their songs are gone.
    EXPECT_EQ(number("SELECT COUNT(*) FROM zn_songs_artist WHERE Artist LIKE 'RA%'"), 5000);
    EXPECT_EQ(number("SELECT COUNT(*) FROM zn_songs_artist a JOIN zn_songs s ON s.ID=a.IdSong "
                     "WHERE s.Channel='RB' AND a.Artist=s.Title"),
              2500);
    // 1,250 events of the source and 1,250 of the second copy; the next check shows that the
    // latter hang on songs now in RB.
    EXPECT_EQ(number("SELECT COUNT(*) FROM zn_events WHERE Item='RA'"), 2500);
    EXPECT_EQ(number("SELECT COUNT(*) FROM zn_events e JOIN zn_songs s ON s.ID=e.ID_Element "
                     "WHERE e.Item='RA' AND s.Channel='RB'"),
              1250);
}

}  // namespace channel_copy_test
