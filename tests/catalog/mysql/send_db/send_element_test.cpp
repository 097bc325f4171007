// Elements sent to other channels, against the harness's MariaDB: the copies already sent,
// a new copy and a refreshed one with their details, segments and events, the copy's code,
// name and media file, and nothing left behind by a send that fails.

#include "catalog/mysql/chcopy_db/channel_copy.hpp"
#include "catalog/mysql/send_db/send_element.hpp"
#include "catalog/mysql/send_db/sent_copy.hpp"
#include "catalog/server_catalog.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

namespace send_element_test {

using namespace nuv::catalog;
using nuv::testing::ScratchSchema;
using Texts = std::vector<std::string>;

// R1 sends. Song 1 has two artists and two events; R2 holds two copies of it (the lower one
// linked in lower case), R3 one with a trailing blank in its link; song 5 lives in "R2 ".
// Channel sources: R2 and R4 have their own folder, R3's is R1's folder spelt in lower case,
// R5 and R6 have none.
constexpr const char* kData = R"(
INSERT INTO zn_source (ID, Name, Type, Path) VALUES
  (1, 'Uno', 0, 'D:\\Media\\R1'), (2, 'Due', 0, 'E:\\R2'), (3, 'Tre', 0, 'd:\\media\\r1');
INSERT INTO zn_channel (ID, Acronym, Name, Type, Source_Songs, Source_Clip, Source_Programs) VALUES
  (1, 'R1', 'Uno', 0, 1, 1, 1), (2, 'R2', 'Due', 0, 2, 2, 2), (3, 'R3', 'Tre', 0, 3, 0, 0),
  (4, 'R4', 'Quattro', 0, 2, 0, 0), (5, 'R5', 'Cinque', 0, 0, 0, 0), (6, 'R6', 'Sei', 0, 0, 0, 0);
INSERT INTO zn_songs (ID, Channel, Code, Title, Source, Filename, ExecutionMode, ID_Universal, ID_Parent) VALUES
  (1, 'R1', '120', 'Uno', '1', 'Pop\\Uno.mp3', 6, 'AAAA0001', NULL),
  (2, 'R1', 'AB', 'Due', '1', '  ', 0, 'AAAA0002', NULL),
  (3, 'R1', 'C3', 'Tre', NULL, NULL, 0, '  ', NULL),
  (4, 'R1', 'C4', 'Quattro', NULL, NULL, 0, NULL, NULL),
  (5, 'R2 ', 'C5', 'Cinque', NULL, NULL, 0, 'AAAA0005', NULL),
  (7, 'R1', 'S-7', 'Sette', NULL, NULL, 0, 'AAAA0007', NULL),
  (20, 'R2', '120', 'Uno in R2', NULL, NULL, 0, 'BBBB0020', 'aaaa0001'),
  (21, 'R2', '121', 'Uno ancora', NULL, NULL, 0, 'BBBB0021', 'AAAA0001'),
  (25, 'R2', 'C5', 'Cinque in R2', NULL, NULL, 0, 'BBBB0025', 'AAAA0005'),
  (30, 'R3', '120', 'Uno in R3', NULL, NULL, 0, 'BBBB0030', 'AAAA0001 '),
  (35, 'R3', 'C5', 'Cinque in R3', NULL, NULL, 0, 'BBBB0035', 'AAAA0005'),
  (40, 'R2', 'S-1', 'Esse', NULL, NULL, 0, NULL, NULL);
INSERT INTO zn_clips (ID, Channel, Code, Title, ID_Universal, ID_Parent) VALUES
  (50, 'R2', 'K', 'Uno come clip', 'CCCC0050', 'AAAA0001'), (51, 'R2', 'S-7', 'Sette clip', NULL, NULL);
INSERT INTO zn_songs_artist (ID, IdSong, Artist) VALUES (1, 1, 'Anna'), (2, 1, 'Bruno'), (3, 2, 'Carla');
INSERT INTO zn_events (ID, Table_Element, ID_Element, Item, Param, TimeStart, Enable) VALUES
  (1, 'zn_songs', 1, 'JINGLE', NULL, 100, 1), (2, 'zn_songs', 1, 'LOGO', 'x', 200, 0),
  (3, 'zn_clips', 1, 'ALTRO', '', 0, 1), (4, 'zn_shows_episodes', 1, 'SOTTOTITOLO', '', 0, 1);
INSERT INTO zn_programs (ID, Channel, Code, Title, Source) VALUES (1, 'R1', 'P1', 'Mattino', '1');
INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title, Filename, Image) VALUES
  (1, 1, 1, 'Prima', 'Audio\\Show1.mp3', 'Img/cover.png'), (2, 1, 2, 'Seconda', 'Audio\\Show2.mp3', ' ');
