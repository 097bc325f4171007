// The generation commands of a schedule tab on the MySQL catalog of the harness's MariaDB:
// "generate_day" on the day loaded under its own lock (the tab giving its lock up before and
// taking it again after), the day written down by hand with its slot log, the rows a day has
// and the questions they raise, a slot no song fills, the day held by another, the export
// asked of another channel than the tab's, a row made again, a reload that fails after the
// tab gave its lock up, later days mirroring the day's block once it is saved (and not when
// its save fails), a slot log too long for its column cut while the others are kept, a refrain
// announce's window; "generate_form" and "schedule_row_log".

#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"
#include "engine/schedule/state.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace generate_day_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;
namespace fs = std::filesystem;

// Milliseconds in an hour, the unit of BeginHour, ClockBeginHour and the durations in the seeded
// tables: 21600000 there is 6 * kHour, 06:00, and 28800000 is 8 * kHour, 08:00.
constexpr std::int64_t kHour = 3'600'000;

// R1's week template "Settimana" (1) plans on Mondays, such as 8 January 2024, "Mattina" at
// 06:00 (the block Notizie holding the song Uno, then a slot of the filter Pop) and "Sera" at
// 07:00 (the song Due); "Feste" (2) is another week template; "Vecchio" (3) is not offered for
// generation; "Notturno" (6) plans "Notte" at 08:00, a slot of the filter Jazz, which selects no
// song. Pop selects Tre and Quattro and shuffles nothing. R3 takes its playlists from R1 and has
// "Terza". eva may not export R1's days; ivo may only read the daily schedule. 1 January 2024 is
// today for the runs.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, RefChannel_Playlist) VALUES
  (1, 'R1', 'Radio 1', 0, 0, NULL), (2, 'R2', 'Radio 2', 0, 0, NULL), (3, 'R3', 'Radio 3', 0, 0, 'R1');
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('eva', 'e', 'M'), ('ivo', 'i', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES
  ('eva', 'R1', 'MENU-SCHEDULE-DAILY-EXPORT', 1), ('ivo', NULL, 'MENU-SCHEDULE-DAILY', 2);
INSERT INTO zn_songs (ID, Channel, Code, Title, Category, Artist, Duration, MarkIn, MarkOut, LastPlay) VALUES
  (1, 'R1', 'S1', 'Uno', 'Rock', 'Anna', 180000, 0, 180000, '2023-01-01 08:00:00'),
  (2, 'R1', 'S2', 'Due', 'Rock', 'Bruno', 200000, 0, 200000, '2023-01-01 08:00:00'),
  (3, 'R1', 'S3', 'Tre', 'Pop', 'Carla', 60000, 0, 60000, '2023-02-01 08:00:00'),
  (4, 'R1', 'S4', 'Quattro', 'Pop', 'Dario', 120000, 0, 120000, '2023-03-01 08:00:00');
INSERT INTO zn_filters (ID, Channel, Description, Table_Element, RulesList, ShufflePerc)
  VALUES (3, 'R1', 'Pop', 'songs', '', 0), (4, 'R1', 'Jazz', 'songs', '', 0);
INSERT INTO zn_filters_detail (IDFilter, Element, ValueFrom, ValueTo, Exclude)
  VALUES (3, 'category', 'Pop', '', 0), (4, 'category', 'Jazz', '', 0);
INSERT INTO zn_clock_list (ID, Channel, Name, Duration) VALUES
  (1, 'R1', 'Mattina', 3600000), (2, 'R1', 'Sera', 3600000), (3, 'R1', 'Notte', 3600000);
INSERT INTO zn_clock_element (ID_Clock, Position, Table_Element, ID_Element, Title, Note, Duration, MarkIn, MarkOut)
  VALUES (1, 1, 'NOTE', 0, '', 'BLOCKBEGIN Notizie', 0, 0, 0), (1, 2, 'zn_songs', 1, 'Uno', '', 180000, 0, 180000),
         (1, 3, 'NOTE', 0, '', 'BLOCKEND', 0, 0, 0), (1, 4, 'zn_filters', 3, 'Pop', '', 180000, 0, 0),
         (2, 1, 'zn_songs', 2, 'Due', '', 200000, 0, 200000), (3, 1, 'zn_filters', 4, 'Jazz', '', 180000, 0, 0);
INSERT INTO zn_template (ID, Channel, Name, RulesList, Type) VALUES
  (1, 'R1', 'Settimana', '', 0), (2, 'R1', 'Feste', '', 0), (3, 'R1', 'Vecchio', '', 1), (5, 'R3', 'Terza', '', 0),
  (6, 'R1', 'Notturno', '', 0);
INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour) VALUES
  (102, 'R1', 1, 2, 1, 25200000), (101, 'R1', 1, 1, 1, 21600000), (103, 'R1', 1, 1, 2, 21600000),
  (201, 'R1', 2, 2, 1, 0), (202, 'R1', 2, 1, 1, 0), (601, 'R1', 6, 3, 1, 28800000);
CREATE TABLE zn_playlist_logs (IDfile VARCHAR(40), IDLog VARCHAR(40), ValueLog TEXT, PRIMARY KEY (IDLog));
INSERT INTO zn_playlist_logs (IDfile, IDLog, ValueLog) VALUES ('2024-01-15', 'k15b', 'Slot 1\r\nResult = FOUND');
)";

// Fixture of the tests below. SetUp seeds the catalog and logs anna in on R1; the helpers then
// open tabs, send generation requests and read back what was stored. Tests that need more rows add
// them with sql(), mostly before opening the tab, so that the tab loads them.
class GenerateOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override {
        // The table of transmitted rows comes before kData in one script. The joined string is a
        // temporary, which lives until the end of this statement, so the pointer from c_str()
        // stays valid for the whole call.
        start("engine_generate_day", (std::string(nuv::testing::kTransmittedTable) + kData).c_str());
        // A fixed stamp keeps the outcome the same on whatever day the tests run: 8 January 2024
        // is a coming Monday for the engine, and the seeded LastPlay dates of 2023 lie in the
        // past.
        engine_->start.generation_stamp = [] { return engine::GenerationStamp{{2024, 1, 1, 9, 30, 0, 0}, 12345}; };
        engine_->general.log_creation_days = 30;
        anna_ = login("anna", "R1");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an
        // empty session.
        ASSERT_FALSE(anna_.empty());
    }

    // Opens the day in a new schedule tab of the session and returns the tab's number, which the
    // other helpers take as their sheet. The check is an EXPECT because the ASSERT macros return
    // without a value and so cannot stand in a function that returns one.
    std::uint64_t open_tab(std::string_view date, const std::string& session) {
        const json opened =
            parsed(run(fmt::format(R"({{"cmd": "open_schedule", "date": "{}"}})", date), session));
        EXPECT_TRUE(opened.contains("Ok")) << opened.dump();
        return opened["Ok"].value("sheet", std::uint64_t{0});
    }
    std::uint64_t open_tab(std::string_view date) { return open_tab(date, anna_); }
    // Sends "generate_day" with the members spliced in as raw JSON text after a comma, so they
    // must be at least one member and carry no outer braces. For sheet 3 and the members
    // "template": 1 the request reads {"cmd": "generate_day", "sheet": 3, "template": 1}. The
    // doubled braces are how fmt writes a single one.
    json generate(std::uint64_t sheet, std::string_view members, const std::string& session) {
        return parsed(run(fmt::format(R"({{"cmd": "generate_day", "sheet": {}, {}}})", sheet, members), session));
    }
    json generate(std::uint64_t sheet, std::string_view members) { return generate(sheet, members, anna_); }
    // Gives the engine's own state of the tab, not a copy: what a test writes through the
    // reference is what the next command works on, without having been saved. at() throws for a
    // number that is not open, while the cast is unchecked, so the sheet must be a schedule tab.
    engine::OpenSchedule& tab(std::uint64_t sheet) {
        return static_cast<engine::OpenSchedule&>(*engine_->tabs.at(sheet).state);
    }
    // The rows of a stored day as "Position|Title|ClockBeginHour|RadioFileaudio|Id_Id".
    std::vector<std::string> stored_rows(std::string_view day) {
        // Holds the row's key Id_Id, so comparing two readings shows a row made again even when
        // its content is the same. That suits before-and-after checks; for literal expectations
        // generated_rows leaves the key out. Ordering by ID after Position keeps rows of equal
        // position in a stable order.
        return first_column(fmt::format("SELECT CONCAT_WS('|', Position, Title, ClockBeginHour, RadioFileaudio, Id_Id) FROM "
                                 "{}.zn_playlist WHERE Channel='R1' AND DT_Element='{}' ORDER BY Position, ID",
                                 schema_->name(), day));
    }
    // What a generated day shows of its rows: "Position|Table_Element|ID_Element|ClockBeginHour|
    // RadioFileaudio|ID_Filter|Errors|Duration", with the title of notes.
    std::vector<std::string> generated_rows(std::string_view day) {
        // The key and the song titles are left out, so the expected strings can be written down in
        // advance. CONCAT_WS skips NULL but keeps an empty string, so the IF that yields '' for a
        // song still leaves its field in place: "2|zn_songs|1||21600000|...".
        return first_column(fmt::format("SELECT CONCAT_WS('|', Position, Table_Element, ID_Element, IF(Table_Element='NOTE', "
                                 "Title, ''), ClockBeginHour, RadioFileaudio, ID_Filter, Errors, Duration) FROM "
                                 "{}.zn_playlist WHERE Channel='R1' AND DT_Element='{}' ORDER BY Position, ID",
                                 schema_->name(), day));
    }
    // Takes a script of one or more statements, as kMadeDay with its two INSERTs, and runs it
    // directly on the schema, past the engine: an open tab is not told of it.
    void sql(const std::string& statements) { schema_->run(statements.c_str()); }
    // Today's engine log without the times, one entry a line.
    std::vector<std::string> log_lines() {
        // Lines are split at the line feed, so a carriage return left at the end is removed, or no
        // entry would equal its expected text. The first 13 characters, the time, are then cut; a
        // line of 13 characters or fewer is kept as it is.
        std::vector<std::string> lines;
        std::istringstream in(todays_log());
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line.size() > 13 ? line.substr(13) : line);
        }
        return lines;
    }

    std::string anna_;
};

