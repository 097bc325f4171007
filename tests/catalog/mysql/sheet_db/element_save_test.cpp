// Saving one element against the harness's MariaDB: the row with its log line, the checks
// that refuse a save, the rows other tables hold for the element, similar songs, the change
// notices and stamps, and failures inside the transaction that must leave every table as
// it was.

#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace element_save_test {

using namespace nuv::catalog;
using mysql::MysqlCatalog;
using nuv::domain::Date;
using nuv::domain::DateTime;
using nuv::domain::Value;
using nuv::testing::ScratchSchema;

// A fixed time of saving, which the tests expect to the second in ModifyDate, String20 and the log
// text.
const DateTime kNow{2024, 3, 5, 14, 7, 9, 0};

// RAD and WEB are radio channels; TV takes its songs from RAD.
constexpr const char* kChannels = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, UseCommonChannel, RefChannel_Songs) VALUES
  (1, 'RAD', 'Radio', 0, 0, NULL), (2, 'TV', 'Televisione', 1, 1, 'RAD'), (3, 'WEB', 'Web', 0, 0, NULL);
)";

// The schema is shared by the tests of this suite. They keep apart through distinct ids and clear
// the stamps and notices before comparing those tables whole.
class ElementSaveTest : public nuv::testing::CatalogSuite<ElementSaveTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_element_save", kChannels); }

    // Builds a save with the usual sender. Two channels are involved: record_channel is the one
    // the element belongs to, while channel, fixed to RAD here, is the one the user is working in.
    // No id means a new element. The lists (artists, events, packets, segments, periods) stay
    // unset, which leaves their tables alone; an empty list instead removes the rows.
    static ElementSave request(TableRef table, std::optional<std::int64_t> id, std::vector<FieldValue> values,
                               std::string record_channel = "RAD") {
        ElementSave save(table);
        save.id = id;
        save.values = std::move(values);
        save.record_channel = std::move(record_channel);
        save.updater = "pc-1";
        save.user = "Rossi";
        save.channel = "RAD";
        save.now = kNow;
        return save;
    }
    // For saves that must succeed; a refused one fails the test with its message and gives an
    // empty outcome.
    static EditOutcome saved(const ElementSave& save) {
        auto outcome = catalog_->elements().save_element(save);
        EXPECT_TRUE(outcome.has_value()) << (outcome ? "" : outcome.error().message());
        return outcome ? std::move(outcome).value() : EditOutcome{};
    }
    // Gives rows as text, with a bar after each value and a line break after each row. A missing
    // date prints as nothing, so two bars in a row can be a NULL.
    static std::string rows_of(std::string_view from, std::string_view columns = "*", std::string_view order = "1") {
        return nuv::testing::rows_text(*catalog_, from, columns, order);
    }
    // Lists who last changed which table. A save leaves one entry for the table and, for some
    // tables, a second one with the channel added in lower case.
    static std::string stamps() { return rows_of("table_last_update", "TABLE_NAME, UPDATE_NAME", "TABLE_NAME"); }
};

FieldValue field(std::string name, Value value) { return {std::move(name), std::move(value)}; }
FieldValue text_field(std::string name, std::string text) { return {std::move(name), Value::text(std::move(text))}; }
// An event with only its name; the other fields keep their defaults, among them an enable of
// false.
ElementEvent event(std::string item) {
    ElementEvent named;
    named.item = std::move(item);
    return named;
}