INSERT INTO zn_shows (ID, Channel, Code, Title) VALUES (1, 'R1', 'SH1', 'Varietà');
INSERT INTO zn_shows_segment (ID, ID_Shows, SegmentNumber, Title) VALUES (1, 1, 1, 'Apertura');
INSERT INTO zn_shows_clock_element (ID, ID_Clock, Channel, Position, Title) VALUES (1, 1, 'R1', 1, 'Sigla');
INSERT INTO zn_shows_episodes (ID, ID_Shows, Channel, Title) VALUES (1, 1, 'R1', 'Puntata 1'), (2, 1, 'R1', 'Puntata 2');
INSERT INTO zn_shows_episodes_segment (ID, ID_Element, Segment, Title) VALUES (1, 1, 1, 'P1 S1'), (2, 2, 1, 'P2 S1');
INSERT INTO zn_shows_episodes_schedule_list (ID, ID_Shows, Channel, Description) VALUES (1, 1, 'R1', 'Autunno');
INSERT INTO zn_shows_episodes_schedule_element (ID, ID_Element, ID_Episode, Position) VALUES (1, 1, 1, 1), (2, 1, 2, 2);
INSERT INTO zn_rules (ID, Channel, Description) VALUES (1, 'R1', 'Jazz'), (2, 'R2', 'jazz'), (3, 'R2', 'JAZZ (1)');
INSERT INTO zn_rules_detail (ID, IDRules, FieldName, Value) VALUES
  (1, 1, 'Category', 'JAZ'), (2, 1, 'Artist', 'X'), (3, 2, 'Category', 'OLD');
)";

// One schema serves the whole suite, and the copies that tests send stay in it. Tests therefore
// look up what they sent by the new_id returned, and those that alter a source row or add a
// trigger put things back before their assertions.
class SendElementTest : public nuv::testing::CatalogSuite<SendElementTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_send_element", kData); }

    // Builds a send within one table, with the same table as source and target; tests that cross
    // tables change target_table afterwards. No existing copy is named, so the request makes a new
    // one until a test sets existing_copy.
    static SendRequest request(TableRef table, std::int64_t id, std::string channel) {
        SendRequest request(table, table);
        request.source_id = id;
        request.channel = std::move(channel);
        request.update_name = "studio";
        return request;
    }

    // Reads one number. A NULL counts as 0 and a failure as -1, which no count or ID in these
    // tests can equal.
    static std::int64_t number(std::string_view sql) {
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn);
        // EXPECT is used above because ASSERT needs a function that returns void. The explicit
        // return then keeps the missing connection from being used.
        if (!conn) return -1;
        auto value = (*conn)->query_i64(sql);
        EXPECT_TRUE(value) << sql;
        return value ? value->value_or(0) : -1;
    }

    // The checksum of every table of the schema, stamps and notices included.
    static std::string checksums() {
        // GROUP_CONCAT puts the table names in one row, already separated by commas as CHECKSUM
        // TABLE wants them. Sorting them fixes the order, so two results can be compared as plain
        // text.
        const std::string names = rows_of("information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE()",
                                          "GROUP_CONCAT(TABLE_NAME ORDER BY TABLE_NAME SEPARATOR ',')");
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn);
        // The empty text cannot make a comparison pass unnoticed, since the EXPECT above has
        // already failed the test.
        if (!conn) return {};
        // rows_of ends a column with "|", so the list of names is cut at the first one.
        auto rows = (*conn)->query("CHECKSUM TABLE " + names.substr(0, names.find('|')));
        EXPECT_TRUE(rows) << rows.error().message();
        std::string text;
        // CHECKSUM TABLE returns the table name and its checksum. Writing them as name=value lines
        // makes a mismatch show which table changed.
        for (nuv::db::Row row : *rows)
            text += nuv::db::column_text(row, nuv::db::ColumnRef(0)).value_or("") + "=" +
                    nuv::db::column_text(row, nuv::db::ColumnRef(1)).value_or("") + "\n";
        return text;
    }
};