// Rows of R1's 8 January: two of each clock, made by "Settimana".
constexpr const char* kMadeDay = R"(
INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Title, Duration, MarkOut,
    ClockBeginHour, RadioFileaudio, Errors, Id_Id) VALUES
  ('R1', '2024-01-08', 1, 'zn_songs', 1, 'Uno', 180000, 180000, 21600000, '1_1_101', 0, 'a1'),
  ('R1', '2024-01-08', 2, 'zn_songs', 3, 'Tre', 60000, 60000, 21600000, '1_1_101', 0, 'a2'),
  ('R1', '2024-01-08', 3, 'zn_songs', 2, 'Due', 200000, 200000, 25200000, '1_2_102', 0, 'a3'),
  ('R1', '2024-01-08', 4, 'zn_songs', 3, 'Tre', 60000, 60000, 25200000, '1_2_102', 0, 'a4');
INSERT INTO zn_playlist_status (Channel, DT_Element, RuntimeStart, RuntimeEnd, RuntimeStartDay) VALUES
  ('R1', '2024-01-08', 21600000, 25460000, 0);
)";

// The plain case, with the tab showing the very day to be made. The tab holds that day's lock, so
// it has to give it up for the generation to take the day, and must hold it again when the reply
// is sent; the test follows the result through the reply, the tables, the tab, the slot's log and
// the engine log.
TEST_F(GenerateOnDatabase, AGeneratedDayIsSavedUnderItsOwnLockAndTheTabTakesItsLockBack) {
    const std::uint64_t sheet = open_tab("2024-01-08");
    // A lock reads as TABLE_NAME/ID_ELEMENT/LOCK_NAME. The name carries the channel in lower case
    // and the day without dashes; REGIA is the name this server locks under.
    const std::vector<std::string> tab_lock = {"zn_playlist:r1:20240108/1/REGIA"};
    ASSERT_EQ(locks(), tab_lock);
    const json out = generate(sheet, R"("date": "2024-01-08", "template": 1)");
    ASSERT_TRUE(out.contains("Ok")) << out.dump();
    const json& made = out["Ok"];
    EXPECT_EQ(made["type"], "generated");
    EXPECT_EQ(made["date"], "2024-01-08");
    EXPECT_EQ(made["made"], true);
    ASSERT_FALSE(made["notes"].empty());
    // Just the first note is pinned, as the opening line of the creation. With no hours given in
    // the request it says "tutto il giorno".
    EXPECT_EQ(made["notes"][0],
              "Inizio creazione del palinsesto. Data=08/01/2024 : Ore=tutto il giorno : Template=Settimana : (ID=1)");
    ASSERT_TRUE(made.contains("state")) << made.dump();
    EXPECT_EQ(made["state"]["read_only"], false);
    // Equality with the whole list shows both that the tab has its lock again and that the
    // generation left no second lock behind.
    EXPECT_EQ(locks(), tab_lock);
    // 8 January 2024 is a Monday, so the week rows with DayOfWeek 1 apply: 101 places the four
    // elements of Mattina and 102 the one of Sera, five rows in all. Row 103 belongs to DayOfWeek
    // 2 and adds nothing.
    EXPECT_EQ(made["rows"], 5);
    // RadioFileaudio joins the template, the clock and the week row a row came from: "1_2_102" is
    // template 1, clock 2, row 102. Position 4 is the filter slot, filled with Tre, last played in
    // February 2023, ahead of Quattro, last played in March. It takes the song's 60000, not the
    // slot's 180000, and keeps the filter's number 3.
    EXPECT_EQ(generated_rows("2024-01-08"), (std::vector<std::string>{
                                                 "1|NOTE|0|BLOCKBEGIN Notizie|21600000|1_1_101|0|0|0",
                                                 "2|zn_songs|1||21600000|1_1_101|0|0|180000",
                                                 "3|NOTE|0|BLOCKEND|21600000|1_1_101|0|0|0",
                                                 "4|zn_songs|3||21600000|1_1_101|3|0|60000",
                                                 "5|zn_songs|2||25200000|1_2_102|0|0|200000",
                                             }));
    // One status row for the day: the generation and the tab's reload do not each leave one.
    EXPECT_EQ(first_column(fmt::format("SELECT COUNT(*) FROM {}.zn_playlist_status WHERE DT_Element='2024-01-08'",
                                schema_->name())),
              std::vector<std::string>{"1"});
    // The tab shows the day as stored, and the slot's log under the key of its row.
    ASSERT_EQ(tab(sheet).day.rows.size(), 5U);
    // Index 3 is the row at position 4, the slot filled by the filter Pop. The size check before
    // it stops the test if the row is not there to be read.
    const catalog::DailyRow& slot = tab(sheet).day.rows[3];
    EXPECT_EQ(slot.id_filter, 3);
    const json slot_log = parsed(
        run(fmt::format(R"({{"cmd": "schedule_row_log", "sheet": {}, "key": {}}})", sheet, slot.row_id), anna_));
    EXPECT_EQ(slot_log["Ok"]["file_name"], slot.key + ".txt");
    // The slot's time follows from the rows before it: the block's notes last nothing and Uno
    // plays 180000 ms from 06:00, so the slot begins at 06:03:00.
    EXPECT_EQ(slot_log["Ok"]["text"], "Filter = Pop\r\n(Max. element : 2 / 2  Max. artist : 2)\r\n"
                                 "Result = FOUND (Time = 06:03:00)\r\n(3) Tre [Carla]");
    const std::vector<std::string> log = log_lines();
    EXPECT_NE(std::find(log.begin(), log.end(), "(Channel:R1)(User=anna) Daily playlist start create 08/01/2024"),
              log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "(Channel:R1)(User=anna) Daily Playlist creation Finished (08/01/2024)"),
              log.end());
}

