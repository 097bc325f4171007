// Deleting catalog records against the harness's MariaDB: the records with their link rows
// and stamps in one transaction, the refusals for locks and uses, the media and files handed
// back, and failures that must leave every table as it was.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/server_catalog.hpp"
#include "config/files.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"
#include "db/transaction.hpp"
#include "domain/text.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <thread>

namespace delete_elements_test {

using namespace nuv::catalog;
using mysql::MysqlCatalog;
using nuv::domain::DateTime;
using nuv::testing::ScratchSchema;

const DateTime kNow{2025, 3, 10, 15, 30, 0, 0};

// Source 31 gives the folder from which the image paths are built, and clock 71 gives the name
// shown when a record is refused as used. RAD is the one acronym listed, which decides whether a
// named list hands back a file.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name) VALUES (1, 'RAD', 'Radio');
INSERT INTO zn_source (ID, Name, Path) VALUES (31, 'Musica', 'D:\\Media');
INSERT INTO zn_clock_list (ID, Channel, Name) VALUES (71, 'RAD', 'Mattino');
)";

// The catalog is opened once for the suite, so the tests work on IDs of their own and drop the
// triggers they create, which would otherwise fire on later deletions too.
class DeleteElementsTest : public nuv::testing::CatalogSuite<DeleteElementsTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_delete", kData); }

    // The default lock name is in lower case on purpose: the tables hold PC1, so a record locked
    // by PC1 can be deleted, and stamps come out as PC1, only if the name's case is evened out.
    static CatalogResult<DeleteOutcome> remove(TableRef table, std::vector<std::int64_t> ids,
                                               std::string lock_name = "pc1") {
        return catalog_->elements().delete_elements(DeleteRequest{table, std::move(ids), std::move(lock_name), kNow});
    }
    // For deletions expected to go through; a refused record still counts as that, since refusals
    // are part of the outcome. An error is reported as a test failure and replaced by an empty
    // outcome, so the caller can go on with its comparisons.
    static DeleteOutcome removed(TableRef table, std::vector<std::int64_t> ids) {
        auto outcome = remove(table, std::move(ids));
        EXPECT_TRUE(outcome.has_value()) << (outcome ? "" : outcome.error().message());
        return outcome ? std::move(outcome).value() : DeleteOutcome{};
    }

    // Every row of a table as text, in a fixed order.
    static std::string rows_of(std::string_view table, std::string_view order = "1") {
        return nuv::testing::rows_text(*catalog_, table, "*", order);
    }
    // Reads over a connection from the pool, outside the deletion's transaction, and so sees what
    // was committed. A failed query or a NULL gives -1, which no COUNT can return.
    static std::int64_t count(std::string_view sql) {
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn.has_value());
        auto value = (*conn)->query_i64(sql);
        EXPECT_TRUE(value.has_value()) << sql;
        return value ? value->value_or(-1) : -1;
    }
};

// All expected log entries share the same third field, so the tests spell out only the channel and
// the text.
LogEntry line(std::string channel, std::string text) { return {std::move(channel), std::move(text), 7}; }