// Accepts exactly 32 characters, digits and capital A to F. The fixture's own IDs, such as
// AAAA0001, are too short to pass, so a copy that merely kept its source's ID would be noticed.
bool is_universal_id(std::string_view text) {
    return text.size() == 32 && text.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

TEST_F(SendElementTest, CopiesAlreadySentByIdThenChannel) {
    // Song 999 does not exist, song 3 has a blank universal ID and song 4 none, so none of them
    // can be linked to a copy. R9 holds no songs and R1 no copies.
    const std::int64_t ids[] = {1, 999, 3, 4, 5};
    const std::string channels[] = {"R2", "r1", "R3", "R9"};
    const auto songs = catalog_->transfers().find_sent_copy("songs", "songs", ids, channels);
    ASSERT_TRUE(songs) << songs.error();
    // Song 1 has copies 20 and 21 in R2, and the lower ID is returned. Links match despite lower
    // case (row 20) and a trailing blank (row 30). Song 5 lives in "R2 ", so row 25 in R2 is not
    // listed as a sent copy, while row 35 in R3 is.
    EXPECT_EQ(*songs, (std::vector<SentCopy>{{1, "R2", "Uno", 20, "Uno in R2"},
                                             {1, "R3", "Uno", 30, "Uno in R3"},
                                             {5, "R3", "Cinque", 35, "Cinque in R3"}}));

    const std::string r2[] = {"R2"};
    // The link is the same when the target is another table: clip 50 names song 1's universal ID,
    // and the title of each side comes from its own table.
    const auto clips = catalog_->transfers().find_sent_copy("songs", "clips", ids, r2);
    ASSERT_TRUE(clips) << clips.error();
    EXPECT_EQ(*clips, (std::vector<SentCopy>{{1, "R2", "Uno", 50, "Uno come clip"}}));

    // No link columns (programs have no ID_Universal, commercials no ID_Parent), or nothing
    // asked: no copies, no failure.
    const std::int64_t program[] = {1};
    struct Pair {
        TableRef source, target;
    };
    // Song 1 does have copies among songs and clips, so the empty answer for commercials comes
    // from the target table and not from the ID.
    for (const auto& [source, target] : {Pair{"programs", "programs"}, Pair{"songs", "commercials"}}) {
        const auto none = catalog_->transfers().find_sent_copy(source, target, program, r2);
        ASSERT_TRUE(none) << none.error();
        EXPECT_TRUE(none->empty()) << target;
    }
    // An empty list of IDs has to give an empty result, not a statement with an empty IN list,
    // which the database would reject.
    const auto nothing = catalog_->transfers().find_sent_copy("songs", "songs", {}, channels);
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->empty());
}

TEST_F(SendElementTest, TablesWithoutCopyLinksAreNotRead) {
    // A catalog whose tables went after it connected: any statement on them fails.
    ScratchSchema schema("cat_send_unread");
    // The catalog is opened before the tables are dropped, so it connects while they still exist.
    // With the order reversed it would take them for missing, and the test would no longer show
    // that they are left unread.
    auto catalog = nuv::testing::open_catalog(schema);
    ASSERT_NE(catalog, nullptr);
    schema.run("DROP TABLE zn_songs, zn_shows, zn_rules, zn_filters, zn_automation, zn_compositions");
    const std::int64_t ids[] = {1};
    const std::string channels[] = {"R2"};
    // With the tables gone a read would return an error, so success here means that no statement
    // touched them.
    for (const TableRef target : {TableRef("shows"), TableRef("rules"), TableRef("filters"), TableRef("automation"),
                                  TableRef("compositions")}) {
        const auto copies = catalog->transfers().find_sent_copy(target, target, ids, channels);
        ASSERT_TRUE(copies) << target << ": " << copies.error();
        EXPECT_TRUE(copies->empty()) << target;
    }
    // The control: songs do have link columns, so their table is read and the call fails.
    EXPECT_FALSE(catalog->transfers().find_sent_copy("songs", "songs", ids, channels));
}