// A slot without a candidate stops the generation with a question instead of an error, and the
// client answers by sending the request again with "retry". Template 6 causes it with the filter
// Jazz, a category none of the seeded songs has.
TEST_F(GenerateOnDatabase, AnUnfillableSlotAsksWhetherToRetryAndSavesNothingUntilAnswered) {
    const std::uint64_t sheet = open_tab("2024-01-08");
    const std::vector<std::string> before = locks();
    json out = generate(sheet, R"("date": "2024-01-08", "template": 6)");
    ASSERT_TRUE(out.contains("Ok")) << out.dump();
    // The whole reply is compared, so a "state" or "notes" member would fail the test as well:
    // with nothing stored there is no reloaded day to send.
    EXPECT_EQ(out["Ok"], json::parse(R"({"type": "generated", "date": "2024-01-08", "made": false, "rows": 0,
        "ask": {"kind": "retry"}})"));
    EXPECT_TRUE(stored_rows("2024-01-08").empty());
    // The count covers the whole table. The seed puts no status row in it, so 0 shows that not
    // even an empty day was recorded.
    EXPECT_EQ(first_column(fmt::format("SELECT COUNT(*) FROM {}.zn_playlist_status", schema_->name())),
              std::vector<std::string>{"0"});
    EXPECT_EQ(locks(), before);
    std::vector<std::string> log = log_lines();
    EXPECT_NE(std::find(log.begin(), log.end(), "(Channel:R1)(User=anna) Daily playlist start create 08/01/2024"),
              log.end());
    // The start line is logged before the question is raised, the finished line not until a day is
    // made. A log with a start and no end is therefore normal for a day that waits for an answer.
    EXPECT_EQ(std::find(log.begin(), log.end(), "(Channel:R1)(User=anna) Daily Playlist creation Finished (08/01/2024)"),
              log.end());

    // Answered "no": the slot is left with a placeholder that says why.
    out = generate(sheet, R"("date": "2024-01-08", "template": 6, "retry": "disabled")");
    ASSERT_TRUE(out.contains("Ok")) << out.dump();
    // The second request repeats the date and the template along with the answer, and this time
    // the day is made without asking again.
    EXPECT_EQ(out["Ok"]["made"], true);
    EXPECT_FALSE(out["Ok"].contains("ask"));
    // The placeholder is a NOTE of no duration with Errors 1. It keeps the filter's number 4 and
    // the mark 6_3_601 of template 6, clock 3 and week row 601, so the row still tells which slot
    // it stands for.
    EXPECT_EQ(generated_rows("2024-01-08"),
              std::vector<std::string>{"1|NOTE|0|_UNSCHEDULED (songs) Jazz|28800000|6_3_601|4|1|0"});
    EXPECT_EQ(locks(), before);
}

// The tab shows 15 January while the requests make the 8th, so the replies carry no "state" and
// the tab's lock has no part in it: the 8th is locked and released by the generation alone. The
// rows from kMadeDay carry marks of template 1, and those marks decide between keeping, asking and
// refusing.
TEST_F(GenerateOnDatabase, TheRowsADayHasDecideWhetherItIsMadeOrAQuestionIsAsked) {
    sql(kMadeDay);
    const std::uint64_t sheet = open_tab("2024-01-15");
    const std::vector<std::string> before = locks();
    // The cases run in this order on one database. The second one does save the day: from 08:00 on
    // there is no row and no planned clock, so its 4 rows remain, still with marks of template 1,
    // which the later cases depend on. In the third, four rows of two clocks give two begins,
    // 06:00 and 07:00.
    const struct {
        const char* name;
        const char* members;
        json reply;  // without "date" and "type"
    } cases[] = {
        {"keep", R"("date": "2024-01-08", "template": 1)",
         {{"made", false}, {"rows", 0}, {"notes", {"Daily playlist was not created because it already exists 08/01/2024"}}}},
        {"keep, the hours without rows", R"("date": "2024-01-08", "template": 1, "hour_from": 28800000)",
         {{"made", true}, {"rows", 4}, {"notes", {"Inizio creazione del palinsesto. Data=08/01/2024 : Ore=tutto il giorno : Template=Settimana : (ID=1)"}}}},
        {"confirm asks for the clocks, each begin once", R"("date": "2024-01-08", "template": 1, "overwrite": true, "confirm": true)",
         {{"made", false}, {"rows", 0}, {"ask", {{"kind", "clocks"}, {"clocks", {6 * kHour, 7 * kHour}}}}}},
        {"another template's rows: the question", R"("date": "2024-01-08", "template": 2)",
         {{"made", false}, {"rows", 0}, {"ask", {{"kind", "other_template"}}}}},
        {"another template's rows, not to be made again", R"("date": "2024-01-08", "template": 2, "other_template": false)",
         {{"made", false}, {"rows", 0}, {"notes", {"Daily playlist was not created because of conflicting templates 08/01/2024"}}}},
    };
    for (const auto& c : cases) {
        json out = generate(sheet, c.members);
        ASSERT_TRUE(out.contains("Ok")) << c.name << ": " << out.dump();
        json reply = out["Ok"];
        EXPECT_EQ(reply["date"], "2024-01-08") << c.name;
        reply.erase("date");
        reply.erase("type");
        // A day that is made may bring further notes after the opening one; they are dropped so
        // that the table need state just the first. Refusals give a single note, which is compared
        // as it is.
        if (reply.contains("notes") && reply["notes"].size() > 1) reply["notes"] = {reply["notes"][0]};
        EXPECT_EQ(reply, c.reply) << c.name;
        // Checked after each case, whether the day was made, kept or asked about: the lock on the
        // 8th must be gone and the tab's lock on the 15th still there.
        EXPECT_EQ(locks(), before) << c.name;
    }
    // The two refusals are logged differently: the one for conflicting templates carries (Type:8),
    // the one for a day that already exists does not.
    const std::vector<std::string> log = log_lines();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "(Channel:R1)(User=anna) Daily playlist was not created because it already exists 08/01/2024"),
              log.end());
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "(Channel:R1)(Type:8)(User=anna) Daily playlist was not created because of conflicting "
                        "templates 08/01/2024"),
              log.end());
}

// Saving a made day tidies its rows. The two empty rows go, whichever case their name is written
// in, and the positions close up, so Due moves from 3 to 2. Due is then last, and its Chain falls
// from 1 to 0 because nothing follows it; Uno keeps its Chain, and both rows keep their keys.
TEST_F(GenerateOnDatabase, EmptyRowsGoAndTheLastRowChainsToNothing) {
    sql(R"(INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Title, Duration, MarkOut,
        ClockBeginHour, Chain, Id_Id) VALUES
      ('R1', '2024-01-08', 1, 'zn_songs', 1, 'Uno', 180000, 180000, 21600000, 1, 'a1'),
      ('R1', '2024-01-08', 2, 'EmptyRow', 0, '', 0, 0, 21600000, 0, 'a2'),
      ('R1', '2024-01-08', 3, 'zn_songs', 2, 'Due', 200000, 200000, 21600000, 1, 'a3'),
      ('R1', '2024-01-08', 4, 'EMPTYROW', 0, '', 0, 0, 21600000, 1, 'a4');)");
    const std::uint64_t sheet = open_tab("2024-01-15");
    // The hours from 08:00 to 09:00 hold no row and plan no clock: the day is made of its rows.
    const json out = generate(sheet, R"("date": "2024-01-08", "template": 1, "hour_from": 28800000, "hour_to": 32400000)");
    ASSERT_TRUE(out.contains("Ok")) << out.dump();
    EXPECT_EQ(out["Ok"]["rows"], 2);
    EXPECT_EQ(first_column(fmt::format("SELECT CONCAT_WS('|', Position, Table_Element, ID_Element, Chain, Id_Id) FROM "
                                "{}.zn_playlist WHERE DT_Element='2024-01-08' ORDER BY Position",
                                schema_->name())),
              (std::vector<std::string>{"1|zn_songs|1|1|a1", "2|zn_songs|2|0|a3"}));
}