TEST_F(ElementSaveTest, ANewSongThenItsChanges) {
    // Both tables are compared whole further down, so rows from other tests have to go first.
    schema_->run("DELETE FROM table_last_update; DELETE FROM table_commands");
    // Field names are matched to columns without regard to case: "TITLE" is written as `Title`. A
    // field without a column, like "Nessuna", is dropped without an error.
    ElementSave insert = request("songs", std::nullopt,
                                 {text_field("code", "00007"), text_field("TITLE", "L'uno"),
                                  text_field("Filename", "C:\\Media\\uno.mp3"), text_field("channel", "RAD"),
                                  text_field("Nessuna", "scartato")});
    insert.packets = std::vector<std::int64_t>{2};  // a new song has no packet yet
    insert.marker_command = "BNS-CFW-7";            // nor markers
    const EditOutcome inserted = saved(insert);
    EXPECT_EQ(inserted.table, "zn_songs");
    EXPECT_GT(inserted.id, 0);
    EXPECT_EQ(inserted.notices, 0u);
    // The log shows the statement with its values written in, so the quote and the backslashes are
    // doubled there. The entry ends in 2 for an insert and in 4 for the update below.
    EXPECT_EQ(inserted.log,
              (std::vector<LogEntry>{{"RAD",
                                      "Record inserted : INSERT INTO `zn_songs` (`Code`,`Title`,`Filename`,`Channel`,"
                                      "`ModifyDate`,`String20`) VALUES ('00007','L''uno','C:\\\\Media\\\\uno.mp3','RAD',"
                                      "'2024-03-05 14:07:09','Rossi 2024-03-05 14:07:09')",
                                      2}}));
    // Values are bound: the path keeps its one backslash whatever the server makes of them.
    const std::string song = fmt::format("zn_songs WHERE ID={}", inserted.id);
    EXPECT_EQ(rows_of(song, "Code, Title, Filename, Channel, ModifyDate, String20"),
              "00007|L'uno|C:\\Media\\uno.mp3|RAD|2024-03-05 14:07:09|Rossi 2024-03-05 14:07:09|\n");
    // The packet of the request was ignored, not stored for later, and the marker command likewise
    // wrote no notice.
    EXPECT_EQ(rows_of(fmt::format("zn_song_packet WHERE IdSongOrigin={}", inserted.id)), "");
    EXPECT_EQ(rows_of("table_commands"), "");
    // Two stamps for one insert: the table as a whole and the table for RAD.
    EXPECT_EQ(stamps(), "zn_songs|PC-1|\nzn_songs:rad|PC-1|\n");

    // Changes of an existing song: without a user String20 holds the time alone.
    ElementSave change = request("songs", inserted.id, {text_field("Album", "Blu")});
    // The user name and the blank after it both disappear from String20.
    change.user = "";
    const EditOutcome changed = saved(change);
    EXPECT_EQ(changed.id, inserted.id);
    // Only the field that was sent is set, along with the two columns that record the change; the
    // other columns are not named in the statement.
    EXPECT_EQ(changed.log, (std::vector<LogEntry>{
                               {"RAD",
                                fmt::format("Record modified : UPDATE `zn_songs` SET `Album`='Blu',`ModifyDate`="
                                            "'2024-03-05 14:07:09',`String20`='2024-03-05 14:07:09' WHERE ID={}",
                                            inserted.id),
                                4}}));
    // String20 is overwritten at each save, so Rossi's name from the insert is gone.
    EXPECT_EQ(rows_of(song, "Album, String20"), "Blu|2024-03-05 14:07:09|\n");
}