// Each table touched is stamped under its plain name, and zn_songs also once per channel: cmn for
// song 2's empty channel, rad for song 1's. Byte order puts ':' before '_', hence zn_songs:rad
// ahead of zn_songs_artist.
TEST_F(DeleteElementsTest, ASongGoesWithItsEventsArtistsAndStamps) {
    // seq_1_to_5 is a virtual table of MariaDB's Sequence engine, so that SELECT adds five events
    // for song 1. The clip's event with the same ID 1 must survive, as it differs only in its
    // table. The triggers copy each stamp to stamp_log, where N keeps the order of writing; both
    // INSERT and UPDATE are watched because a stamp's row may exist already.
    schema_->run(R"(
INSERT INTO zn_songs (ID, Channel, Title, Artist, Source, Filename, FileAudio, RadioFileAudio, ID_Universal, Image)
VALUES (1, 'RAD', 'Uno', 'Modugno', '31', 'uno.mp3', 'uno.wav', NULL, 'U-1', 'METADATA\\uno.jpg'),
       (2, '', 'Due', 'Mina', ' 99 ', 'due.mp3', NULL, NULL, NULL, 'metadata\\shared.jpg'),
       (3, 'RAD', 'Tre', 'Tre', '31', 'tre.mp3', NULL, NULL, NULL, 'metadata\\shared.jpg');
INSERT INTO zn_events (Table_Element, ID_Element) SELECT 'zn_songs', 1 FROM seq_1_to_5;
INSERT INTO zn_events (Table_Element, ID_Element) VALUES ('zn_clips', 1), ('zn_songs', 3);
INSERT INTO zn_songs_artist (IdSong, Artist) VALUES (1, 'Modugno'), (1, 'Dalla'), (2, 'Mina'), (3, 'Tre');
CREATE TABLE stamp_log (N int AUTO_INCREMENT PRIMARY KEY, TABLE_NAME varchar(255), UPDATE_NAME varchar(255));
CREATE TRIGGER stamp_inserted AFTER INSERT ON table_last_update FOR EACH ROW
  INSERT INTO stamp_log (TABLE_NAME, UPDATE_NAME) VALUES (NEW.TABLE_NAME, NEW.UPDATE_NAME);
CREATE TRIGGER stamp_updated AFTER UPDATE ON table_last_update FOR EACH ROW
  INSERT INTO stamp_log (TABLE_NAME, UPDATE_NAME) VALUES (NEW.TABLE_NAME, NEW.UPDATE_NAME);
)");
    // 99 has no record and 1 is asked for twice: the unknown ID is neither deleted nor refused,
    // and the repeated one is handled once.
    const DeleteOutcome outcome = removed("songs", {1, 2, 99, 1});
    EXPECT_EQ(outcome.deleted, (std::vector<std::int64_t>{1, 2}));
    EXPECT_TRUE(outcome.refused.empty());
    // Media fields come back as stored: the source " 99 " keeps its blanks although no source has
    // that ID, and NULL columns become empty strings.
    EXPECT_EQ(outcome.media, (std::vector<ElementMedia>{{"Uno", "31", "uno.mp3", "uno.wav", "", "U-1"},
                                                        {"Due", " 99 ", "due.mp3", "", "", ""}}));
    // Song 2's image is also song 3's: it stays.
    EXPECT_EQ(outcome.files, (std::vector<EventsFileRef>{file_ref::Path{"D:\\Media\\METADATA\\", "uno.jpg"},
                                                         file_ref::ElementEvents{"zn_songs", "RAD", 1}}));
    // A link table gets a line only when rows were removed from it: song 2 has no events, so it
    // has no zn_events line and no events file above. The lines of one record stay together, in
    // the order of the records.
    EXPECT_EQ(outcome.log,
              (std::vector<LogEntry>{
                  line("RAD", "Remove element from zn_songs: Uno - Modugno"),
                  line("RAD", "Remove executed"),
                  line("RAD", "Remove element to link table zn_events ID_ELEMENT=1 AND TABLE_ELEMENT='zn_songs' "
                              "Rows removed 5"),
                  line("RAD", "Remove element to link table zn_songs_artist IDSONG=1 Rows removed 2"),
                  line("", "Remove element from zn_songs: Due - Mina"),
                  line("", "Remove executed"),
                  line("", "Remove element to link table zn_songs_artist IDSONG=2 Rows removed 1"),
              }));
    EXPECT_EQ(count("SELECT COUNT(*) FROM zn_songs WHERE ID IN (1, 2)"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM zn_songs WHERE ID = 3"), 1);
    // The search relies on the text form of a row, where a bar follows each column. The bar after
    // the 1 keeps IDs such as 10 from matching.
    EXPECT_EQ(rows_of("zn_events", "Table_Element, ID_Element").find("zn_songs|1|"), std::string::npos);
    EXPECT_EQ(count("SELECT COUNT(*) FROM zn_events"), 2);  // the clip's and song 3's
    // Four artist rows were inserted, and the one left is the fourth: ID 4, song 3.
    EXPECT_EQ(rows_of("zn_songs_artist", "ID"), "4|3|Tre|\n");
    // Each stamp once, in the byte order of the keys, under the caller's lock name.
    EXPECT_EQ(rows_of("stamp_log", "N"), "1|zn_events|PC1|\n2|zn_songs|PC1|\n3|zn_songs:cmn|PC1|\n"
                                         "4|zn_songs:rad|PC1|\n5|zn_songs_artist|PC1|\n");
    // A later test creates a stamp_log of its own, with other columns, so this one has to go along
    // with its triggers.
    schema_->run("DROP TRIGGER stamp_inserted; DROP TRIGGER stamp_updated; DROP TABLE stamp_log");
}

// Song 61 is locked by another computer, 62 by the caller itself, 63 is used by a clock, and 64 is
// both locked and used. Only 62 may go: a caller's own lock does not stop it.
TEST_F(DeleteElementsTest, LockedAndUsedRecordsAreRefused) {
    schema_->run(R"(
INSERT INTO zn_songs (ID, Channel, Title, Artist) VALUES
  (61, 'RAD', 'Bloccata', 'A'), (62, 'RAD', 'Mia', 'B'), (63, 'RAD', 'Usata', 'C'), (64, 'RAD', 'Entrambe', '');
INSERT INTO table_record_lock (TABLE_NAME, ID_ELEMENT, LOCK_NAME) VALUES
  ('zn_songs', 61, 'PC2'), ('zn_songs', 62, 'PC1'), ('zn_songs', 64, 'PC2');
INSERT INTO zn_clock_element (ID_Clock, Table_Element, ID_Element) VALUES (71, 'zn_songs', 63), (71, 'zn_songs', 64);
)");
    const DeleteOutcome outcome = removed("songs", {63, 61, 62, 64});
    EXPECT_EQ(outcome.deleted, (std::vector<std::int64_t>{62}));
    // Locked records come first, then used ones, whatever the order asked: {63, 61, 62, 64} gives
    // 61, 64, 63. Song 64 appears once, with the lock as its reason. Its artist is empty, so its
    // label is the title without a dash.
    EXPECT_EQ(outcome.refused, (std::vector<DeleteRefusal>{{"Bloccata - A", "in modifica su un altro computer", 61},
                                                           {"Entrambe", "in modifica su un altro computer", 64},
                                                           {"Usata - C", "usato da Clock : Mattino", 63}}));
    // A refusal for use is logged, one for a lock is not, so 61 and 64 leave no line here.
    EXPECT_EQ(outcome.log, (std::vector<LogEntry>{
                               line("RAD", "Remove not executed because element used : Clock : Mattino"),
                               line("RAD", "Remove element from zn_songs: Mia - B"),
                               line("RAD", "Remove executed"),
                           }));
    EXPECT_EQ(count("SELECT COUNT(*) FROM zn_songs WHERE ID IN (61, 63, 64)"), 3);

    // Nothing to delete: the transaction commits empty and stamps nothing.
    const std::string stamps = rows_of("table_last_update", "TABLE_NAME");
    const DeleteOutcome none = removed("songs", {61, 64});
    EXPECT_TRUE(none.deleted.empty());
    EXPECT_EQ(none.refused.size(), 2u);
    // Both songs are stopped by their locks, 64 before its use comes into play, and lock refusals
    // write no log line.
    EXPECT_TRUE(none.log.empty());
    EXPECT_EQ(rows_of("table_last_update", "TABLE_NAME"), stamps);

    // Without a lock table nothing is locked.
    schema_->run("RENAME TABLE table_record_lock TO record_lock_away");
    // The rename keeps the lock rows, so song 61 is deleted while its lock still exists in the
    // table set aside. The table gets its name back before the check.
    const DeleteOutcome unlocked = removed("songs", {61});
    schema_->run("RENAME TABLE record_lock_away TO table_record_lock");
    EXPECT_EQ(unlocked.deleted, (std::vector<std::int64_t>{61}));
}

// Locks and uses must be read after the deletion has obtained the record's row. Read earlier, they
// would miss what another user commits during the wait, and the song would be deleted while locked
// or placed in a clock.
TEST_F(DeleteElementsTest, WhatArrivesWhileTheDeletionWaitsForItsRecordIsSeen) {
    schema_->run("INSERT INTO zn_songs (ID, Channel, Title, Artist) VALUES (26, 'RAD', 'Contesa', 'A'), "
                 "(27, 'RAD', 'Piazzata', 'B')");
    struct Case {
        std::int64_t id;
        std::string arriving;  // committed by the other user once the deletion waits
        DeleteRefusal refusal;
    };
    const std::vector<Case> cases = {
        {26, "INSERT INTO table_record_lock (TABLE_NAME, ID_ELEMENT, LOCK_NAME) VALUES ('zn_songs', 26, 'PC2')",
         {"Contesa - A", "in modifica su un altro computer", 26}},
        {27, "INSERT INTO zn_clock_element (ID_Clock, Table_Element, ID_Element) VALUES (71, 'zn_songs', 27)",
         {"Piazzata - B", "usato da Clock : Mattino", 27}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arriving);
        // The other user needs a connection of its own, because its transaction stays open while
        // the deletion runs its own on another one.
        NUV_ASSERT_OK(nuv::db::Connection other,
                      nuv::db::Connection::open(nuv::db::connect_options(schema_->settings())));
        // The other user holds the record's row while the deletion starts...
        NUV_ASSERT_OK(nuv::db::Transaction held, nuv::db::Transaction::begin(other));
        // FOR UPDATE takes an exclusive lock on the song's row and keeps it until the transaction
        // ends, so the deletion has to stop there.
        NUV_EXPECT_OK(held.connection().query_i64("SELECT ID FROM zn_songs WHERE ID=? FOR UPDATE", {c.id}));
        std::optional<CatalogResult<DeleteOutcome>> outcome;
        // The deletion blocks, so it needs a thread. It writes outcome, which this thread reads
        // only after the join, and so no other synchronisation is needed.
        std::thread deletion([&] { outcome = remove("songs", {c.id}); });
        // ... and, once the deletion waits for that row, commits a lock or a placement of it.
        const bool waited = nuv::testing::until_a_statement_waits(held.connection());
        // The insert runs in the same transaction that holds the row, so the commit publishes the
        // lock or placement and frees the row together. Up to here failures are only recorded: a
        // fatal check would leave the function with the thread still joinable, which ends the
        // program.
        NUV_EXPECT_OK(held.connection().execute(c.arriving));
        NUV_EXPECT_OK(held.commit());
        deletion.join();
        // Without a real wait the case would prove nothing, as the deletion might have started
        // after the commit.
        EXPECT_TRUE(waited) << "the deletion never waited for the record's row";
        ASSERT_TRUE(outcome.has_value());
        ASSERT_TRUE(outcome->has_value()) << outcome->error().message();
        EXPECT_TRUE((*outcome)->deleted.empty());
        // What arrived late is an ordinary refusal, with the same wording as when it was there
        // from the start, and not an error.
        EXPECT_EQ((*outcome)->refused, (std::vector<DeleteRefusal>{c.refusal}));
        EXPECT_EQ(count(fmt::format("SELECT COUNT(*) FROM zn_songs WHERE ID = {}", c.id)), 1);
    }
}

// Three failures at later and later points: a link table's delete, the delete of the songs
// themselves, and the last stamp. After each one the four tables are compared with their state
// before it, and each trigger is dropped before the next is tried.
TEST_F(DeleteElementsTest, AFailureInTheMiddleLeavesEverythingAsItWas) {
    schema_->run(R"(
INSERT INTO zn_songs (ID, Channel, Title, Artist) VALUES (11, 'RAD', 'Undici', 'A'), (12, 'RAD', 'Dodici', 'B');
INSERT INTO zn_events (Table_Element, ID_Element) VALUES ('zn_songs', 11), ('zn_songs', 12);
INSERT INTO zn_songs_artist (IdSong, Artist) VALUES (11, 'A'), (12, 'B');
CREATE TRIGGER artist_kept BEFORE DELETE ON zn_songs_artist FOR EACH ROW
  IF OLD.IdSong = 12 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'artista protetto'; END IF;
)");
    // The stamps are part of the snapshot, so a deletion that is rolled back but still announces a
    // change would be noticed.
    const auto snapshot = [] {
        return rows_of("zn_songs") + rows_of("zn_events") + rows_of("zn_songs_artist") +
               rows_of("table_last_update", "TABLE_NAME");
    };
    const std::string before = snapshot();
    // Song 11 and its link rows are deleted first; song 12's artists fail.
    const auto failed = remove("songs", {11, 12});
    ASSERT_FALSE(failed.has_value());
    // SIGNAL with SQLSTATE 45000 raises a user-defined error, and its text comes back behind the
    // prefix "database: ". The exact message shows that the trigger caused the failure and not
    // something else.
    EXPECT_EQ(failed.error().message(), "database: artista protetto");
    EXPECT_EQ(snapshot(), before);
    schema_->run("DROP TRIGGER artist_kept");

    // The final delete of the records fails: their link rows stay too.
    schema_->run("CREATE TRIGGER song_kept BEFORE DELETE ON zn_songs FOR EACH ROW "
                 "IF OLD.ID = 12 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'canzone protetta'; END IF");
    // Link rows are deleted before the records, so by the time song 12 is refused the events and
    // artists of both songs are already gone within the transaction; only the rollback brings them
    // back.
    const auto final_failed = remove("songs", {11, 12});
    ASSERT_FALSE(final_failed.has_value());
    EXPECT_EQ(final_failed.error().message(), "database: canzone protetta");
    EXPECT_EQ(snapshot(), before);
    schema_->run("DROP TRIGGER song_kept");

    // The stamps belong to the transaction: the last one failing undoes the others.
    schema_->run(R"(
CREATE TABLE stamp_log (TABLE_NAME varchar(255));
CREATE TRIGGER stamp_logged AFTER INSERT ON table_last_update FOR EACH ROW
  INSERT INTO stamp_log VALUES (NEW.TABLE_NAME);
CREATE TRIGGER stamp_refused BEFORE INSERT ON table_last_update FOR EACH ROW
  IF NEW.TABLE_NAME = 'zn_songs_artist' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'timbro rifiutato'; END IF;
CREATE TRIGGER stamp_touched AFTER UPDATE ON table_last_update FOR EACH ROW
  INSERT INTO stamp_log VALUES (NEW.TABLE_NAME);
CREATE TRIGGER stamp_refused_again BEFORE UPDATE ON table_last_update FOR EACH ROW
  IF NEW.TABLE_NAME = 'zn_songs_artist' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'timbro rifiutato'; END IF;
)");
    // zn_songs_artist is the last key in byte order, after zn_events, zn_songs and zn_songs:rad,
    // so refusing it fails the deletion once the others are written. The refusal is set for INSERT
    // and UPDATE alike, since earlier deletions may have left a stamp to update.
    const auto stamp_failed = remove("songs", {11, 12});
    ASSERT_FALSE(stamp_failed.has_value());
    EXPECT_EQ(stamp_failed.error().message(), "database: timbro rifiutato");
    EXPECT_EQ(snapshot(), before);
    // The rows that the AFTER triggers wrote belong to the same transaction and vanish with it, so
    // an empty log shows that no stamp outlived the failure.
    EXPECT_EQ(count("SELECT COUNT(*) FROM stamp_log"), 0);
    schema_->run("DROP TRIGGER stamp_logged; DROP TRIGGER stamp_refused; DROP TRIGGER stamp_touched; "
                 "DROP TRIGGER stamp_refused_again; DROP TABLE stamp_log");

    // With the triggers gone the same request succeeds, so the three failures left nothing behind
    // that blocks these songs.
    const DeleteOutcome outcome = removed("songs", {11, 12});
    EXPECT_EQ(outcome.deleted, (std::vector<std::int64_t>{11, 12}));
}

TEST_F(DeleteElementsTest, TablesWithoutRulesAndEmptyRequests) {
    // These tables can be named in a request but have no deletion rule, so the whole request fails
    // with an error instead of refusing single records.
    for (const TableRef table : {TableRef("playlist"), TableRef("channel"), TableRef("song_packet"),
                                 TableRef("properties_songs"), TableRef("recyclebin")}) {
        const auto refused = remove(table, {1});
        ASSERT_FALSE(refused.has_value()) << table.name();
        EXPECT_EQ(refused.error().message(), fmt::format("database: la cancellazione da {} non è prevista", table));
    }
    // No statement at all for no ids: with the fresh catalog's one connection held, any
    // statement would open a second one.
    auto fresh = mysql::connect(schema_->settings(), ChannelScope::all(), {});
    ASSERT_TRUE(fresh.has_value());
    auto held = fresh->catalog->backend().pool().acquire();
    ASSERT_TRUE(held.has_value());
    // This has to hold before the loop: the unchanged count after it means something only if the
    // pool's single connection is the one held here.
    ASSERT_EQ(fresh->catalog->backend().pool().open_connections(), 1u);
    for (const TableRef table : {TableRef("songs"), TableRef("origin"), TableRef("properties")}) {
        // An empty list is a success with an empty outcome, which differs from the error given for
        // a table without a rule.
        const auto outcome = fresh->catalog->elements().delete_elements(DeleteRequest{table, {}, "PC1", kNow});
        ASSERT_TRUE(outcome.has_value()) << table.name() << ": " << outcome.error();
        EXPECT_EQ(*outcome, DeleteOutcome{});
    }
    EXPECT_EQ(fresh->catalog->backend().pool().open_connections(), 1u);
}

// A programme's media are its segments' files: each entry takes title and source from the
// programme and the file name from the segment, so prog.mp4 is not listed. Segment 3 belongs to
// programme 42 and must be left alone.
TEST_F(DeleteElementsTest, ProgramsReportTheMediaOfTheirSegments) {
    schema_->run(R"(
INSERT INTO zn_programs (ID, Channel, Title, Source, Filename, Image) VALUES
  (41, 'RAD', 'Notiziario', '31', 'prog.mp4', 'METADATA\\p.jpg');
INSERT INTO zn_programs_segment (ID, ID_Element, Filename, Image) VALUES
  (1, 41, 'seg1.mp4', 'Metadata\\s1.jpg'), (2, 41, 'seg2.mp4', NULL), (3, 42, 'other.mp4', NULL);
INSERT INTO zn_events (Table_Element, ID_Element) VALUES ('zn_programs', 41);
)");
    const DeleteOutcome outcome = removed("programs", {41});
    EXPECT_EQ(outcome.media, (std::vector<ElementMedia>{{"Notiziario", "31", "seg1.mp4", "", "", ""},
                                                        {"Notiziario", "31", "seg2.mp4", "", "", ""}}));
    // The path joins the source's folder with the image's own folder as stored, so the case of
    // Metadata is kept, and the file name stays apart. Segment 2 has no image and adds nothing.
    EXPECT_EQ(outcome.files, (std::vector<EventsFileRef>{file_ref::ElementEvents{"zn_programs", "RAD", 41},
                                                         file_ref::Path{"D:\\Media\\Metadata\\", "s1.jpg"}}));
    EXPECT_EQ(outcome.log.back(),
              line("RAD", "Remove element to link table zn_programs_segment ID_ELEMENT=41 Rows removed 2"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM zn_programs_segment"), 1);
    // The count is 5 only if all the names are there: programmes and segments are stamped both
    // plainly and for the channel, while for zn_events only the plain name is looked for.
    EXPECT_EQ(count("SELECT COUNT(*) FROM table_last_update WHERE TABLE_NAME IN ('zn_programs', 'zn_programs:rad', "
                    "'zn_programs_segment', 'zn_programs_segment:rad', 'zn_events')"),
              5);
}

TEST_F(DeleteElementsTest, ClocksOfTheCommonChannelAndNamedLists) {
    schema_->run(R"(
INSERT INTO zn_clock_list (ID, Channel, Name) VALUES (51, '', 'Notte');
INSERT INTO zn_clock_element (ID_Clock, Table_Element, ID_Element) VALUES (51, 'zn_songs', 1), (51, 'zn_clips', 2);
INSERT INTO zn_events (Table_Element, ID_Element) VALUES ('zn_clock_list', 51);
INSERT INTO zn_manual_playlist (ID, Channel, Description) VALUES (81, 'RAD', '..\\..\\etc'), (82, 'rad', 'Sera');
INSERT INTO zn_manual_playlist_detail (ID_Parent, ID_Element) VALUES (81, 1);
INSERT INTO zn_compositions (ID, Channel, Description) VALUES (91, 'RAD', 'Sigla'), (92, 'XYZ', 'Altro');
)");
    // The clock's elements go by ID_Clock whatever table they point to, so the song and the clip
    // are both counted in the 2 rows removed.
    const DeleteOutcome clock = removed("clock_list", {51});
    // The record's channel is stored empty, but the events file needs a channel name, so it gets
    // CMN.
    EXPECT_EQ(clock.files, (std::vector<EventsFileRef>{file_ref::ElementEvents{"zn_clock_list", "CMN", 51}}));
    // The line for zn_events carries CMN like the events file, while the other lines keep the
    // channel as stored, which is empty.
    EXPECT_EQ(clock.log, (std::vector<LogEntry>{
                             line("", "Remove element from zn_clock_list: Notte"),
                             line("", "Remove executed"),
                             line("", "Remove element to link table zn_clock_element ID_CLOCK=51 Rows removed 2"),
                             line("CMN", "Remove element to link table zn_events ID_ELEMENT=51 AND "
                                         "TABLE_ELEMENT='zn_clock_list' Rows removed 1"),
                         }));
    EXPECT_EQ(count("SELECT COUNT(*) FROM table_last_update WHERE TABLE_NAME IN ('zn_clock_list:cmn', "
                    "'zn_clock_element:cmn')"),
              2);

    // The channel must be one of the channel list's acronyms, exactly; the name is handed
    // back as stored, for the remover to refuse.
    const DeleteOutcome playlists = removed("manual_playlist", {81, 82});
    // Both playlists are deleted, but only 81 hands back a file: 82 has the channel 'rad', which
    // is not exactly the listed 'RAD'.
    EXPECT_EQ(playlists.files, (std::vector<EventsFileRef>{file_ref::NamedList{"RAD", "Playlist", "..\\..\\etc"}}));
    const auto& named = std::get<file_ref::NamedList>(playlists.files[0]);
    // The stored name climbs out of the playlist folder with its ".." parts, so join_under gives
    // no path for it; this is the refusal that the remover depends on.
    EXPECT_EQ(nuv::config::join_under("/srv/shared/RAD/Playlist", {named.name}), std::nullopt);
    // Composition 92 is on channel XYZ, which the channel list lacks, so only 91 yields a named
    // list, this time under Compositions.
    const DeleteOutcome compositions = removed("compositions", {91, 92});
    EXPECT_EQ(compositions.files, (std::vector<EventsFileRef>{file_ref::NamedList{"RAD", "Compositions", "Sigla"}}));
}

}  // namespace delete_elements_test