// A database older than the table of tables, without the clips: a send from or into them is
// refused before anything is read, and no copies of them are found.
TEST_F(SendElementTest, TableMissingFromTheDatabaseIsRefused) {
    ScratchSchema schema("cat_send_missing");
    // Here the table goes before the catalog is opened, so the catalog knows from the start that
    // it has no clips.
    schema.run("DROP TABLE zn_clips");
    auto catalog = nuv::testing::open_catalog(schema);
    ASSERT_NE(catalog, nullptr);
    SendRequest into_clips = request("songs", 1, "R2");
    into_clips.target_table = "clips";
    // The clips are the source in the first request and the target in the second. Both must be
    // refused with the same message, which names the missing table and not the one on the other
    // side.
    for (const SendRequest& send : {request("clips", 1, "R2"), into_clips}) {
        const auto outcome = catalog->transfers().send_element(send);
        ASSERT_FALSE(outcome) << send.source_table;
        EXPECT_EQ(outcome.error().message(), "tabella clips sconosciuta");
    }
    const std::int64_t ids[] = {1};
    const std::string channels[] = {"R2"};
    // Looking for copies is more lenient than sending: a missing target table means no copies, not
    // an error.
    const auto copies = catalog->transfers().find_sent_copy("songs", "clips", ids, channels);
    ASSERT_TRUE(copies) << copies.error();
    EXPECT_TRUE(copies->empty());
}

TEST_F(SendElementTest, NewCopyOfASong) {
    // Clears the stamps of earlier tests, so the list read at the end holds those of this send
    // alone.
    schema_->run("DELETE FROM table_last_update");
    // Read before the send, because earlier tests may have added songs and a fixed number would
    // tie this test to their order.
    const std::int64_t expected_id = number("SELECT MAX(ID) FROM zn_songs") + 1;
    SendRequest send = request("songs", 1, "R2");
    send.copy_files = true;
    const auto outcome = catalog_->transfers().send_element(send);
    ASSERT_TRUE(outcome) << outcome.error();

    EXPECT_EQ(outcome->new_id, expected_id);
    EXPECT_EQ(outcome->title, "Uno");
    // The two rows are the artists. The song itself is not part of the count, and events are
    // counted separately.
    EXPECT_EQ(outcome->rows_copied, 2u);
    EXPECT_EQ(outcome->events_copied, 2u);
    EXPECT_TRUE(outcome->notes.empty());
    EXPECT_TRUE(outcome->events_to_remove.empty());
    // The path is the source's folder plus the stored file name. Song 1 lies under D:\Media\R1,
    // and R2's songs go to source 2, so Pop\Uno.mp3 moves to E:\R2 with its subfolder kept. The
    // last two fields are the two folders themselves.
    EXPECT_EQ(outcome->file_copies, (std::vector<FileCopy>{{"D:\\Media\\R1\\Pop\\Uno.mp3", "E:\\R2\\Pop\\Uno.mp3",
                                                             "D:\\Media\\R1", "E:\\R2"}}));

    // The next free code after 120 and 121, the mode of a song, the link to its source, a
    // universal ID of its own and the target's media source.
    const std::string where = fmt::format("zn_songs WHERE ID={}", expected_id);
    // Source changes from 1 to 2 while Filename stays as it is, since the name is relative to the
    // source's folder.
    EXPECT_EQ(rows_of(where, "Channel, Code, Title, ExecutionMode, ID_Parent, Source, Filename"),
              "R2|122|Uno|0|AAAA0001|2|Pop\\Uno.mp3|\n");
    const std::string universal = rows_of(where, "ID_Universal");
    // rows_of closes the value with "|" and a line break; dropping those two characters leaves the
    // bare ID.
    EXPECT_TRUE(is_universal_id(universal.substr(0, universal.size() - 2))) << universal;
    EXPECT_EQ(rows_of(fmt::format("zn_songs_artist WHERE IdSong={}", expected_id), "Artist", "ID"), "Anna|\nBruno|\n");
    // Param is read as IS NULL because a NULL and an empty text would look alike in the output.
    // JINGLE's missing Param must arrive as NULL, and LOGO's 'x' as a value.
    EXPECT_EQ(rows_of(fmt::format("zn_events WHERE ID_Element={}", expected_id),
                      "Table_Element, Item, Param IS NULL, TimeStart, Enable", "ID"),
              "zn_songs|JINGLE|1|100|1|\nzn_songs|LOGO|0|200|0|\n");

    // The outcome also hands back the copied events, grouped under the copy's table, title and new
    // ID, so that the caller can save them without another query.
    ASSERT_EQ(outcome->events_to_save.size(), 1u);
    const SentEvents& saved = outcome->events_to_save[0];
    EXPECT_EQ(saved.table, "zn_songs");
    EXPECT_EQ(saved.title, "Uno");
    EXPECT_EQ(saved.element_id, expected_id);
    ASSERT_EQ(saved.events.size(), 2u);
    EXPECT_EQ(saved.events[0].item, "JINGLE");
    EXPECT_EQ(saved.events[1].start, 200);
    EXPECT_FALSE(saved.events[1].enable);

    // One stamp for each table written, plus one for the songs of the target channel, spelt in
    // lower case. The name given as "studio" is stamped in capitals.
    EXPECT_EQ(stamps(), "zn_events|STUDIO|\nzn_songs|STUDIO|\nzn_songs:r2|STUDIO|\nzn_songs_artist|STUDIO|\n");
    EXPECT_EQ(notices(), "");
    EXPECT_EQ(rows_of("zn_songs_artist WHERE IdSong=1", "Artist", "ID"), "Anna|\nBruno|\n");  // the source's stay
}