TEST_F(ElementSaveTest, NoticesGoToTheChannelsThatSeeTheElement) {
    schema_->run("INSERT INTO zn_songs (ID, Channel, Title) VALUES (21, 'RAD', 'Radio'), (22, '', 'Comune'); "
                 "INSERT INTO zn_clips (ID, Channel, Title) VALUES (23, 'TV', 'Clip');"
                 "DELETE FROM table_commands");
    // One case changes a single field and names the channels that should be told.
    struct Case {
        TableRef table;
        std::int64_t id;
        std::string record_channel;
        FieldValue change;
        std::vector<std::string> channels;  // of the notices, in channel order
    };
    // WEB is not told about RAD's song, since it does not take its songs from there. The common
    // song reaches RAD and WEB too, although neither has UseCommonChannel set. TV's reference to
    // RAD is for songs only, so its clip concerns TV alone. Which field changed also counts:
    // Title, MARKIN and Category lead to notices, Album does not.
    const std::vector<Case> cases = {
        {"songs", 21, "RAD", text_field("Title", "Nuovo"), {"RAD", "TV"}},  // TV takes RAD's songs
        {"songs", 22, "", field("MARKIN", Value::integer(5)), {"RAD", "TV", "WEB"}},
        {"clips", 23, "TV", text_field("Category", "Pop"), {"TV"}},
        {"songs", 21, "RAD", text_field("Album", "Fuori dai marcatori"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change.name);
        // Emptied for each case, so that the whole table can be compared with the notices of this
        // save alone.
        schema_->run("DELETE FROM table_commands");
        ElementSave save = request(c.table, c.id, {c.change}, c.record_channel);
        save.marker_command = "BNS-CFW-7";
        const EditOutcome outcome = saved(save);
        EXPECT_EQ(outcome.notices, c.channels.size());
        std::string expected;
        for (const std::string& channel : c.channels)
            expected += fmt::format("BNS-CFW-7|\"/TBL:zn_{}\" /ID:{} /CH:{}|\n", c.table, c.id, channel);
        // Ordered by ID, which is the order of writing, so this checks the order of the channels
        // as well.
        EXPECT_EQ(rows_of("table_commands", "Command, Argument", "ID"), expected);
    }
    // Without the desktop program's table the save goes on, with no notice.
    schema_->run("RENAME TABLE table_commands TO commands_away");
    ElementSave save = request("songs", 21, {text_field("Title", "Ancora")});
    save.marker_command = "BNS-CFW-7";
    EXPECT_EQ(saved(save).notices, 0u);
    // Put back for the other tests, which share the schema.
    schema_->run("RENAME TABLE commands_away TO table_commands");
    EXPECT_EQ(rows_of("zn_songs WHERE ID=21", "Title"), "Ancora|\n");
}

TEST_F(ElementSaveTest, NothingToWriteWritesNothing) {
    schema_->run("INSERT INTO zn_songs (ID, Channel, Title) VALUES (31, 'RAD', 'Ferma'); DELETE FROM table_last_update");
    const std::string before = rows_of("zn_songs", "*", "ID");
    // A request without fields and one whose only field has no column come to the same thing:
    // after the unknown name is dropped, nothing is left to write.
    for (const std::vector<FieldValue>& values :
         {std::vector<FieldValue>{}, std::vector<FieldValue>{text_field("NoSuchColumn", "x")}}) {
        const EditOutcome outcome = saved(request("songs", 31, values));
        // The outcome still names the table and the id, but has no log line and no notice.
        EXPECT_EQ(outcome, (EditOutcome{"zn_songs", {}, {}, {}, 31, 0}));
    }
    // Not even ModifyDate may move, so a save without changes cannot pass for an edit.
    EXPECT_EQ(rows_of("zn_songs", "*", "ID"), before);
    EXPECT_EQ(stamps(), "");
}

TEST_F(ElementSaveTest, RefusedSavesWriteNothing) {
    schema_->run(R"(
INSERT INTO zn_songs (ID, Channel, Code, Title) VALUES (41, 'RAD', '123', 'Prima'), (42, 'WEB', '124', 'Altra');
INSERT INTO zn_automation (ID, Channel, Name) VALUES (43, 'RAD', 'JINGLE'), (44, 'WEB', 'spot');
)");
    // One text of the tables these saves could reach, stamps included. Comparing it before and
    // after shows any write that slipped through.
    const auto snapshot = [] {
        return rows_of("zn_songs", "*", "ID") + rows_of("zn_automation", "*", "ID") + rows_of("zn_events", "*", "ID") +
               stamps();
    };
    // An UPDATE of a missing id changes no row and is no error by itself. Without a check the
    // event would still be inserted for id 999, so the request carries one.
    ElementSave gone = request("songs", 999, {text_field("Title", "Sparita")});
    gone.events = std::vector<ElementEvent>{event("logo")};
    struct Case {
        ElementSave save;
        std::string text;
    };
    // The code " 123 " is compared without its blanks and the name "jingle" without regard to
    // case, so both meet existing rows. The code of 101 characters is one over the limit and is
    // refused rather than cut. The emoji takes four bytes in UTF-8, and the message names the
    // column and the character.
    const std::vector<Case> cases = {
        {request("songs", std::nullopt, {text_field("Code", " 123 ")}), "Codice già inserito"},
        {request("automation", std::nullopt, {text_field("Name", "jingle")}), "Nome già inserito"},
        {request("songs", 41, {text_field("Code", std::string(101, 'x'))}), "Code: al massimo 100 caratteri"},
        // The desktop program's tables are in the 3-byte "utf8": an emoji typed in a title.
        {request("songs", 41, {text_field("Title", "Ciao \xF0\x9F\x98\x80 amici")}),
         "Il campo Title contiene un carattere che il database non può salvare: \xF0\x9F\x98\x80"},
        {[] {
             // A lambda called on the spot, because an entry of the list needs an expression and
             // this request has to be altered after it is built. It is the session's channel that
             // is unknown here, not the element's.
             ElementSave save = request("songs", 41, {text_field("Title", "x")});
             save.channel = "XYZ";
             return save;
         }(),
         "database: canale XYZ non trovato"},
        // The element was deleted while its sheet was open: nothing may hang on its id.
        {gone, "elemento non trovato (forse cancellato)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Taken again for each case, right before the save it is compared with.
        const std::string before = snapshot();
        const auto outcome = catalog_->elements().save_element(c.save);
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error().message(), c.text);
        EXPECT_EQ(snapshot(), before);
    }
    // The same code on another channel, an element keeping its own code, and an automation
    // name used only outside the session channel's view pass.
    NUV_EXPECT_OK(catalog_->elements().save_element(request("songs", std::nullopt, {text_field("Code", "123")}, "WEB")));
    NUV_EXPECT_OK(catalog_->elements().save_element(request("songs", 41, {text_field("Code", "123")})));
    NUV_EXPECT_OK(catalog_->elements().save_element(request("automation", std::nullopt, {text_field("Name", "SPOT")})));
}

TEST_F(ElementSaveTest, ArtistsAndProtagonistsRewrittenInPlace) {
    schema_->run(R"(
INSERT INTO zn_songs (ID, Channel, Title) VALUES (51, 'RAD', 'Con artisti');
INSERT INTO zn_songs_artist (ID, IdSong, Artist) VALUES (11, 51, 'Vecchio'), (12, 51, 'Vecchia'), (13, 52, 'Altrui');
INSERT INTO zn_dcp (ID, Channel, Title) VALUES (53, 'WEB', 'Film');
)");
    struct Case {
        std::vector<std::string> artists;
        std::string rows;  // ID|Artist| of song 51
    };
    // The cases run in order on what the one before left. First, rows 11 and 12 are reused and the
    // name made of blanks is skipped. With one name row 12 is deleted, so the third case needs a
    // new row, 14, since 13 is taken by song 52. Blanks are cut at the end of a name but kept at
    // its start. An empty list removes the last row.
    const std::vector<Case> cases = {
        {{"Alfa", " \t", "Beta"}, "11|Alfa|\n12|Beta|\n"},
        {{"Alfa"}, "11|Alfa|\n"},
        {{"  Spazi  ", "Altro"}, "11|  Spazi|\n14|Altro|\n"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        // No fields are sent, only the artists, so a list can be saved without a change to the
        // element itself.
        ElementSave save = request("songs", 51, {});
        save.artists = c.artists;
        saved(save);
        EXPECT_EQ(rows_of("zn_songs_artist WHERE IdSong=51", "ID, Artist", "ID"), c.rows);
    }
    // Song 52's artist must survive even the empty list.
    EXPECT_EQ(rows_of("zn_songs_artist WHERE IdSong<>51", "ID, Artist", "ID"), "13|Altrui|\n");
    // The same list goes to another table for this kind of element, and there the element's
    // channel is stored beside each name.
    ElementSave dcp = request("dcp", 53, {}, "WEB");
    dcp.artists = std::vector<std::string>{"Regista"};
    saved(dcp);
    EXPECT_EQ(rows_of("zn_dcp_protagonist", "IDDcp, Protagonist, Channel"), "53|Regista|WEB|\n");
}

TEST_F(ElementSaveTest, EventsRewrittenInPlaceAndStamped) {
    schema_->run(R"(
INSERT INTO zn_songs (ID, Channel, Title) VALUES (61, 'RAD', 'Con eventi'), (62, 'RAD', 'Senza');
INSERT INTO zn_events (ID, Table_Element, ID_Element, Item) VALUES
  (101, 'zn_songs', 61, 'a'), (102, 'zn_songs', 61, 'b'), (103, 'zn_songs', 61, 'c'), (104, 'zn_clips', 61, 'clip');
DELETE FROM table_last_update;
)");
    // Song 61 has three events and gets two: the first two rows are rewritten and keep their ids,
    // and the third is deleted. Event 104 has the same element id but belongs to the clips, so it
    // must stay.
    ElementSave save = request("songs", 61, {});
    // The values differ from field to field almost throughout, so that two swapped columns would
    // show up in the row below.
    const ElementEvent logo{"logo", "x\r\ny", 5, 1, 1000, 2000, 1000, 10, 20, 30, -4, 7, 2, 1, true, true, false};
    save.events = std::vector<ElementEvent>{logo, [] {
        ElementEvent hidden = event("due");
        hidden.hide = true;
        return hidden;
    }()};
    const EditOutcome outcome = saved(save);
    // Saving only the events still records who changed the element and when.
    EXPECT_EQ(outcome.log, (std::vector<LogEntry>{
                               {"RAD",
                                "Record modified : UPDATE `zn_songs` SET `ModifyDate`='2024-03-05 14:07:09',"
                                "`String20`='Rossi 2024-03-05 14:07:09' WHERE ID=61",
                                4}}));
    // In row 102 Enable is written as 0, from the event's own default, while row 104, which the
    // save did not touch, shows the column's default of 1.
    EXPECT_EQ(rows_of("zn_events",
                      "ID, Table_Element, ID_Element, Item, Param, EventType, TimeRef, TimeStart, TimeEnd, Duration, "
                      "TimeEnter, TimeExit, TimeShow, PosX, PosY, Segment, Destination, Enable, EventLoop, Hide",
                      "ID"),
              "101|zn_songs|61|logo|x\r\ny|5|1|1000|2000|1000|10|20|30|-4|7|2|1|1|1|0|\n"
              "102|zn_songs|61|due||0|0|0|0|0|0|0|0|0|0|0|0|0|0|1|\n"
              "104|zn_clips|61|clip||0|0|0|0|0|0|0|0|0|0|0|0|1|0|0|\n");
    // The events have one stamp without a channel, whereas the songs have both.
    EXPECT_EQ(stamps(), "zn_events|PC-1|\nzn_songs|PC-1|\nzn_songs:rad|PC-1|\n");

    // No events before and none after: the events table is not stamped.
    schema_->run("DELETE FROM table_last_update");
    ElementSave none = request("songs", 62, {});
    // The list is set but empty, which asks for no events; a list that is not set would not look
    // at the events at all.
    none.events = std::vector<ElementEvent>{};
    saved(none);
    // The song is stamped all the same, since sending a list counts as a change of the element.
    EXPECT_EQ(stamps(), "zn_songs|PC-1|\nzn_songs:rad|PC-1|\n");
}

TEST_F(ElementSaveTest, SegmentsByPositionWithTheFilesTheyLetGo) {
    schema_->run(R"(
INSERT INTO zn_programs (ID, Channel, Title, Source, ID_AutomationDefault) VALUES (71, '', 'Notiziario', '9', 3);
INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title, Filename, Fileaudio, RadioFileaudio, Note, Volume) VALUES
  (201, 71, 1, 'Uno', 'a.mp4', 'a.wav', 'r.wav', 'vecchia', 50), (202, 71, 2, 'Due', 'B.MP4', ' a.wav ', NULL, NULL, 60),
  (203, 71, 3, 'Tre', 'c.mp4', NULL, NULL, NULL, 70);
DELETE FROM table_last_update;
)");
    ElementSave save = request("programs", 71, {}, "");
    // The position in the list decides the number, so the first segment is stored as 1 although it
    // says 9. Columns that are not sent are reset, not kept: the old note goes, and the second
    // segment's volume becomes 100 instead of staying at 60.
    save.segments = std::vector<ColumnValues>{
        {{"title", Value::text("Primo")}, {"filename", Value::text("new.mp4")}, {"segment", Value::integer(9)},
         {"videofps", Value::text("12.5")}, {"volume", Value::text("12.5")}, {"radiofileaudio", Value::text("R.WAV")}},
        {{"title", Value::text("Secondo")}, {"filename", Value::text("b.mp4")}},
    };
    const EditOutcome outcome = saved(save);
    // The text 12.5 is stored as 12 in Volume but whole in VideoFPS. ID_AutomationDefault was not
    // sent and is copied from the program, which has 3. Row 203 is gone because only two segments
    // were given.
    EXPECT_EQ(rows_of("zn_programs_segment",
                      "ID, ID_Element, Segment, Title, Filename, Fileaudio, RadioFileaudio, Note, Volume, VideoFPS, "
                      "ID_AutomationDefault",
                      "ID"),
              "201|71|1|Primo|new.mp4||R.WAV||12|12.5|3|\n"
              "202|71|2|Secondo|b.mp4||||100||3|\n");
    // a.mp4 and a.wav (once, though two segments had it) went; B.MP4 is still used as b.mp4,
    // r.wav as R.WAV; c.mp4 went with its segment.
    EXPECT_EQ(outcome.freed_files, (std::vector<RemovedFiles>{{"Uno", "9", "a.mp4", "a.wav", "", ""},
                                                              {"Tre", "9", "c.mp4", "", "", ""}}));
    // Unlike the events, the segments are also stamped by channel; an element of the common
    // channel is stamped as cmn.
    EXPECT_EQ(stamps(), "zn_programs|PC-1|\nzn_programs:cmn|PC-1|\nzn_programs_segment|PC-1|\n"
                        "zn_programs_segment:cmn|PC-1|\n");
}

TEST_F(ElementSaveTest, ScheduledPeriodsOfACommercial) {
    schema_->run(R"(
INSERT INTO zn_commercials (ID, Channel, Title) VALUES (81, 'RAD', 'Spot');
INSERT INTO zn_commercials_scheduling (ID, IDCommercial, Days) VALUES (301, 81, 'x'), (302, 81, 'y'), (303, 81, 'z');
)");
    ElementSave save = request("commercials", 81, {});
    // Two periods replace three rows: 301 and 302 are rewritten and 303 is deleted.
    save.periods = std::vector<SchedulePeriod>{
        {{930, 1400}, 2, Date{2024, 5, 1}, Date{2024, 5, 31}, {true, true, true, true, true, false, false}},
        {{}, 0, std::nullopt, std::nullopt, {false, false, false, false, false, true, true}},
    };
    saved(save);
    // Times are stored with four digits, so 930 becomes '0930'. Days are seven digits, and a
    // missing date or an empty list of times is left blank.
    EXPECT_EQ(rows_of("zn_commercials_scheduling", "ID, IDCommercial, DateStart, DateEnd, Days, TimeList, Priority", "ID"),
              "301|81|2024-05-01|2024-05-31|1111100|0930 1400|2|\n"
              "302|81|||0000011||0|\n");
    const auto back = catalog_->elements().read_element("commercials", 81, "RAD");
    ASSERT_TRUE(back.has_value() && back->has_value());
    // Reading sorts the period without a start first, so the one sent first comes back second. Its
    // '0930' reads as 930 again, so writing and reading agree.
    EXPECT_EQ((*back)->scheduling[1], save.periods->front());
}

TEST_F(ElementSaveTest, SimilarSongs) {
    schema_->run(R"(
INSERT INTO zn_songs (ID, Channel, Title) VALUES (91, 'RAD', 'Origine'), (92, 'RAD', 'Simile'), (93, 'RAD', 'Altra'),
  (94, 'RAD', 'Comune');
INSERT INTO zn_song_packet (Channel, IdSongOrigin, IdSongSimilar, Title, Value) VALUES
  ('RAD', 91, 93, 'Origine', 'Altra'), ('RAD', 93, 91, 'Altra', 'Origine'),
  ('', 91, 94, 'Origine', 'Comune'), ('WEB', 91, 92, 'Origine', 'Simile');
)");
    // Ordered by channel and ids and without the row id, so the text does not depend on the order
    // in which the pairs were written.
    const auto pairs = [] {
        return rows_of("zn_song_packet", "Channel, IdSongOrigin, IdSongSimilar, Title, Value",
                       "Channel, IdSongOrigin, IdSongSimilar");
    };
    ElementSave save = request("songs", 91, {});
    // Only the session's channel changes; the song itself still belongs to RAD. New pairs are
    // written under the session's channel.
    save.channel = "TV";  // sees its own pairs, the common ones and RAD's
    // The list holds a duplicate, the song itself and an id without a song, so three of the four
    // entries need special treatment.
    save.packets = std::vector<std::int64_t>{92, 92, 91, 999};
    const EditOutcome outcome = saved(save);
    // 92 paired once in TV (its pair of WEB is not in TV's view), the origin never, a song that
    // is gone with an empty title; RAD's pair with 93 and the common pair stay, reported.
    EXPECT_EQ(outcome.kept_packets, (std::vector<std::string>{"Altra (RAD)", "Comune (comune)"}));
    // Each pair is stored in both directions, with the two titles swapped: 91 with 92 and 92 with
    // 91. Song 999 has no title, so it is blank as the value in one row and as the title in the
    // other.
    EXPECT_EQ(pairs(), "|91|94|Origine|Comune|\n"
                       "RAD|91|93|Origine|Altra|\n"
                       "RAD|93|91|Altra|Origine|\n"
                       "TV|91|92|Origine|Simile|\n"
                       "TV|91|999|Origine||\n"
                       "TV|92|91|Simile|Origine|\n"
                       "TV|999|91||Origine|\n"
                       "WEB|91|92|Origine|Simile|\n");
    // Saved again from RAD without 93: RAD's pair goes both ways; TV's pairs are out of view.
    save.channel = "RAD";
    // Song 93 is left out on purpose: from RAD the pair is the channel's own and can be removed.
    save.packets = std::vector<std::int64_t>{92};
    // The common pair with 94 is not reported this time, because RAD does not use the common
    // channel and so does not see it.
    EXPECT_EQ(saved(save).kept_packets, std::vector<std::string>{});
    EXPECT_EQ(pairs(), "|91|94|Origine|Comune|\n"
                       "RAD|91|92|Origine|Simile|\n"
                       "RAD|92|91|Simile|Origine|\n"
                       "TV|91|92|Origine|Simile|\n"
                       "TV|91|999|Origine||\n"
                       "TV|92|91|Simile|Origine|\n"
                       "TV|999|91||Origine|\n"
                       "WEB|91|92|Origine|Simile|\n");
}

TEST_F(ElementSaveTest, ListsAloneOnATableWithoutModificationColumns) {
    schema_->run("INSERT INTO zn_automation (ID, Channel, Name) VALUES (95, 'RAD', 'Sigla'); "
                 "DELETE FROM table_last_update");
    // The automations have no columns for the time and author of a change, so a save that sends
    // only events has nothing to set in the element's row.
    ElementSave save = request("automation", 95, {});
    save.events = std::vector<ElementEvent>{event("start")};
    const EditOutcome outcome = saved(save);
    // An UPDATE without columns would not be valid SQL, so the statement is left out, and with it
    // the log line.
    EXPECT_TRUE(outcome.log.empty());  // no row statement ran
    EXPECT_EQ(rows_of("zn_events WHERE ID_Element=95", "Table_Element, Item"), "zn_automation|start|\n");
    // The table and its channel are stamped even so, and those who follow the stamps learn of the
    // change.
    EXPECT_EQ(stamps(), "zn_automation|PC-1|\nzn_automation:rad|PC-1|\nzn_events|PC-1|\n");
}

TEST_F(ElementSaveTest, AFailureInsideTheTransactionLeavesEveryTableAsItWas) {
    schema_->run(R"(
INSERT INTO zn_songs (ID, Channel, Title) VALUES (111, 'RAD', 'Intatta'), (112, 'RAD', 'Coppia');
INSERT INTO zn_songs_artist (ID, IdSong, Artist) VALUES (401, 111, 'Vecchio');
INSERT INTO zn_events (ID, Table_Element, ID_Element, Item) VALUES (501, 'zn_songs', 111, 'vecchio');
)");
    // Covers each table the save below writes to: the song, its artists, its events, its pairs,
    // the notices and the stamps.
    const auto snapshot = [] {
        return rows_of("zn_songs", "*", "ID") + rows_of("zn_songs_artist", "*", "ID") + rows_of("zn_events", "*", "ID") +
               rows_of("zn_song_packet", "*", "ID") + rows_of("table_commands", "*", "ID") +
               rows_of("table_last_update", "*", "TABLE_NAME");
    };
    // The request uses all the steps at once, so that whichever one fails, earlier writes are
    // already pending in the transaction and have to be undone.
    ElementSave save = request("songs", 111, {text_field("Title", "Cambiata")});
    save.artists = std::vector<std::string>{"Nuovo", "Secondo"};
    save.events = std::vector<ElementEvent>{event("nuovo"), event("altro")};
    save.packets = std::vector<std::int64_t>{112};
    save.marker_command = "BNS-CFW-7";
    // Each trigger refuses a step further on: the events, the similar songs, the notices,
    // the last stamp.
    const std::vector<std::string> triggers = {
        "CREATE TRIGGER refused BEFORE INSERT ON zn_events FOR EACH ROW "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'evento rifiutato'",
        "CREATE TRIGGER refused BEFORE INSERT ON zn_song_packet FOR EACH ROW "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'coppia rifiutata'",
        "CREATE TRIGGER refused BEFORE INSERT ON table_commands FOR EACH ROW "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'avviso rifiutato'",
        "CREATE TRIGGER refused BEFORE INSERT ON table_last_update FOR EACH ROW "
        "IF NEW.TABLE_NAME = 'zn_songs_artist' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'timbro rifiutato'; "
        "END IF",
    };
    // The server's own message reaches the caller behind the "database: " prefix. The texts stand
    // in the order of the triggers, since the loop pairs them by index.
    const std::vector<std::string> texts = {"database: evento rifiutato", "database: coppia rifiutata",
                                            "database: avviso rifiutato", "database: timbro rifiutato"};
    // Starting without stamps, a stamp that outlived a failed save would stand out in the
    // snapshot.
    schema_->run("DELETE FROM table_last_update");
    for (std::size_t i = 0; i < triggers.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        // Taken before the trigger is created, so the comparison covers nothing but the effect of
        // the save.
        const std::string before = snapshot();
        schema_->run(triggers[i]);
        const auto failed = catalog_->elements().save_element(save);
        // Dropped before the checks, because a failing ASSERT leaves the test at once. The trigger
        // would then stay in the shared schema and refuse the saves of other tests, and the next
        // one could not be created under the same name.
        schema_->run("DROP TRIGGER refused");
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error().message(), texts[i]);
        EXPECT_EQ(snapshot(), before);
    }
    // The same request passes once no trigger is left, which shows that the failures came from the
    // triggers and that a failed save does not block a later one.
    const EditOutcome outcome = saved(save);
    // One notice for RAD and one for TV, which takes RAD's songs; the changed title is what calls
    // for them.
    EXPECT_EQ(outcome.notices, 2u);
    EXPECT_EQ(rows_of("zn_songs_artist WHERE IdSong=111", "Artist", "ID"), "Nuovo|\nSecondo|\n");
}

}  // namespace element_save_test
