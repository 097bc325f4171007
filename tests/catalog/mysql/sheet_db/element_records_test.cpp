// Element records against the harness's MariaDB: reading an element with what hangs from it,
// record locks shared with the desktop program, the codes of new elements and their
// starting records.

#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>

namespace {

using namespace nuv::catalog;
using mysql::MysqlCatalog;
using nuv::domain::Date;
using nuv::domain::DateTime;
using nuv::domain::Value;
using nuv::testing::ScratchSchema;

// A fixed creation time, so that the creation date and the year 2024 of new elements can be
// compared exactly.
const DateTime kCreated{2024, 3, 5, 14, 7, 9, 0};

// RAD: radio. TV: music television that also uses the common channel and takes its songs
// from RAD, with its own default source for songs. WEB: radio on the common channel too.
constexpr const char* kChannels = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, UseCommonChannel, RefChannel_Songs, Source_Songs) VALUES
  (1, 'RAD', 'Radio', 0, 0, NULL, 0), (2, 'TV', 'Televisione', 1, 1, 'RAD', 7), (3, 'WEB', 'Web', 0, 1, '', 0);
INSERT INTO zn_source (ID, Name, Type, Path) VALUES (5, 'Archivio', 1, 'A:'), (9, 'Musica', 0, 'D:\\Media');
)";

// The tests share one schema and leave rows behind. Each one therefore uses ids of its own or
// first empties the tables it counts on.
class ElementRecordsTest : public nuv::testing::CatalogSuite<ElementRecordsTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_element_records", kChannels); }

    // Gives the single text a query returns. A GROUP_CONCAT over no rows is NULL and arrives here
    // as an empty text, which the lock test uses to see that no lock is left.
    static std::string text_of(std::string_view sql) {
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn.has_value());
        return conn ? nuv::testing::single_text(**conn, sql) : "";
    }
    // For elements that must be there: both an error and a missing row fail the test, and an empty
    // record is returned so that the test can go on.
    static ElementRecord read(TableRef table, std::int64_t id, std::string_view channel) {
        auto record = catalog_->elements().read_element(table, id, channel);
        EXPECT_TRUE(record.has_value()) << (record ? "" : record.error().message());
        EXPECT_TRUE(record && record->has_value()) << table << " " << id << " for " << channel;
        return record && *record ? std::move(**record) : ElementRecord{};
    }
    // By default mode 0 with no width, which takes the code after the highest one and leaves the
    // stored last code alone.
    static NewElementRequest request(TableRef table, std::string channel, std::int64_t mode = 0,
                                     std::uint64_t chars = 0) {
        return {table, std::move(channel), "pc-1", mode, chars, kCreated, {}};
    }
    // Returns only the code of a new song. "(none)" tells a record that has no code column from
    // one whose code is empty.
    static std::string new_code(std::int64_t mode, std::uint64_t chars) {
        auto record = catalog_->elements().new_element(request("songs", "RAD", mode, chars));
        EXPECT_TRUE(record.has_value()) << (record ? "" : record.error().message());
        if (!record) return {};
        const auto code = record->values.find("code");
        return code == record->values.end() ? "(none)" : code->second.to_text();
    }
};