TEST_F(SendElementTest, RefreshKeepsCodeLinkAndUniversalId) {
    const auto first = catalog_->transfers().send_element(request("songs", 1, "R4"));
    ASSERT_TRUE(first) << first.error();
    const std::string where = fmt::format("zn_songs WHERE ID={}", first->new_id);
    // Taken before the source changes, as these three values must survive the refresh.
    const std::string kept = rows_of(where, "Code, ID_Parent, ID_Universal");

    // Changes one thing per rule: the title and an artist must reach the copy, the new code 999
    // must not, and the deleted event must disappear from the copy as well.
    schema_->run("UPDATE zn_songs SET Title='Uno rifatto', Code='999' WHERE ID=1; "
                 "UPDATE zn_songs_artist SET Artist='Anna Maria' WHERE ID=1; DELETE FROM zn_events WHERE ID=2");
    SendRequest refresh = request("songs", 1, "R4");
    // Naming the copy turns the send into a refresh of that row instead of a new insert.
    refresh.existing_copy = first->new_id;
    const auto outcome = catalog_->transfers().send_element(refresh);
    // The source rows are restored before the result is checked. Other tests send song 1 too, and
    // an ASSERT that failed first would leave them with the altered rows.
    schema_->run("UPDATE zn_songs SET Title='Uno', Code='120' WHERE ID=1; "
                 "UPDATE zn_songs_artist SET Artist='Anna' WHERE ID=1; "
                 "INSERT INTO zn_events (ID, Table_Element, ID_Element, Item, Param, TimeStart, Enable) "
                 "VALUES (2, 'zn_songs', 1, 'LOGO', 'x', 200, 0)");
    ASSERT_TRUE(outcome) << outcome.error();

    EXPECT_EQ(outcome->new_id, first->new_id);
    EXPECT_EQ(rows_of(where, "Code, ID_Parent, ID_Universal"), kept);
    EXPECT_EQ(rows_of(where, "Title"), "Uno rifatto|\n");  // the source's name, no suffix
    // Two artists and not four: the copy's old details are removed before the source's are
    // written.
    EXPECT_EQ(rows_of(fmt::format("zn_songs_artist WHERE IdSong={}", first->new_id), "Artist", "ID"),
              "Anna Maria|\nBruno|\n");
    EXPECT_EQ(rows_of(fmt::format("zn_events WHERE ID_Element={}", first->new_id), "Table_Element, Item", "ID"),
              "zn_songs|JINGLE|\n");
    // The copy had events before the refresh, so the outcome names their Events file by table,
    // channel and copy ID for the caller to remove.
    EXPECT_EQ(outcome->events_to_remove, (std::vector<EventsFileRemoval>{{"zn_songs", "R4", first->new_id}}));

    // A copy that had no events has no Events file to remove.
    const auto plain = catalog_->transfers().send_element(request("songs", 2, "R4"));
    ASSERT_TRUE(plain) << plain.error();
    SendRequest again = request("songs", 2, "R4");
    // Song 2 has an artist but no events, so this refresh replaces a detail row without anything
    // to report for an Events file.
    again.existing_copy = plain->new_id;
    const auto refreshed = catalog_->transfers().send_element(again);
    ASSERT_TRUE(refreshed) << refreshed.error();
    EXPECT_TRUE(refreshed->events_to_remove.empty());
    EXPECT_EQ(rows_of(fmt::format("zn_songs_artist WHERE IdSong={}", plain->new_id), "Artist"), "Carla|\n");
}