// Here the tab shows the day that is asked for, so a generation that goes no further must also
// leave the tab's lock and its loaded day alone. The three requests end in the question about the
// clocks, the question about another template, and the note that the day already exists.
TEST_F(GenerateOnDatabase, AQuestionOrANotCreatedDayLeavesTheStoredDayAsItWas) {
    sql(kMadeDay);
    const std::uint64_t sheet = open_tab("2024-01-08");
    const std::vector<std::string> day = stored_rows("2024-01-08");
    for (const char* members : {R"("date": "2024-01-08", "template": 1, "overwrite": true, "confirm": true)",
                                R"("date": "2024-01-08", "template": 2)",
                                R"("date": "2024-01-08", "template": 1)"}) {
        const json out = generate(sheet, members);
        ASSERT_TRUE(out.contains("Ok")) << out.dump();
        // Without "state" the client keeps the day it shows; a reload is sent when the stored day
        // was made anew.
        EXPECT_FALSE(out["Ok"].contains("state")) << members;
        EXPECT_EQ(stored_rows("2024-01-08"), day) << members;
        EXPECT_EQ(locks(), std::vector<std::string>{"zn_playlist:r1:20240108/1/REGIA"}) << members;
    }
    const std::vector<std::string> log = log_lines();
    // These questions and refusals come from looking at the rows the day has, before the creation
    // starts, so no start line is written. The retry question differs: it arises while slots are
    // being filled, after the start was logged.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.find("start create") != std::string::npos; }),
              0);
}

// A lock held by another computer is an expected outcome, not an error: the reply is "Ok" with
// "made" false and a note naming the holder. The engine log gets the same text with (Type:8).
TEST_F(GenerateOnDatabase, ADayHeldElsewhereIsNotMade) {
    sql("INSERT INTO table_record_lock (TABLE_NAME, ID_ELEMENT, LOCK_NAME) VALUES ('zn_playlist:r1:20240109', 1, 'STUDIO2');");
    const std::uint64_t sheet = open_tab("2024-01-08");
    const std::vector<std::string> before = locks();
    const json out = generate(sheet, R"("date": "2024-01-09", "template": 1)");
    ASSERT_TRUE(out.contains("Ok")) << out.dump();
    EXPECT_EQ(out["Ok"], json::parse(R"({"type": "generated", "date": "2024-01-09", "made": false, "rows": 0,
        "notes": ["Playlist 09/01/2024 could not be generated because currently in use by STUDIO2"]})"));
    // The list still has the tab's lock on the 8th and STUDIO2's on the 9th: a failed attempt
    // neither removes the other's lock nor costs the tab its own.
    EXPECT_EQ(locks(), before);
    const std::vector<std::string> log = log_lines();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "(Channel:R1)(Type:8)(User=anna) Playlist 09/01/2024 could not be generated because "
                        "currently in use by STUDIO2"),
              log.end());
    // The same day open in another tab of this server is held too.
    const std::uint64_t other = open_tab("2024-01-09");
    // A tab can be opened on a held day, but without the lock, and locked_by then names the
    // holder. Asked from such a tab, the same generation is refused as an error for a read-only
    // tab, before the day's lock is tried.
    ASSERT_TRUE(tab(other).locked_by.has_value());
    EXPECT_EQ(generate(other, R"("date": "2024-01-09", "template": 1)"), parsed(invalid("palinsesto in sola lettura")));
}

// Both tabs belong to anna's own session, and still the second one's day counts as in use: a lock
// belongs to a tab, not to a user. For a lock of this server the holder is given with its user,
// "REGIA (anna)", where another computer gives its name alone.
TEST_F(GenerateOnDatabase, ADayOfAnotherTabOfThisServerIsHeldByIt) {
    const std::uint64_t first = open_tab("2024-01-08");
    open_tab("2024-01-09");
    const std::vector<std::string> before = locks();
    const json out = generate(first, R"("date": "2024-01-09", "template": 1)");
    ASSERT_TRUE(out.contains("Ok")) << out.dump();
    EXPECT_EQ(out["Ok"]["notes"],
              json({"Playlist 09/01/2024 could not be generated because currently in use by REGIA (anna)"}));
    EXPECT_EQ(out["Ok"]["made"], false);
    EXPECT_EQ(locks(), before);
}

// Requests turned down as errors before the stored day is touched. A row can be made again when it
// has both a filter's number and a generation mark in RadioFileaudio, and when the request's date
// is the day the tab shows.
TEST_F(GenerateOnDatabase, RequestsRefusedBeforeAnythingIsDone) {
    sql(kMadeDay);
    const std::uint64_t sheet = open_tab("2024-01-08");
    const std::int64_t song_row = tab(sheet).day.rows[0].row_id;
    // The rows are changed in the tab's memory, not in the tables. Row 0 has a mark but no filter,
    // row 1 a filter but no mark; row 2 has both, with the mark 1_2_102 from kMadeDay, so that the
    // wrong date is what its requests are refused for.
    tab(sheet).day.rows[0].id_filter = 0;
    tab(sheet).day.rows[1].id_filter = 4;
    tab(sheet).day.rows[1].radiofileaudio = "";
    tab(sheet).day.rows[2].id_filter = 4;
    const std::int64_t filter_row = tab(sheet).day.rows[2].row_id;
    const std::string ivo = login("ivo", "R1");
    // ivo's session has its own tab on the day; his right of 2 on the daily schedule lets him read
    // it and nothing more.
    const std::uint64_t read_only = open_tab("2024-01-08", ivo);
    const struct {
        const char* name;
        std::uint64_t sheet;
        std::string members;
        std::string session;
        std::string reason;
    } cases[] = {
        {"a read-only tab", read_only, R"("date": "2024-01-08", "template": 1)", ivo, "palinsesto in sola lettura"},
        {"a row of another day", sheet, fmt::format(R"("date": "2024-01-09", "template": 1, "row": {})", filter_row),
         anna_, "la riga da ricalcolare è di un altro giorno"},
        {"no such row", sheet, R"("date": "2024-01-08", "template": 1, "row": 999)", anna_, "riga non trovata"},
        {"a row no filter made", sheet, fmt::format(R"("date": "2024-01-08", "template": 1, "row": {})", song_row),
         anna_, "la riga non è stata fatta da un filtro della generazione: non si può ricalcolare"},
        {"a filter's row without its mark", sheet,
         fmt::format(R"("date": "2024-01-08", "template": 1, "row": {})", tab(sheet).day.rows[1].row_id), anna_,
         "la riga non è stata fatta da un filtro della generazione: non si può ricalcolare"},
        {"another day first, then the export", sheet,
         fmt::format(R"("date": "2024-01-09", "template": 1, "row": {}, "export": true)", filter_row), anna_,
         "la riga da ricalcolare è di un altro giorno"},
    };
    // Read after both tabs are open, so that the comparison in the loop covers the locks as the
    // requests find them.
    const std::vector<std::string> before = locks();
    for (const auto& c : cases) {
        EXPECT_EQ(generate(c.sheet, c.members, c.session), parsed(invalid(c.reason))) << c.name;
        EXPECT_EQ(locks(), before) << c.name;
    }
    EXPECT_EQ(stored_rows("2024-01-08").size(), 4U);
}