TEST_F(ElementRecordsTest, ASongWithArtistsEventsAndPackets) {
    // The string is raw, so the \r\n in the first event reaches the server as backslash escapes
    // and MariaDB turns them into a real line break.
    schema_->run(R"(
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Album, Year, Duration, validhoursweekly1, ModifyDate) VALUES
  (1, 'RAD', '00001', 'Uno', 'Modugno', 'Blu', 1958, 180000, '16777215', '2024-01-02 03:04:05'),
  (2, 'RAD', '00002', 'Due', 'Mina', NULL, NULL, 0, NULL, NULL), (3, '', '00003', 'Tre', 'Dalla', 'X', 1990, 0, NULL, NULL);
INSERT INTO zn_songs_artist (IdSong, Artist) VALUES (1, 'Zeta'), (1, 'Alfa'), (2, 'Altro');
INSERT INTO zn_events (Table_Element, ID_Element, Item, Param, EventType, TimeStart, TimeEnd, PosX, Enable, EventLoop, Hide)
VALUES ('zn_songs', 1, 'logo', 'a\r\nb', 3, 1000, 5000, -4, 2, 1, 0),
       ('zn_clips', 1, 'altro', '', 0, 0, 0, 0, 1, 0, 0),
       ('zn_songs', 1, NULL, NULL, 5, 0, 0, 0, 0, 0, 1);
INSERT INTO zn_song_packet (Channel, IdSongOrigin, IdSongSimilar, Title, Value) VALUES
  ('RAD', 1, 2, 'Uno', 'Due'), ('', 1, 3, 'Uno', 'Tre'), ('RAD', 1, 2, 'Uno', 'Due'), ('XX', 1, 99, 'Uno', '?');
)");
    const ElementRecord song = read("songs", 1, "RAD");
    // Values are keyed by column name in lower case, whatever the case in the table.
    EXPECT_EQ(song.values.at("id"), Value::integer(1));
    EXPECT_EQ(song.values.at("title"), Value::text("Uno"));
    EXPECT_EQ(song.values.at("validhoursweekly1"), Value::text("16777215"));
    EXPECT_EQ(song.values.at("modifydate"), Value::date_time({2024, 1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(song.values.at("album"), Value::text("Blu"));
    // A column the INSERT did not name is still in the record, as null rather than missing.
    EXPECT_EQ(song.values.at("string20"), Value::null());
    // The artists come sorted by name, not in the order they were inserted, and song 2's artist is
    // left out.
    EXPECT_EQ(song.artists, (std::vector<std::string>{"Alfa", "Zeta"}));
    // An Enable of 2 reads as true, so any test on it must not compare with 1. The event of
    // zn_clips has the same element id 1 and must not appear: the table name is part of the key.
    ElementEvent logo{"logo", "a\r\nb", 3, 0, 1000, 5000, 0, 0, 0, 0, -4, 0, 0, 0, true, true, false};
    // A NULL item and parameter become empty texts.
    ElementEvent unnamed{"", "", 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, false, true};
    EXPECT_EQ(song.events, (std::vector<ElementEvent>{logo, unnamed}));
    EXPECT_TRUE(song.segments.empty());
    EXPECT_TRUE(song.scheduling.empty());

    // The packet in each channel's view, each similar song once.
    const std::vector<std::pair<std::string, std::vector<std::int64_t>>> views = {
        {"RAD", {2}}, {"TV", {2, 3}}, {"ALL", {2, 3, 99}}};
    // RAD sees its own pair once although it is stored twice. TV takes RAD's songs and uses the
    // common channel, so it adds song 3. Only ALL reaches the pair of channel XX, which no channel
    // row names.
    for (const auto& [channel, ids] : views) {
        std::vector<std::int64_t> packet;
        for (const PacketSong& member : read("songs", 1, channel).packets) packet.push_back(member.id);
        EXPECT_EQ(packet, ids) << channel;
    }
    const ElementRecord everywhere = read("songs", 1, "ALL");
    // Title, artist, album, year and code come from the similar song's own row; the last field is
    // the channel of the pair, as the XX of the missing song 99 shows.
    EXPECT_EQ(everywhere.packets[1], (PacketSong{3, "Tre", "Dalla", "X", 1990, "00003", ""}));
    EXPECT_EQ(everywhere.packets[2], (PacketSong{99, "", "", "", 0, "", "XX"}));  // a song that is gone
}

TEST_F(ElementRecordsTest, ProgramsSegmentsAndCommercialsPeriods) {
    schema_->run(R"(
INSERT INTO zn_programs (ID, Channel, Title) VALUES (41, 'RAD', 'Notiziario');
INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title, Filename) VALUES
  (7, 41, 2, 'Seconda', 'b.mp4'), (5, 41, 1, 'Prima', 'a.mp4'), (6, 41, 2, 'Anche seconda', NULL), (8, 42, 1, 'X', NULL);
INSERT INTO zn_commercials (ID, Channel, Title) VALUES (51, 'RAD', 'Spot');
INSERT INTO zn_commercials_scheduling (IDCommercial, DateStart, DateEnd, Days, TimeList, Priority) VALUES
  (51, '2024-01-02', '2024-02-01', '1010', ' 800  1430 ', 3), (51, NULL, '2024-01-01', '', '8.9', 0),
  (51, '2024-01-01', NULL, '1111100', '930', 9), (52, '2024-01-01', NULL, '', '', 0);
)");
    const ElementRecord program = read("programs", 41, "RAD");
    std::vector<std::string> titles;
    for (const ColumnValues& segment : program.segments) titles.push_back(segment.at("title").to_text());
    // Segments sort by their number and then by id: rows 6 and 7 both have number 2, so row 6
    // comes first although it was inserted later. Row 8 belongs to program 42.
    EXPECT_EQ(titles, (std::vector<std::string>{"Prima", "Anche seconda", "Seconda"}));
    // Row 6 has a NULL file name, which stays null here and does not become an empty text.
    EXPECT_EQ(program.segments[1].at("filename"), Value::null());
    EXPECT_EQ(program.segments[0].at("segment"), Value::integer(1));

    const ElementRecord commercial = read("commercials", 51, "RAD");
    // Periods sort by start, one without a start first. The time '8.9' reads as 8, and the double
    // blank in ' 800  1430 ' yields no extra time. Days that are missing from the text count as
    // playing: '' gives seven true days, and '1010' gives true, false, true, false and then three
    // more true.
    const std::vector<SchedulePeriod> periods = {
        {{8}, 0, std::nullopt, Date{2024, 1, 1}, {true, true, true, true, true, true, true}},
        {{930}, 9, Date{2024, 1, 1}, std::nullopt, {true, true, true, true, true, false, false}},
        {{800, 1430}, 3, Date{2024, 1, 2}, Date{2024, 2, 1}, {true, false, true, false, true, true, true}},
    };
    EXPECT_EQ(commercial.scheduling, periods);
}

TEST_F(ElementRecordsTest, WhatIsNotThere) {
    schema_->run("INSERT INTO zn_clips (ID, Channel, Title) VALUES (61, 'RAD', 'Solo radio'), (62, '', 'Comune')");
    // No row, or a row outside the channel's view: none, not an error.
    struct Case {
        TableRef table;
        std::int64_t id;
        std::string channel;
        bool found;
    };
    // Clip 61 is RAD's and clip 62 is common. WEB uses the common channel but not RAD's rows, so
    // it finds only 62; CMN sees just the common rows; 'rad' matches RAD whatever the case. Id 61
    // exists among the clips, so asking the automations for it shows that the table matters.
    const std::vector<Case> cases = {
        {"clips", 999, "ALL", false}, {"clips", 61, "WEB", false}, {"clips", 62, "WEB", true},
        {"clips", 61, "CMN", false},  {"clips", 62, "CMN", true},  {"clips", 61, "rad", true},
        {"automation", 61, "RAD", false},
    };
    for (const auto& [table, id, channel, found] : cases) {
        auto record = catalog_->elements().read_element(table, id, channel);
        ASSERT_TRUE(record.has_value()) << record.error();
        EXPECT_EQ(record->has_value(), found) << table << " " << id << " for " << channel;
    }
    // An unknown channel is an error, unlike an element that is merely out of view, so that a
    // wrong name is not taken for a deleted element.
    const std::vector<std::pair<CatalogResult<std::optional<ElementRecord>>, std::string>> refused = {
        {catalog_->elements().read_element("clips", 61, "XYZ"), "database: canale XYZ non trovato"},
    };
    for (const auto& [record, text] : refused) {
        ASSERT_FALSE(record.has_value()) << text;
        EXPECT_EQ(record.error().message(), text);
    }
}

// Wraps the name into the outcome type, so that the comparisons below are between two values of
// the same type.
LockOutcome held_by(std::string name) { return LockHeldBy{std::move(name)}; }

// The steps build on each other: each one starts from the locks the step before has left, so their
// order matters.
TEST_F(ElementRecordsTest, LockSequences) {
    const auto lock = [](TableRef table, std::string_view holder) {
        auto outcome = catalog_->elements().lock_record(table, 5, holder);
        EXPECT_TRUE(outcome.has_value()) << (outcome ? "" : outcome.error().message());
        return outcome ? *outcome : LockOutcome{};
    };
    // The rows are joined in a fixed order by table and holder, so the text does not depend on how
    // the server stores them.
    const auto locks = [] {
        return text_of("SELECT GROUP_CONCAT(TABLE_NAME,'/',ID_ELEMENT,'/',LOCK_NAME ORDER BY TABLE_NAME,LOCK_NAME) "
                       "FROM table_record_lock");
    };
    EXPECT_EQ(lock("songs", "pc-1"), LockOutcome(LockAcquired{}));
    // The lock is stored under the full table name and with the holder in capitals.
    EXPECT_EQ(locks(), "zn_songs/5/PC-1");
    EXPECT_EQ(lock("songs", "pc-2"), held_by("PC-1"));
    EXPECT_EQ(lock("songs", "pc-1"), held_by("PC-1"));  // a second sheet of the same computer

    // pc-2's sheet opened read-only; closing it leaves pc-1's lock where it is.
    catalog_->elements().unlock_record("songs", 5, "pc-2");
    EXPECT_EQ(locks(), "zn_songs/5/PC-1");
    // The holder is compared without regard to case: 'PC-1' here releases what 'pc-1' took.
    catalog_->elements().unlock_record("songs", 5, "PC-1");
    EXPECT_EQ(locks(), "");
    catalog_->elements().unlock_record("songs", 5, "pc-1");  // nothing to remove, nothing reported

    // A key has no element id, so its lock is a row with the key in lower case and id 1. Capitals
    // must also work beyond ASCII: 'città' is stored as 'CITTÀ'.
    EXPECT_EQ(catalog_->elements().lock_key("Tag_Routing", "città").value(), LockOutcome(LockAcquired{}));
    EXPECT_EQ(catalog_->elements().lock_key("tag_routing", "pc-2").value(), held_by("CITTÀ"));
    EXPECT_EQ(lock("clips", "pc-2"), LockOutcome(LockAcquired{}));
    EXPECT_EQ(locks(), "tag_routing/1/CITTÀ,zn_clips/5/PC-2");
    // pc-2 does not hold this key, so the call leaves the row alone.
    catalog_->elements().unlock_key("TAG_ROUTING", "pc-2");
    EXPECT_EQ(locks(), "tag_routing/1/CITTÀ,zn_clips/5/PC-2");
    // Removes the locks of one holder only, here found through yet another spelling; the clip lock
    // of PC-2 stays.
    catalog_->elements().release_locks("Città");
    EXPECT_EQ(locks(), "zn_clips/5/PC-2");
    catalog_->elements().unlock_record("clips", 5, "pc-2");

    // Without the lock table everyone may edit, and nothing fails.
    schema_->run("RENAME TABLE table_record_lock TO record_lock_away");
    // Both computers get the lock on the same song, because there is nowhere to record the first
    // one.
    EXPECT_EQ(lock("songs", "pc-1"), LockOutcome(LockAcquired{}));
    EXPECT_EQ(lock("songs", "pc-2"), LockOutcome(LockAcquired{}));
    catalog_->elements().unlock_record("songs", 5, "pc-1");
    catalog_->elements().release_locks("pc-1");
    // The table must be put back, since the tests of this suite share the schema and some count
    // the rows in it.
    schema_->run("RENAME TABLE record_lock_away TO table_record_lock");
}

TEST_F(ElementRecordsTest, CodesOfTheSequence) {
    // One case is a starting state, the arguments of the request, and then both the code handed
    // out and the last code stored.
    struct Case {
        std::string setup;  // run on empty songs, clips and parameters tables
        std::int64_t mode;
        std::uint64_t chars;
        std::string code;
        std::string last_code;  // the sequence's last code afterwards
    };
    // Mode 1 counts in decimal, mode 2 in base 36, and mode 0 takes the highest code plus one.
    // After '00012' codes 13 (a song) and 14 (a clip) are taken, so the next is '00015'. In base
    // 36 ZZ is 35*36+35 = 1295, so 1296 follows, written '0100'. The width only pads: '12345' with
    // width 3 gives '12346', uncut. An empty sequence starts at 1 in mode 1 and at 0 in mode 2;
    // mode 0 does not pad at all.
    const std::vector<Case> cases = {
        {"", 1, 5, "00001", "00001"},
        {"", 2, 0, "0", "0"},
        {"INSERT INTO zn_parameters (Code, Tablename, Value) VALUES ('lastcode', '', '00012');"
         "INSERT INTO zn_songs (Code) VALUES ('00013'), ('00016'); INSERT INTO zn_clips (Code) VALUES ('00014')",
         1, 5, "00015", "00015"},
        {"INSERT INTO zn_parameters (Code, Tablename, Value) VALUES ('lastcode', '', '12345')", 1, 3, "12346", "12346"},
        {"INSERT INTO zn_parameters (Code, Tablename, Value) VALUES ('lastcode', '', '00ZZ')", 2, 4, "0100", "0100"},
        {"INSERT INTO zn_parameters (Code, Tablename, Value) VALUES ('lastcode', '', '00ZZ');"
         "INSERT INTO zn_clips (Code) VALUES ('0100'), ('00zz')",
         2, 4, "0101", "0101"},
        // No next number after the largest there is: the highest code decides, the last
        // code stays.
        {"INSERT INTO zn_parameters (Code, Tablename, Value) VALUES ('lastcode', '', '9223372036854775806');"
         "INSERT INTO zn_songs (Code) VALUES ('9223372036854775807'), ('12')",
         1, 0, "9223372036854775808", "9223372036854775806"},
        // By the highest code: letters after a number are ignored, the sequence is not used.
        {"INSERT INTO zn_parameters (Code, Tablename, Value) VALUES ('lastcode', '', '00050');"
         "INSERT INTO zn_songs (Code) VALUES ('12'), ('A7'), ('0003')",
         0, 5, "13", "00050"},
        {"", 0, 5, "1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        // Songs, clips and parameters are emptied together, since a code used in either element
        // table is skipped and the sequence itself lives in the parameters.
        schema_->run("DELETE FROM zn_songs; DELETE FROM zn_clips; DELETE FROM zn_parameters");
        if (!c.setup.empty()) schema_->run(c.setup);
        // The code has to be asked for before the checks below, because handing it out is what
        // moves the stored last code.
        EXPECT_EQ(new_code(c.mode, c.chars), c.code);
        EXPECT_EQ(catalog_->elements().last_code().value(), c.last_code);
        // The sequence keeps a single row that is updated in place. Mode 0 on empty tables must
        // not create one.
        EXPECT_EQ(text_of("SELECT COUNT(*) FROM zn_parameters"), c.last_code.empty() ? "0" : "1");
        EXPECT_EQ(text_of("SELECT COUNT(*) FROM table_record_lock"), "0");  // the sequence's lock is gone
    }
}

TEST_F(ElementRecordsTest, TheLastCodeUnderItsLock) {
    schema_->run("DELETE FROM zn_songs; DELETE FROM zn_parameters");
    // A sequence that was never stored reads as an empty text, not as an error.
    EXPECT_EQ(catalog_->elements().last_code().value(), "");
    NUV_EXPECT_OK(catalog_->elements().set_last_code("000123", "pc-1"));
    NUV_EXPECT_OK(catalog_->elements().set_last_code("000123", "pc-1"));  // unchanged: still one row
    // The two slashes in a row are the empty Tablename between the code and its value.
    EXPECT_EQ(text_of("SELECT GROUP_CONCAT(Code,'/',Tablename,'/',Value) FROM zn_parameters"), "lastcode//000123");
    EXPECT_EQ(catalog_->elements().last_code().value(), "000123");

    // Another computer holds the sequence's lock for longer than the wait: nothing is
    // written, its lock stays, and a new element takes the highest code instead.
    schema_->run("INSERT INTO table_record_lock VALUES ('lastcode', 1, 'ALTRO'); "
                 "INSERT INTO zn_songs (Code) VALUES ('41')");
    // This call returns only after its wait for the lock has run out, so the test takes at least
    // that long.
    const auto busy = catalog_->elements().set_last_code("000200", "pc-1");
    ASSERT_FALSE(busy.has_value());
    EXPECT_EQ(busy.error().message(), "database: ultimo codice in uso da un altro computer, riprovare");
    // The sequence would have given '000124'. The fallback takes the highest song code, 41, plus
    // one, and does not pad it to the six characters asked for.
    EXPECT_EQ(new_code(1, 6), "42");
    EXPECT_EQ(catalog_->elements().last_code().value(), "000123");
    EXPECT_EQ(text_of("SELECT GROUP_CONCAT(LOCK_NAME) FROM table_record_lock"), "ALTRO");
    // The foreign lock is removed by hand, or later requests for a code of the sequence would meet
    // it too.
    schema_->run("DELETE FROM table_record_lock");
}

TEST_F(ElementRecordsTest, NewElementsPerChannelKind) {
    // The song with code 7 makes 8 the next song code, while the emptied voiceover table starts at
    // 1.
    schema_->run("DELETE FROM zn_songs; DELETE FROM zn_parameters; DELETE FROM zn_programs; "
                 "DELETE FROM zn_voiceover; INSERT INTO zn_songs (Code) VALUES ('7')");
    const std::string hours = "16777215";
    // The keys must match exactly, so a column too many fails as well as one missing; the values
    // are only a selection.
    struct Case {
        TableRef table;
        std::string channel;
        std::set<std::string> keys;
        std::vector<std::pair<std::string, Value>> values;
    };
    // Only the columns each table has: voiceover has no ID_Universal.
    const std::set<std::string> voiceover_keys = {
        "channel", "code", "creationdate", "validmonths", "validhoursweekly1", "validhoursweekly2", "validhoursweekly3",
        "validhoursweekly4", "validhoursweekly5", "validhoursweekly6", "validhoursweekly7", "source", "filename",
        "executionmode", "year"};
    // The key sets of songs and programs are derived from voiceover's, so only the differences are
    // written out.
    std::set<std::string> song_keys = voiceover_keys;
    song_keys.erase("executionmode");
    song_keys.insert("id_universal");
    std::set<std::string> program_keys = voiceover_keys;
    program_keys.erase("executionmode");
    program_keys.erase("filename");
    // RAD has no default source for songs and gets 9, not 5, which has the lower id. TV's own
    // setting 7 wins, even though no source row has that id. The file name is the code with the
    // extension of the channel's kind: '8.wav' for radio RAD, '8.mp4' for television TV. The
    // automations have none of these columns and start with a channel alone.
    const std::vector<Case> cases = {
        {"songs", "RAD", song_keys,
         {{"channel", Value::text("RAD")}, {"code", Value::text("8")}, {"filename", Value::text("8.wav")},
          {"source", Value::text("9")}, {"year", Value::integer(2024)}, {"validmonths", Value::integer(8190)},
          {"validhoursweekly7", Value::integer(16777215)}, {"creationdate", Value::date_time(kCreated)}}},
        // Music television: its songs live in RAD's rows, with video files and its own source.
        {"songs", "tv", song_keys,
         {{"channel", Value::text("RAD")}, {"filename", Value::text("8.mp4")}, {"source", Value::text("7")}}},
        // A blank RefChannel setting names no channel.
        {"songs", "WEB", song_keys, {{"channel", Value::text("WEB")}}},
        {"voiceover", "RAD", voiceover_keys,
         {{"code", Value::text("1")}, {"filename", Value::text("1.wav")}, {"executionmode", Value::integer(5)}}},
        {"programs", "CMN", program_keys,
         {{"channel", Value::text("")}, {"source", Value::text("9")}}},
        {"automation", "CMN", {"channel"}, {{"channel", Value::text("")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table.name()) + " " + c.channel);
        // The request uses mode 0, so the sequence is not touched by these cases.
        auto record = catalog_->elements().new_element(request(c.table, c.channel));
        ASSERT_TRUE(record.has_value()) << record.error();
        std::set<std::string> keys;
        for (const auto& [key, value] : record->values) keys.insert(key);
        EXPECT_EQ(keys, c.keys);
        for (const auto& [key, value] : c.values) EXPECT_EQ(record->values.at(key), value) << key;
        // The value differs from one element to the next, so only its form is checked: 32
        // hexadecimal digits in capitals.
        if (const auto universal = record->values.find("id_universal"); universal != record->values.end()) {
            const std::string id = universal->second.to_text();
            EXPECT_EQ(id.size(), 32u);
            EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
        }
        // The sizes are unsigned, so a sum of zero means that each of the three lists is empty.
        EXPECT_EQ(record->artists.size() + record->events.size() + record->segments.size(), 0u);
    }
    // This is also why the song cases above can expect code 8 again and again.
    EXPECT_EQ(text_of("SELECT COUNT(*) FROM zn_songs"), "1");  // nothing is written

    // The name is reported exactly as it was given, blanks included, which is why the message has
    // two blanks on either side of it.
    const std::vector<std::pair<CatalogResult<ElementRecord>, std::string>> refused = {
        {catalog_->elements().new_element(request("songs", " xyz ", 1, 5)), "database: canale  xyz  non trovato"},
    };
    for (const auto& [record, text] : refused) {
        ASSERT_FALSE(record.has_value()) << text;
        EXPECT_EQ(record.error().message(), text);
    }
    // Mode 1 would have stored a last code. No row means that the channel is checked before the
    // sequence is advanced, so a refused request uses up no number.
    EXPECT_EQ(text_of("SELECT COUNT(*) FROM zn_parameters"), "0");  // no code was handed out
}

}  // namespace