TEST_F(SendElementTest, FailuresLeaveEveryTableAsItWas) {
    const std::string before = checksums();
    struct Case {
        SendRequest request;
        std::string message;
    };
    SendRequest deleted = request("songs", 1, "R2");
    deleted.existing_copy = 99999;  // the copy someone deleted since it was found
    // In the first case the source exists and the copy is gone; in the second the source itself is
    // missing. Each has its own message, and a refresh of a vanished copy must not quietly turn
    // into a new one.
    const Case cases[] = {
        {deleted, "elemento non trovato (forse cancellato)"},
        {request("songs", 999, "R2"), "database: elemento 999 non trovato"},
    };
    for (const Case& c : cases) {
        const auto outcome = catalog_->transfers().send_element(c.request);
        ASSERT_FALSE(outcome) << c.message;
        EXPECT_EQ(outcome.error().message(), c.message);
    }
    // Checksums cover the whole schema, so a stray detail row or stamp from either send would show
    // up, not just a leftover song.
    EXPECT_EQ(checksums(), before);
}

TEST_F(SendElementTest, RefusedEventsUndoTheWholeSendAndTheWholeTableCopy) {
    // Song 1 has events, so its send has work to undo by the time the trigger refuses them. The
    // same trigger stops the copy of the whole table further down.
    schema_->run("CREATE TRIGGER zn_events_refused BEFORE INSERT ON zn_events FOR EACH ROW "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'eventi rifiutati'");
    const std::string before = checksums();
    const auto sent = catalog_->transfers().send_element(request("songs", 1, "R6"));
    chcopy::IdMap map;
    // One entry is recorded beforehand. With an empty map the test could not tell a map restored
    // to its earlier state from one that was simply cleared.
    map.record("zn_properties", 1, 100);
    const chcopy::IdMap map_before = map;
    const auto copied = catalog_->transfers().copy_channel_table({"songs", std::nullopt, "R1", "R6", "studio"}, map);
    // The state is read and the trigger dropped before any check, since a failed ASSERT would
    // otherwise leave the trigger in the shared schema and break later sends with events.
    const std::string after = checksums();
    schema_->run("DROP TRIGGER zn_events_refused");

    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().message(), "database: eventi rifiutati");
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().message(), "database: eventi rifiutati");
    EXPECT_EQ(after, before);
    // The ID map lives in memory, where a database rollback does not reach it. It must not keep
    // IDs of rows that were undone, or later tables would be linked to copies that do not exist.
    EXPECT_EQ(map, map_before);
}

TEST_F(SendElementTest, ProgramSegmentsGetNewImageNames) {
    // This request does not set copy_files, yet the segment's image is still copied under a new
    // name, so that the two programmes do not share one image file.
    const auto outcome = catalog_->transfers().send_element(request("programs", 1, "R2"));
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->rows_copied, 2u);
    EXPECT_EQ(outcome->events_copied, 0u);
    EXPECT_TRUE(outcome->events_to_save.empty());
    EXPECT_EQ(rows_of(fmt::format("zn_programs WHERE ID={}", outcome->new_id), "Channel, Code, Title"),
              "R2|P1|Mattino|\n");

    const std::string segments =
        rows_of(fmt::format("zn_programs_segment WHERE ID_Element={}", outcome->new_id), "Title, Image", "ID");
    const std::string prefix = "Prima|Audio\\Metadata\\";
    // An ASSERT, because the lines below cut the text at fixed positions that make sense only
    // after this prefix.
    ASSERT_EQ(segments.substr(0, prefix.size()), prefix) << segments;
    // The generated name differs on each run, so it is taken from the stored row and used to build
    // the expected file path.
    const std::string universal = segments.substr(prefix.size(), 32);
    EXPECT_TRUE(is_universal_id(universal)) << segments;
    // The extension comes from cover.png. The second segment's blank image is copied as it is and
    // gets neither a name nor a file copy.
    EXPECT_EQ(segments.substr(prefix.size() + 32), ".png|\nSeconda| |\n");
    // Both folders are R1's: the copy keeps the sender's source here, so the new image goes beside
    // the old one and not to E:\R2.
    EXPECT_EQ(outcome->file_copies,
              (std::vector<FileCopy>{{"D:\\Media\\R1\\Img/cover.png",
                                      "D:\\Media\\R1\\Audio\\Metadata\\" + universal + ".png", "D:\\Media\\R1",
                                      "D:\\Media\\R1"}}));
    // The source's segments keep their image names; the new name belongs to the copy.
    EXPECT_EQ(rows_of("zn_programs_segment WHERE ID_Element=1", "Image", "ID"), "Img/cover.png|\n |\n");
}