// A day holds at most the rows of any row document: a template whose clocks (placed as often
// as it places them) or whose programmes (as their segments) would make more is refused, with
// nothing stored and the tab as it was; one that makes exactly as many is made. "Lungo" (7)
// holds 5,000 notes and the programme "Lungo" 6,000 segments; "Pieno" (7) places the clock
// twice, "Troppo" (8) three times, "Segmenti" (9) the clock "Programmi" (8), which plays the
// programme twice.
TEST_F(GenerateOnDatabase, ADayThatWouldPassTheBoundOfADaysRowsIsNotMade) {
    // Troppo would make 3 x 5,000 = 15,000 rows and Segmenti 2 x 6,000 = 12,000, though its clock
    // has just two elements: the bound counts segments, not programmes. Pieno makes 2 x 5,000 =
    // 10,000, exactly the bound. The seq_1_to_N tables are MariaDB's built-in sequences, which
    // spare inserting the rows one by one.
    sql(R"(
INSERT INTO zn_clock_list (ID, Channel, Name, Duration) VALUES (7, 'R1', 'Lungo', 3600000), (8, 'R1', 'Programmi', 3600000);
INSERT INTO zn_clock_element (ID_Clock, Position, Table_Element, ID_Element, Title, Note, Duration, MarkIn, MarkOut)
  SELECT 7, seq, 'NOTE', 0, '', 'Saluti', 0, 0, 1000 FROM seq_1_to_5000;
INSERT INTO zn_programs (ID, Channel, Title) VALUES (50, 'R1', 'Lungo');
INSERT INTO zn_programs_segment (ID_Element, Segment, Title, Duration, MarkOut) SELECT 50, seq, 'Parte', 1000, 1000
  FROM seq_1_to_6000;
INSERT INTO zn_clock_element (ID_Clock, Position, Table_Element, ID_Element, Title, Duration) VALUES
  (8, 1, 'zn_programs', 50, 'Lungo', 0), (8, 2, 'zn_programs', 50, 'Lungo', 0);
INSERT INTO zn_template (ID, Channel, Name, RulesList, Type) VALUES
  (7, 'R1', 'Pieno', '', 0), (8, 'R1', 'Troppo', '', 0), (9, 'R1', 'Segmenti', '', 0);
INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour) VALUES
  (701, 'R1', 7, 7, 1, 0), (702, 'R1', 7, 7, 1, 43200000),
  (801, 'R1', 8, 7, 1, 0), (802, 'R1', 8, 7, 1, 43200000), (803, 'R1', 8, 7, 1, 64800000),
  (901, 'R1', 9, 8, 1, 0);
)");
    const std::uint64_t sheet = open_tab("2024-01-08");
    // The refused templates go first, on a day still empty, so that a row left behind by either
    // would show. The made day then comes from the same tab, which the refusals must have left
    // usable.
    for (const char* refused : {R"("date": "2024-01-08", "template": 8)", R"("date": "2024-01-08", "template": 9)"}) {
        EXPECT_EQ(generate(sheet, refused), parsed(invalid("troppe righe: un giorno ne tiene al più 10000"))) << refused;
        EXPECT_TRUE(stored_rows("2024-01-08").empty()) << refused;
        EXPECT_EQ(tab(sheet).day.rows.size(), 0U) << refused;
    }
    const json made = generate(sheet, R"("date": "2024-01-08", "template": 7)");
    // The message is cut to 300 characters because the reply for a day of 10,000 rows can be very
    // long.
    ASSERT_TRUE(made.contains("Ok")) << made.dump().substr(0, 300);
    EXPECT_EQ(made["Ok"]["rows"], 10000);
    EXPECT_EQ(stored_rows("2024-01-08").size(), 10000U);
}

// Making one row again works on the stored day, not on the tab's. The test puts an unsaved note
// and an unsaved copy of the slot in the tab, checks that the copy is refused without losing them,
// and then that making the real slot again replaces the tab's day with the stored one.
TEST_F(GenerateOnDatabase, ARecalculatedRowIsTheOnlyOneThatChanges) {
    const std::uint64_t sheet = open_tab("2024-01-08");
    ASSERT_EQ(generate(sheet, R"("date": "2024-01-08", "template": 1)")["Ok"]["made"], true);
    const std::vector<std::string> day = stored_rows("2024-01-08");
    ASSERT_EQ(day.size(), 5U);
    schedule::DailyPlaylist& shown = tab(sheet).day;
    // The slot filled by the filter Pop, at position 4. Its row_id is kept because requests name a
    // row by that number and not by its place in the day.
    const std::uint64_t slot = shown.rows[3].row_id;
    // A change of the tab not saved: a note at the end.
    catalog::DailyRow note;
    note.table_element = "NOTE";
    note.title = note.note = "Fine";
    note.clock_begin_hour = 7 * kHour;
    note.key = schedule::daily::new_row_key(shown);
    ASSERT_TRUE(shown.rows.insert(shown.rows.size(), {std::move(note)}));
    // The edit is closed in this order: finish_edit brings the day up to date after the insert,
    // then push_undo records the step. The day must count as modified from here on, or the later
    // check that the reload cleared it would prove nothing.
    schedule::daily::finish_edit(shown);
    schedule::daily::push_undo(shown, "Nota");
    ASSERT_TRUE(shown.modified);

    // A row added since the save is not in the stored day: refused, the tab as it was.
    catalog::DailyRow copy = shown.rows[3];
    // The copy keeps the slot's filter and mark, so it passes the check for a row made by a
    // filter. With id 0 and a new key it matches no stored row, which is the one reason left to
    // refuse it.
    copy.id = 0;
    copy.key = schedule::daily::new_row_key(shown);
    const auto added = shown.rows.insert(shown.rows.size(), {std::move(copy)});
    ASSERT_TRUE(added);
    const std::uint64_t copied = added->front();
    EXPECT_EQ(generate(sheet, fmt::format(R"("date": "2024-01-08", "template": 9, "row": {})", copied)),
              parsed(invalid("la riga non è nel giorno salvato: non si può ricalcolare")));
    EXPECT_TRUE(tab(sheet).day.modified);
    // Five stored rows, the note and the copy: the refusal did not reload the tab.
    EXPECT_EQ(tab(sheet).day.rows.size(), 7U);
    EXPECT_EQ(stored_rows("2024-01-08"), day);

    // The row is made again in the stored day; the unsaved change is never written, and the
    // tab shows the day as stored, with nothing to undo.
    const json out = generate(sheet, fmt::format(R"("date": "2024-01-08", "template": 9, "row": {})", slot));
    // The request names template 9, which this test never inserts, and the row is made all the
    // same: for a single row the filter and the mark it already has are what count.
    ASSERT_TRUE(out.contains("Ok")) << out.dump();
    EXPECT_EQ(out["Ok"]["made"], true);
    const std::vector<std::string> after = stored_rows("2024-01-08");
    ASSERT_EQ(after.size(), 5U);
    // Whole rows are compared, keys included, so the other four were not even deleted and written
    // again under new keys.
    for (const std::size_t unchanged : {0U, 1U, 2U, 4U}) EXPECT_EQ(after[unchanged], day[unchanged]) << unchanged;
    EXPECT_EQ(out["Ok"]["state"]["modified"], false);
    // Seven rows in the tab became the five stored ones: the note and the copy are gone, and with
    // them the undo steps.
    EXPECT_EQ(out["Ok"]["state"]["count"], 5);
    EXPECT_EQ(out["Ok"]["state"]["undo"], json::array());
    // The slot is filled again from its filter under a new key. The row it replaces is no play
    // of Tre, so Tre, the least recently played of Pop, comes back (counted as a play, it
    // would have given way to Quattro).
    EXPECT_EQ(generated_rows("2024-01-08")[3], "4|zn_songs|3||21600000|1_1_101|3|0|60000");
    // The new row has the same song, clock and position as the old one, so the key in Id_Id is
    // what makes the two strings differ.
    EXPECT_NE(after[3], day[3]);
}

// "Orari" (7) plans on Mondays "Fissa" at 06:00, whose rows keep fixed times: Uno at 06:00,
// Due pulled back to 06:01 (over the end of Uno) and Tre at 07:00, after an empty hour.
constexpr const char* kFixedTimes = R"(
INSERT INTO zn_clock_list (ID, Channel, Name, Duration) VALUES (4, 'R1', 'Fissa', 3600000);
INSERT INTO zn_clock_element (ID_Clock, Position, Table_Element, ID_Element, Title, Note, Duration, MarkIn, MarkOut)
  VALUES (4, 1, 'NOTE', 0, '', 'TIMESET 06:00:00', 0, 0, 0), (4, 2, 'zn_songs', 1, 'Uno', '', 180000, 0, 180000),
         (4, 3, 'NOTE', 0, '', 'TIMESET 06:01:00', 0, 0, 0), (4, 4, 'zn_songs', 2, 'Due', '', 200000, 0, 200000),
         (4, 5, 'NOTE', 0, '', 'TIMESET 07:00:00', 0, 0, 0), (4, 6, 'zn_songs', 3, 'Tre', '', 60000, 0, 60000);