TEST_F(SendElementTest, ShowRefreshReplacesItsEpisodesAndLists) {
    // The condition arrives as a run-time string with a {} for the show's ID, so fmt::runtime is
    // needed to format it. Conditions that already contain their subquery have no {}, and the 0
    // passed with them goes unused.
    const auto count = [](std::string_view table, std::string_view condition, std::int64_t show) {
        return number(fmt::format("SELECT COUNT(*) FROM {} WHERE {}", table, fmt::format(fmt::runtime(condition), show)));
    };
    // What belongs to a show: clock rows, segments, episodes, their segments and events,
    // schedule lists and their elements.
    const auto parts = [&](std::int64_t show) {
        // Segments and events hang on the episodes and list elements on the lists, not on the
        // show, so they are counted through these subqueries.
        const std::string episodes = fmt::format("SELECT ID FROM zn_shows_episodes WHERE ID_Shows={}", show);
        const std::string lists = fmt::format("SELECT ID FROM zn_shows_episodes_schedule_list WHERE ID_Shows={}", show);
        return std::vector<std::int64_t>{
            count("zn_shows_clock_element", "ID_Clock={}", show),
            count("zn_shows_segment", "ID_Shows={}", show),
            count("zn_shows_episodes", "ID_Shows={}", show),
            count("zn_shows_episodes_segment", "ID_Element IN (" + episodes + ")", 0),
            count("zn_events", "Table_Element='zn_shows_episodes' AND ID_Element IN (" + episodes + ")", 0),
            count("zn_shows_episodes_schedule_list", "ID_Shows={}", show),
            count("zn_shows_episodes_schedule_element", "ID_Element IN (" + lists + ")", 0),
        };
    };
    // In the order of parts(): one clock row, one segment, two episodes with a segment each, one
    // event, one schedule list and its two elements.
    const std::vector<std::int64_t> whole{1, 1, 2, 2, 1, 1, 2};
    ASSERT_EQ(parts(1), whole);

    const auto first = catalog_->transfers().send_element(request("shows", 1, "R2"));
    ASSERT_TRUE(first) << first.error();
    // The counts in whole add up to 10. One of them is the event, which is reported separately,
    // and that leaves 9 rows.
    EXPECT_EQ(first->rows_copied, 9u);
    EXPECT_EQ(first->events_copied, 1u);
    EXPECT_EQ(parts(first->new_id), whole);
    // The copy with the lowest ID is that of Puntata 1, the episode with the event. It has to be
    // read now, because the refresh below deletes this row.
    const std::int64_t first_episode =
        number(fmt::format("SELECT MIN(ID) FROM zn_shows_episodes WHERE ID_Shows={}", first->new_id));
    EXPECT_EQ(rows_of(fmt::format("zn_shows_episodes WHERE ID_Shows={}", first->new_id), "Channel, Title", "ID"),
              "R2|Puntata 1|\nR2|Puntata 2|\n");
    ASSERT_EQ(first->events_to_save.size(), 1u);
    // The event belongs to an episode, so the entry carries the episode's table, title and new ID,
    // not those of the show.
    EXPECT_EQ(first->events_to_save[0].table, "zn_shows_episodes");
    EXPECT_EQ(first->events_to_save[0].title, "Puntata 1");
    EXPECT_EQ(first->events_to_save[0].element_id, first_episode);

    SendRequest refresh = request("shows", 1, "R2");
    refresh.existing_copy = first->new_id;
    const auto again = catalog_->transfers().send_element(refresh);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->rows_copied, 9u);
    EXPECT_EQ(parts(first->new_id), whole);  // replaced, not doubled
    // The file to remove is named after the old episode. The refresh gives the episodes new IDs,
    // so after it the old number could no longer be found in the table.
    EXPECT_EQ(again->events_to_remove,
              (std::vector<EventsFileRemoval>{{"zn_shows_episodes", "R2", first_episode}}));
    EXPECT_EQ(count("zn_shows_episodes", "ID={}", first_episode), 0);
    // Deleting the copy's old parts must be limited to the copy; the source show still has all of
    // its own.
    EXPECT_EQ(parts(1), whole);
}

TEST_F(SendElementTest, SongSentAsClip) {
    SendRequest send = request("songs", 1, "R2");
    send.target_table = "clips";
    const auto outcome = catalog_->transfers().send_element(send);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->rows_copied, 0u);  // artists follow only into songs
    EXPECT_EQ(outcome->events_copied, 2u);
    // The code stays 120 although R2 has a song with that code, because it is compared with the
    // clips alone. The mode stays 6 as well, where a copy sent into songs gets 0.
    EXPECT_EQ(rows_of(fmt::format("zn_clips WHERE ID={}", outcome->new_id), "Channel, Code, Title, ExecutionMode, ID_Parent"),
              "R2|120|Uno|6|AAAA0001|\n");
    // The events must point to the clips table. The filter on it is needed because clips and songs
    // are numbered separately, and a song with events may have the same ID.
    EXPECT_EQ(rows_of(fmt::format("zn_events WHERE ID_Element={} AND Table_Element='zn_clips'", outcome->new_id), "Item",
                      "ID"),
              "JINGLE|\nLOGO|\n");
}

TEST_F(SendElementTest, RuleGetsAFreeNameAndItsDetails) {
    const auto outcome = catalog_->transfers().send_element(request("rules", 1, "R2"));
    ASSERT_TRUE(outcome) << outcome.error();
    // Names are compared without regard to case: R2's 'jazz' takes Jazz and its 'JAZZ (1)' takes
    // Jazz (1), so (2) is the first free suffix. The title in the outcome is the name finally
    // stored.
    EXPECT_EQ(outcome->title, "Jazz (2)");
    EXPECT_EQ(outcome->rows_copied, 2u);
    EXPECT_EQ(rows_of(fmt::format("zn_rules WHERE ID={}", outcome->new_id), "Channel, Description"), "R2|Jazz (2)|\n");
    // The details are those of rule 1. The OLD value of R2's own jazz rule must not be mixed in.
    EXPECT_EQ(rows_of(fmt::format("zn_rules_detail WHERE IDRules={}", outcome->new_id), "FieldName, Value", "ID"),
              "Category|JAZ|\nArtist|X|\n");
}

TEST_F(SendElementTest, CodesInUseByCodeMode) {
    // Across every table bearing codes: S-1 is a song's, S-7 a clip's; within songs only,
    // S-7 is free.
    SendRequest across = request("songs", 7, "R2");
    // S-7 is held by clip 51 and S-1 by song 40, so the copy gets S-2, the lowest free number and
    // not the one after 7.
    across.code_mode = 1;
    const auto first = catalog_->transfers().send_element(across);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(rows_of(fmt::format("zn_songs WHERE ID={}", first->new_id), "Code"), "S-2|\n");
    // The same song is sent again without the mode. The clip's code no longer counts, and the
    // first copy took S-2, so S-7 is still free among R2's songs.
    const auto second = catalog_->transfers().send_element(request("songs", 7, "R2"));
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(rows_of(fmt::format("zn_songs WHERE ID={}", second->new_id), "Code"), "S-7|\n");
}

TEST_F(SendElementTest, MediaFileNotes) {
    struct Case {
        std::int64_t song;
        std::string channel;
        Texts notes;
        std::string source;  // of the copy
    };
    // R3's folder differs from R1's in case alone and counts as the same place, so no copy is
    // needed. R5 has no source for songs, so there is nowhere to copy to. Both leave a note that
    // starts with the full path, while song 2's blank file name leaves none.
    const Case cases[] = {
        {1, "R3", {"D:\\Media\\R1\\Pop\\Uno.mp3: non serve copiarlo, la sorgente è la stessa"}, "1"},
        {1, "R5", {"D:\\Media\\R1\\Pop\\Uno.mp3: non copiato, il canale R5 non ha la sorgente per Canzoni"}, "1"},
        {1, "", {"D:\\Media\\R1\\Pop\\Uno.mp3: non copiato, il canale comune non ha la sorgente per Canzoni"}, "1"},
        {2, "R5", {}, "1"},  // a blank file name: nothing to copy
    };
    for (const Case& c : cases) {
        SendRequest send = request("songs", c.song, c.channel);
        // The notes concern copying the media file, so the request has to ask for it.
        send.copy_files = true;
        const auto outcome = catalog_->transfers().send_element(send);
        // A file that cannot or need not be copied does not fail the send; the reason goes into
        // the notes and the row is still written.
        ASSERT_TRUE(outcome) << c.channel << ": " << outcome.error();
        EXPECT_EQ(outcome->notes, c.notes) << c.channel;
        EXPECT_TRUE(outcome->file_copies.empty()) << c.channel;
        // The copy keeps source 1 when no file is copied, even in R3, which has its own source 3.
        // Its file name then still leads to the sender's file.
        EXPECT_EQ(rows_of(fmt::format("zn_songs WHERE ID={}", outcome->new_id), "Channel, Source"),
                  c.channel + "|" + c.source + "|\n");
    }
}

}  // namespace send_element_test