INSERT INTO zn_template (ID, Channel, Name, RulesList, Type) VALUES (7, 'R1', 'Orari', '', 0);
INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour)
  VALUES (701, 'R1', 7, 4, 1, 21600000);
)";

// The time without programme is worked out in several places: the reply's state, the status row
// written by the generation, the calendar's days and the status row written by a save from the
// tab. The fixed times give a day with an overlap and a gap, where different ways of counting
// would come apart.
TEST_F(GenerateOnDatabase, AGeneratedDaysMissingTimeIsTheOneTheOpenDayShowsAndTheCalendarMarks) {
    sql(kFixedTimes);
    const std::uint64_t sheet = open_tab("2024-01-08");
    const json out = generate(sheet, R"("date": "2024-01-08", "template": 7)");
    ASSERT_TRUE(out.contains("Ok")) << out.dump();
    ASSERT_EQ(out["Ok"]["made"], true) << out.dump();
    const json& shown = out["Ok"]["state"];
    // From 06:00 to 07:01: the hour from 06:04:20 to 07:00 is empty, less the two minutes Due
    // overlaps Uno; before 06:00 and after 07:01 nothing plays.
    const std::int64_t missing = 6 * kHour + (61 * 60'000 - 440'000) + (24 * kHour - 7 * kHour - 60'000);
    // In numbers: 21,600,000 before 06:00, then 61 minutes less the 440,000 of the three songs,
    // 3,220,000, then 61,140,000 after 07:01. The sum is 85,960,000, the 24 hours less the songs'
    // full lengths; the overlap is counted as played twice and so makes up for part of the gap.
    EXPECT_EQ(shown["missing_time"], missing);
    EXPECT_EQ(shown["runtime_start"], 6 * kHour);
    EXPECT_EQ(shown["runtime_end"], 7 * kHour + 60'000);
    EXPECT_EQ(first_column(fmt::format("SELECT CONCAT_WS('|', MissingTime, RuntimeStart, RuntimeEnd) FROM "
                                       "{}.zn_playlist_status WHERE Channel='R1' AND DT_Element='2024-01-08'",
                                       schema_->name())),
              std::vector<std::string>{fmt::format("{}|{}|{}", missing, 6 * kHour, 7 * kHour + 60'000)});
    const json days = parsed(run(
        fmt::format(R"({{"cmd": "schedule_days", "sheet": {}, "from": "2024-01-08", "to": "2024-01-08"}})", sheet),
        anna_));
    ASSERT_TRUE(days.contains("Ok")) << days.dump();
    EXPECT_EQ(days["Ok"]["days"][0]["missing_time"], missing);

    // Saved from the tab, the day keeps the same figures.
    ASSERT_TRUE(parsed(run(fmt::format(R"({{"cmd": "save_schedule", "sheet": {}}})", sheet), anna_)).contains("Ok"));
    // This status row was written by "save_schedule" and not by the generation, so the check holds
    // the two ways of saving to the same figure.
    EXPECT_EQ(first_column(fmt::format("SELECT MissingTime FROM {}.zn_playlist_status WHERE DT_Element='2024-01-08'",
                                       schema_->name())),
              std::vector<std::string>{std::to_string(missing)});
}

// The right to export is asked for the channel the tab was opened on, not for the session's
// current channel. The order matters here: the tab is opened on R1 first, and the session moves to
// R2 afterwards.
TEST_F(GenerateOnDatabase, TheExportIsAskedOfTheTabsChannel) {
    // eva's tab shows R1, whose days she may not export; her session went on to R2, whose
    // days she may export: the day exported would be R1's.
    const std::string eva = login("eva", "R1");
    const std::uint64_t sheet = open_tab("2024-01-08", eva);
    ASSERT_TRUE(parsed(run(R"({"cmd": "set_channel", "channel": "R2"})", eva)).contains("Ok"));
    EXPECT_EQ(generate(sheet, R"("date": "2024-01-08", "template": 1, "export": true)", eva),
              parsed(invalid("esportazione non permessa")));
    // The form follows the same rule, so the window does not offer an export that the request
    // would refuse.
    const json form = parsed(run(fmt::format(R"({{"cmd": "generate_form", "sheet": {}}})", sheet), eva));
    ASSERT_TRUE(form.contains("Ok")) << form.dump();
    EXPECT_EQ(form["Ok"]["can_export"], false);
    // A refused export refuses the whole request: the day is not made without it.
    EXPECT_TRUE(stored_rows("2024-01-08").empty());
}

// When the day cannot be read back, the tab's content may no longer match the stored day, so the
// lock is not taken again and the tab stays open for reading. The failure comes back as an error,
// and a second request meets the read-only refusal.
TEST_F(GenerateOnDatabase, AFailedReloadAfterTheLockWasGivenUpLeavesTheTabReadOnly) {
    const std::uint64_t sheet = open_tab("2024-01-08");
    // The table is dropped after the tab is opened, since opening must succeed and take the lock;
    // it is the generation and the reload that then miss it.
    sql("DROP TABLE zn_playlist_status;");
    const json out = generate(sheet, R"("date": "2024-01-08", "template": 1)");
    ASSERT_TRUE(out.contains("Err")) << out.dump();
    EXPECT_TRUE(locks().empty());
    EXPECT_FALSE(tab(sheet).writable());
    EXPECT_EQ(generate(sheet, R"("date": "2024-01-08", "template": 1)"), parsed(invalid("palinsesto in sola lettura")));
}

// R3 takes its playlists from R1, so the form lists the templates of both channels in one order by
// name: Feste, Notturno, Settimana, then R3's own Terza. Terza is listed although it has no clock
// on that weekday, and Vecchio, of Type 1, is left out.
TEST_F(GenerateOnDatabase, TheFormListsTheTemplatesOfTheChannelAndItsReferenceWithTheirClocksOfTheWeekday) {
    const std::string tre = login("anna", "R3");
    const std::uint64_t sheet = open_tab("2024-01-08", tre);
    json form = parsed(run(fmt::format(R"({{"cmd": "generate_form", "sheet": {}}})", sheet), tre));
    ASSERT_TRUE(form.contains("Ok")) << form.dump();
    // Clocks come by begin hour and then by week row: 101 before 102 although it was inserted
    // after it, and 201 before 202, which share the hour 0. Row 103 is missing because the tab's
    // day is a Monday.
    EXPECT_EQ(form["Ok"], json::parse(R"({"type": "generate_form", "reference": "R1", "can_export": true,
        "templates": [
          {"id": 2, "name": "Feste", "clocks": [
             {"row": 201, "clock": 2, "name": "Sera", "begin_hour": 0},
             {"row": 202, "clock": 1, "name": "Mattina", "begin_hour": 0}]},
          {"id": 6, "name": "Notturno", "clocks": [{"row": 601, "clock": 3, "name": "Notte", "begin_hour": 28800000}]},
          {"id": 1, "name": "Settimana", "clocks": [
             {"row": 101, "clock": 1, "name": "Mattina", "begin_hour": 21600000},
             {"row": 102, "clock": 2, "name": "Sera", "begin_hour": 25200000}]},
          {"id": 5, "name": "Terza", "clocks": []}]})"));

    // The window's options, once saved, come back; a file that is no UTF-8 text gives none.
    const fs::path views = folder_.path() / "views";
    // The views are sent to a folder of the test's own, so the options file can be written and
    // read without touching real settings. The lambda holds its own copy of the path, as the
    // engine calls it later.
    engine_->start.view_store_source = [views](std::string_view code, config::ChannelKind kind) {
        return std::optional<config::ViewStore>(
            config::ViewStore(config::Folders{views.string(), views.string(), "REGIA"}, code, kind, "zn"));
    };
    const std::optional<engine::ChannelViews> views_of_r3 = engine::channel_folder(*engine_, "R3");
    ASSERT_TRUE(views_of_r3);
    const std::optional<fs::path> folder = views_of_r3->folder;
    fs::create_directories(*folder);
    // The stream is a temporary that is closed at the end of the statement, so the text is on disk
    // before the form asks for it. The fields are read in order, and True, FALSE and true are
    // accepted whatever their case.
    std::ofstream(*folder / "ScheduleCreation_View.csv", std::ios::binary) << "True;FALSE;true;3;false;06:00;12:00";
    form = parsed(run(fmt::format(R"({{"cmd": "generate_form", "sheet": {}}})", sheet), tre));
    EXPECT_EQ(form["Ok"]["options"], json::parse(R"({"overwrite": true, "no_confirm": false, "partial": true,
        "template_index": 3, "auto_close": false, "hour_from": "06:00", "hour_to": "12:00"})"));
    // Opening the stream again empties the file first. The byte FF occurs nowhere in valid UTF-8,
    // so the text cannot be read; the form still answers, just without its "options" member.
    std::ofstream(*folder / "ScheduleCreation_View.csv", std::ios::binary) << "true;\xFF";
    form = parsed(run(fmt::format(R"({{"cmd": "generate_form", "sheet": {}}})", sheet), tre));
    EXPECT_FALSE(form["Ok"].contains("options")) << form.dump();
}

// The log is looked up by the row's key: the file name is the key with ".txt". The seed holds a
// log for k15b and none for k15a, which gives an empty text and not an error; an unknown row
// number is an error.
TEST_F(GenerateOnDatabase, TheRowLogIsTheStoredTextUnderTheRowsKey) {
    sql(R"(INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Title, Id_Id) VALUES
      ('R1', '2024-01-15', 1, 'zn_songs', 1, 'Uno', 'k15a'), ('R1', '2024-01-15', 2, 'zn_songs', 2, 'Due', 'k15b');)");
    const std::uint64_t sheet = open_tab("2024-01-15");
    const auto row_log = [&](std::int64_t key) {
        return parsed(run(fmt::format(R"({{"cmd": "schedule_row_log", "sheet": {}, "key": {}}})", sheet, key), anna_));
    };
    EXPECT_EQ(row_log(tab(sheet).day.rows[1].row_id),
              json::parse(R"({"Ok": {"type": "text_file", "file_name": "k15b.txt", "text": "Slot 1\r\nResult = FOUND"}})"));
    EXPECT_EQ(row_log(tab(sheet).day.rows[0].row_id),
              json::parse(R"({"Ok": {"type": "text_file", "file_name": "k15a.txt", "text": ""}})"));
    EXPECT_EQ(row_log(999), parsed(invalid("riga non trovata")));
}

// R1's 9th and 10th of January 2024 mirror the block Notizie of the latest earlier day that
// defines it; the 10th is held by another computer.
constexpr const char* kMirrors = R"(
INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Title, Duration, MarkOut,
    OnAirDuration, BlockDays, BlockType, BlockDate, ClockBeginHour, Id_Id) VALUES
  ('R1', '2024-01-09', 1, 'zn_blocks', 0, 'Notizie', 1000, 1000, 1000, -1, 2, '2024-01-01', 0, 'm9'),
  ('R1', '2024-01-10', 1, 'zn_blocks', 0, 'Notizie', 1000, 1000, 1000, -1, 2, '2024-01-01', 0, 'm10');
INSERT INTO zn_playlist_status (Channel, DT_Element) VALUES ('R1', '2024-01-09'), ('R1', '2024-01-10');
INSERT INTO table_record_lock (TABLE_NAME, ID_ELEMENT, LOCK_NAME) VALUES ('zn_playlist:r1:20240110', 1, 'STUDIO2');
)";

// The block Notizie made on the 8th becomes the latest one before the 9th, so the 9th's mirror row
// is brought up to date after the save. The 10th is held by STUDIO2: it is skipped with a note,
// and the generation still succeeds.
TEST_F(GenerateOnDatabase, LaterDaysMirrorTheNewBlockOnceTheDayIsSavedAndAHeldOneIsLeft) {
    sql(kMirrors);
    const std::uint64_t sheet = open_tab("2024-01-08");
    const std::vector<std::string> before = locks();
    const json out = generate(sheet, R"("date": "2024-01-08", "template": 1)");
    ASSERT_TRUE(out.contains("Ok")) << out.dump();
    const json& notes = out["Ok"]["notes"];
    EXPECT_NE(std::find(notes.begin(), notes.end(), "Blocchi mirror aggiornati il 09/01/2024: 1"), notes.end())
        << notes.dump();
    EXPECT_NE(std::find(notes.begin(), notes.end(), "[R1] 10/01/2024: aperto su STUDIO2, non aggiornato"), notes.end())
        << notes.dump();
    // The mirror of the 9th takes the block's new length, the 180000 of Uno, and its new date. The
    // 10th keeps the seeded 1000 and 2024-01-01.
    EXPECT_EQ(first_column(fmt::format("SELECT CONCAT_WS('|', DT_Element, Duration, BlockDate) FROM {}.zn_playlist "
                                "WHERE Table_Element='zn_blocks' ORDER BY DT_Element",
                                schema_->name())),
              (std::vector<std::string>{"2024-01-09|180000|2024-01-08", "2024-01-10|1000|2024-01-01"}));
    // The tab's lock and STUDIO2's, as before: the lock taken on the 9th for its update has been
    // released.
    EXPECT_EQ(locks(), before);
}

// Later days must not point to a block that was never stored, so they are updated after the save
// and not before it. The trigger makes the save fail while leaving everything up to it working.
TEST_F(GenerateOnDatabase, ADayThatCannotBeSavedLeavesTheLaterDaysMirroringTheOldBlock) {
    sql(kMirrors);
    // It refuses the status row of the 8th alone; the mirror days' own status rows stay writable,
    // so they could have been updated if the engine had gone on to them.
    sql("CREATE TRIGGER refused BEFORE INSERT ON zn_playlist_status FOR EACH ROW IF NEW.DT_Element = '2024-01-08' "
        "THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'giorno rifiutato'; END IF");
    const std::uint64_t sheet = open_tab("2024-01-08");
    const std::vector<std::string> before = locks();
    const json out = generate(sheet, R"("date": "2024-01-08", "template": 1)");
    ASSERT_TRUE(out.contains("Err")) << out.dump();
    const std::string reason = out["Err"].value("reason", "");
    // rfind with position 0 looks for the text at the very start, so this tests the beginning of
    // the message; the server's own text has to follow somewhere after it.
    EXPECT_EQ(reason.rfind("ERROR: Playlist could not be saved. ", 0), 0U) << reason;
    EXPECT_NE(reason.find("giorno rifiutato"), std::string::npos) << reason;
    // The trigger blocks the status row, yet the day's rows are gone too: the two are stored
    // together or not at all.
    EXPECT_TRUE(stored_rows("2024-01-08").empty());
    EXPECT_EQ(first_column(fmt::format("SELECT CONCAT_WS('|', DT_Element, Duration, BlockDate) FROM {}.zn_playlist "
                                "WHERE Table_Element='zn_blocks' ORDER BY DT_Element",
                                schema_->name())),
              (std::vector<std::string>{"2024-01-09|1000|2024-01-01", "2024-01-10|1000|2024-01-01"}));
    EXPECT_EQ(locks(), before);
    // Unlike after a failed reload, the stored day could be read back here, so the tab has its
    // lock again and can be written.
    EXPECT_TRUE(tab(sheet).writable());
}

// "Massa" (7) plans on Mondays "Carico" at 09:00: the song Zeta of the artist Zeta, then a slot
// of the filter Massa, whose 2,000 songs are all Zeta's, then a slot of Pop. The template's rule
// Artisti allows an artist once a day: the Massa slot refuses every song, each with a line.
constexpr const char* kCrowd = R"(
INSERT INTO zn_songs (ID, Channel, Code, Title, Category, Artist, Duration, MarkIn, MarkOut, LastPlay)
  VALUES (9, 'R1', 'S9', 'Zeta', 'Fissa', 'Zeta', 100000, 0, 100000, '2023-01-01 08:00:00');
INSERT INTO zn_songs (ID, Channel, Code, Title, Category, Artist, Duration, MarkIn, MarkOut, LastPlay)
  SELECT seq, 'R1', CONCAT('M', seq), CONCAT('Canzone di massa numero ', seq), 'Massa', 'Zeta', 100000, 0, 100000,
         '2023-01-01 08:00:00' FROM seq_1000_to_2999;
INSERT INTO zn_filters (ID, Channel, Description, Table_Element, RulesList, ShufflePerc)
  VALUES (7, 'R1', 'Massa', 'songs', '', 0);
INSERT INTO zn_filters_detail (IDFilter, Element, ValueFrom, ValueTo, Exclude) VALUES (7, 'category', 'Massa', '', 0);
INSERT INTO zn_rules (ID, Channel, Description, `From`, Important) VALUES (5, 'R1', 'Artisti', '', 1);
INSERT INTO zn_rules_detail (IDRules, RuleType, FieldName, Value, ValueUndefined, ValueMin, ValueMax, Distance,
  MaxNumber, DistanceType, SelectionMode, MaxDays, ApplyTo) VALUES (5, 0, 'Artist', '', 1, 0, 0, 1, 0, 1, 1, 0, 0);
INSERT INTO zn_clock_list (ID, Channel, Name, Duration) VALUES (4, 'R1', 'Carico', 3600000);
INSERT INTO zn_clock_element (ID_Clock, Position, Table_Element, ID_Element, Title, Note, Duration, MarkIn, MarkOut)
  VALUES (4, 1, 'zn_songs', 9, 'Zeta', '', 100000, 0, 100000), (4, 2, 'zn_filters', 7, 'Massa', '', 100000, 0, 0),
         (4, 3, 'zn_filters', 3, 'Pop', '', 180000, 0, 0);
INSERT INTO zn_template (ID, Channel, Name, RulesList, Type) VALUES (7, 'R1', 'Massa', '5', 0);
INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour) VALUES (701, 'R1', 7, 4, 1, 32400000);
)";

// The slot log of Massa has a line for each refused song, far more than the column holds. An
// oversized log must neither make the save fail nor take the log of the next slot with it.
TEST_F(GenerateOnDatabase, ASlotLogTooLongForItsColumnIsCutAndTheOtherLogsAreKept) {
    sql(kCrowd);
    const std::uint64_t sheet = open_tab("2024-01-15");
    // The answer about retrying is given in advance: the Massa slot finds no song, and without it
    // the reply would be the question and no day would be stored.
    const json out = generate(sheet, R"("date": "2024-01-08", "template": 7, "retry": "disabled")");
    ASSERT_TRUE(out.contains("Ok")) << out.dump();
    EXPECT_EQ(out["Ok"]["made"], true);
    // A cut log is no reason for a note to the user; the mark at the end of the stored text tells
    // of it.
    for (const json& note : out["Ok"]["notes"])
        EXPECT_EQ(note.get<std::string>().find("Log della creazione"), std::string::npos) << note;
    EXPECT_EQ(generated_rows("2024-01-08"), (std::vector<std::string>{
                                                 "1|zn_songs|9||32400000|7_4_701|0|0|100000",
                                                 "2|NOTE|0|_UNSCHEDULED (songs) Massa|32400000|7_4_701|7|1|0",
                                                 "3|zn_songs|3||32400000|7_4_701|3|0|60000",
                                             }));
    // Keys in the order of the day, so that the logs collected from them come in that order too:
    // the Massa slot first, then Pop.
    const std::vector<std::string> keys = first_column(fmt::format(
        "SELECT Id_Id FROM {}.zn_playlist WHERE DT_Element='2024-01-08' ORDER BY Position", schema_->name()));
    std::vector<std::string> logs;
    // A key without a log adds nothing to the list. Zeta is placed by the clock and not by a
    // filter, so three rows give two logs.
    for (const std::string& key : keys)
        for (std::string& log : first_column(fmt::format("SELECT CONCAT_WS('|', LENGTH(ValueLog), RIGHT(ValueLog, 40)) FROM "
                                                  "{}.zn_playlist_logs WHERE IDLog='{}'",
                                                  schema_->name(), key)))
            logs.push_back(std::move(log));
    ASSERT_EQ(logs.size(), 2U);
    // "{length}|{last 40 characters}": the Massa slot's log cut to its column at a line's end,
    // the Pop slot's whole.
    const std::size_t cut_length = std::stoul(logs[0].substr(0, logs[0].find('|')));
    // 65,535 bytes is the most a TEXT column holds, and LENGTH counts bytes, not characters. The
    // lower bound shows that the log was filled nearly to the limit and not cut far too early.
    EXPECT_LE(cut_length, 65'535U);
    EXPECT_GT(cut_length, 65'000U);
    const std::string tail = logs[0].substr(logs[0].find('|') + 1);
    // The "]" before the line break closes the last song's line, so the cut fell between two lines
    // and not inside one. Of the 40 characters read, 13 are checked here and the last 12 below,
    // which leaves out the figures in between.
    EXPECT_EQ(tail.substr(0, 13), "]\r\n[log cut: ") << tail;
    EXPECT_EQ(tail.substr(tail.size() - 12), " bytes kept]") << tail;
    // The slot starts at 09:03:20: Zeta plays 100 seconds, and the unfilled Massa slot still
    // counts for its planned 100, although its placeholder is stored with duration 0. The 104
    // bytes are the log's four lines, 14 + 41 + 34 + 15 with their line ends.
    EXPECT_EQ(logs[1], "104|FOUND (Time = 09:03:20)\r\n(3) Tre [Carla]");
}

// The window worked out for an announce must reach the stored row, in the OnAir columns, and not
// be replaced by the song's own marks when the day is saved.
TEST_F(GenerateOnDatabase, ARefrainAnnounceKeepsItsWindowInTheSavedDay) {
    // "Annunci" (8) plans on Mondays "Ritornello" at 10:00: an ANNOUNCE of the next song's refrain,
    // then the 4-minute song Lunga, which has no refrain marks: the announce plays ten seconds
    // from the middle of the song.
    sql(R"(INSERT INTO zn_songs (ID, Channel, Code, Title, Category, Artist, Duration, MarkIn, MarkOut) VALUES
      (10, 'R1', 'S10', 'Lunga', 'Rock', 'Lia', 240000, 0, 240000);
    INSERT INTO zn_clock_list (ID, Channel, Name, Duration) VALUES (5, 'R1', 'Ritornello', 3600000);
    INSERT INTO zn_clock_element (ID_Clock, Position, Table_Element, ID_Element, Title, Note, Duration, MarkIn, MarkOut)
      VALUES (5, 1, 'NOTE', 0, '', 'ANNOUNCE /S:1 /F:song-refrain', 0, 0, 0),
             (5, 2, 'zn_songs', 10, 'Lunga', '', 240000, 0, 240000);
    INSERT INTO zn_template (ID, Channel, Name, RulesList, Type) VALUES (8, 'R1', 'Annunci', '', 0);
    INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour)
      VALUES (801, 'R1', 8, 5, 1, 36000000);)");
    const std::uint64_t sheet = open_tab("2024-01-15");
    const json out = generate(sheet, R"("date": "2024-01-08", "template": 8)");
    ASSERT_TRUE(out.contains("Ok")) << out.dump();
    EXPECT_EQ(out["Ok"]["made"], true);
    // The middle of Lunga is 240000 / 2 = 120000, and ten seconds more give 130000. The announce
    // is stored with the song's number 10 in ID_Element, so both rows name the same song; the
    // second keeps its full window, 0 to 240000.
    EXPECT_EQ(first_column(fmt::format("SELECT CONCAT_WS('|', Position, ID_Element, ExecutionMode, OnAirMarkIn, OnAirMarkOut, "
                                "OnAirDuration) FROM {}.zn_playlist WHERE DT_Element='2024-01-08' ORDER BY Position",
                                schema_->name())),
              (std::vector<std::string>{"1|10|9|120000|130000|10000", "2|10|0|0|240000|240000"}));
}

}  // namespace generate_day_server_test
