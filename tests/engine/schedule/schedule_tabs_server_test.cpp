// The daily scheduler's tabs on the MySQL catalog of the harness's MariaDB: opening a day or
// one clock of it under the day's record lock (another holder makes the tab read-only), the
// tab reaching only its owner, the day's figures and problems, the stored days of a range,
// saving a day with its status row, log line and notice, moving to another day with the
// changed day saved first, a load whose lock request fails leaving the tab read-only, and a
// day shown read-only taken by the tick once its holder lets it go.

#include "catalog/daily/daily_row.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/engine.hpp"
#include "engine/host/tick.hpp"
#include "engine/schedule/state.hpp"
#include "engine_on_database.hpp"
#include "schedule/daily/daily_model.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace schedule_tabs_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;

// Clock starts and run times are milliseconds from midnight, so 2 * kHour is the 7,200,000 of the
// clock "Mattina".
constexpr std::int64_t kHour = 3'600'000;

// R1 is a radio channel. Its 5 January 2024 plays song 1 from midnight (clock 0), then from
// 02:00 (clock 7, "Mattina", at 7,200,000) song 2, a slot generation left unfilled and, from
// 04:00, song 3: empty from 01:00 to 02:00 and from 03:00 to 04:00. The day before ends at
// 24:30. Bruno's session is another session of the catalog; Ivo may only read the daily
// schedule, though he may export it.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'R1', 'Radio 1', 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('bruno', 'b', 'M'), ('ivo', 'i', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES ('ivo', NULL, 'MENU-SCHEDULE-DAILY', 2);
INSERT INTO zn_clock_list (ID, Channel, Name) VALUES (7, 'R1', 'Mattina');
INSERT INTO zn_songs (ID, Channel, Code, Title, Duration) VALUES
  (1, 'R1', 'S1', 'Uno', 3600000), (2, 'R1', 'S2', 'Due', 3600000), (3, 'R1', 'S3', 'Tre', 3600000);
INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Title, Note, Duration, MarkOut,
    ClockBeginHour, RadioFileaudio, Errors, Id_Id) VALUES
  ('R1', '2024-01-05', 1, 'zn_songs', 1, 'Uno', '', 3600000, 3600000, 0, '', 0, 'k1'),
  ('R1', '2024-01-05', 2, 'NOTE', 0, 'TIMESET 02:00:00', 'TIMESET 02:00:00', 0, 0, 7200000, '3_7_1', 0, 'k2'),
  ('R1', '2024-01-05', 3, 'zn_songs', 2, 'Due', '', 3600000, 3600000, 7200000, '3_7_2', 0, 'k3'),
  ('R1', '2024-01-05', 4, 'zn_songs', 0, 'Jingle_UNSCHEDULED Intro', '', 0, 0, 7200000, '3_7_3', 1, 'k4'),
  ('R1', '2024-01-05', 5, 'NOTE', 0, 'TIMESET 04:00:00', 'TIMESET 04:00:00', 0, 0, 14400000, '', 0, 'k5'),
  ('R1', '2024-01-05', 6, 'zn_songs', 3, 'Tre', '', 3600000, 3600000, 14400000, '', 0, 'k6');
INSERT INTO zn_playlist_status (Channel, DT_Element, MissingTime, RuntimeStart, RuntimeEnd, RuntimeStartDay,
    Exported) VALUES
  ('R1', '2024-01-04', 0, 0, 88200000, 0, NULL),
  ('R1', '2024-01-05', 75600000, 0, 18000000, 0, '2024-01-05 08:00:00');
)";

// Tests send commands as JSON text with a session, then compare the answer with two other views:
// tab() reaches the day held in the engine, stored() reads the tables. A change in the tab shows
// in stored() only after a save.
class ScheduleTabsOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override {
        start("engine_schedule_tabs", kData);
        anna_ = login("anna", "R1");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // empty session.
        ASSERT_FALSE(anna_.empty());
    }

    // The answer of "open_schedule" of the date, or of one clock of it.
    json open_day(std::string_view date, std::optional<std::int64_t> clock = std::nullopt) {
        // The clock is named by its start in the day, not by its ID: 7200000 asks for the clock at
        // 02:00. Without one the member is left out and the whole day opens. Doubled braces are
        // fmt's escape for the JSON braces.
        return parsed(run(fmt::format(R"({{"cmd": "open_schedule", "date": "{}"{}}})", date,
                                      clock ? fmt::format(R"(, "clock": {})", *clock) : std::string()),
                          anna_));
    }
    std::uint64_t open_tab(std::string_view date, std::optional<std::int64_t> clock = std::nullopt) {
        const json opened = open_day(date, clock);
        EXPECT_TRUE(opened.contains("Ok")) << opened.dump();
        return opened["Ok"].value("sheet", std::uint64_t{0});
    }
    // The members are pasted as they are right after the sheet number, so they must begin with a
    // comma, as in move_to.
    json command(std::string_view name, std::uint64_t sheet, std::string_view members = "") {
        return parsed(run(fmt::format(R"({{"cmd": "{}", "sheet": {}{}}})", name, sheet, members), anna_));
    }
    json move_to(std::uint64_t sheet, std::string_view date) {
        return command("schedule_day", sheet, fmt::format(R"(, "date": "{}")", date));
    }
    // The cast is unchecked: the sheet must belong to an open schedule tab.
    engine::OpenSchedule& tab(std::uint64_t sheet) {
        return static_cast<engine::OpenSchedule&>(*engine_->tabs.at(sheet).state);
    }
    // A note added at the end of the open day, as an edit does.
    void add_note(std::uint64_t sheet, std::string text) {
        // The row goes straight into the model without a command, so no right or lock is checked.
        // That lets a test change even a read-only tab and then see its save refused.
        schedule::DailyPlaylist& day = tab(sheet).day;
        catalog::DailyRow row;
        row.table_element = "NOTE";
        // The title copies the text first, because the next line moves it away.
        row.title = text;
        row.note = std::move(text);
        row.key = schedule::daily::new_row_key(day);
        ASSERT_TRUE(day.rows.insert(day.rows.size(), {std::move(row)}));
        // Closes the edit; from here the day counts as changed, which is what makes a move to
        // another day save it.
        schedule::daily::finish_edit(day);
    }
    // Gives one line for each row, its columns joined by "|" and a newline at the end. CONCAT_WS
    // skips NULL but keeps an empty string, so "6|zn_songs|" means an empty title, where a NULL
    // one would give "6|zn_songs". Ordering by the same column list keeps the result stable.
    std::string stored(std::string_view table, std::string_view columns, std::string_view where) {
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn);
        auto rows = (*conn)->query(fmt::format("SELECT CONCAT_WS('|', {0}) FROM {1}.{2} WHERE {3} ORDER BY {0}",
                                               columns, schema_->name(), table, where));
        EXPECT_TRUE(rows);
        std::string text;
        for (db::Row row : *rows) text += db::column_text(row, db::ColumnRef(0)).value_or("NULL") + "\n";
        return text;
    }

    std::string anna_;
};

TEST_F(ScheduleTabsOnDatabase, AnEmptyDayOpensWritableUnderItsLockAndClosingFreesIt) {
    const json opened = open_day("2024-02-01");
    ASSERT_TRUE(opened.contains("Ok")) << opened.dump();
    const json& out = opened["Ok"];
    EXPECT_EQ(out["channel"], "R1");
    // With nothing stored the whole day is missing: 24 * 3,600,000 = 86,400,000.
    EXPECT_EQ(out["state"], json::parse(R"({"date": "2024-02-01", "read_only": false, "modified": false,
        "created": false, "count": 0, "runtime_start": 0, "runtime_end": 0, "missing_time": 86400000,
        "undo": [], "redo": [], "clipboard": 0})"));
    // The lock's text holds the table, the channel in lower case and the date without separators,
    // so each day of a channel has a lock of its own.
    EXPECT_EQ(locks(), std::vector<std::string>{"zn_playlist:r1:20240201/1/REGIA"});
    EXPECT_EQ(close(out["sheet"], anna_), R"({"Ok":{"type":"done"}})");
    EXPECT_TRUE(locks().empty());
}

TEST_F(ScheduleTabsOnDatabase, AReadOnlyRightOpensTheDayWithoutLockOrExport) {
    const json opened = parsed(run(R"({"cmd": "open_schedule", "date": "2024-01-05"})", login("ivo", "R1")));
    ASSERT_TRUE(opened.contains("Ok")) << opened.dump();
    EXPECT_EQ(opened["Ok"]["can_export"], false);
    EXPECT_EQ(opened["Ok"]["state"]["read_only"], true);
    // No holder is named, because the right makes the tab read-only here and not somebody else's
    // lock. A client can tell the two cases apart by this member.
    EXPECT_FALSE(opened["Ok"]["state"].contains("locked_by"));
    EXPECT_TRUE(locks().empty());
}

TEST_F(ScheduleTabsOnDatabase, ATabReachesOnlyItsOwner) {
    const std::uint64_t sheet = open_tab("2024-02-01");
    const std::string bruno = login("bruno", "R1");
    // Each string carries the command's name in its own quotes plus the members it needs; the
    // sheet is added after them.
    for (const char* cmd : {R"("save_schedule")", R"("schedule_days", "from": "2024-01-01", "to": "2024-01-31")",
                            R"("schedule_day", "date": "2024-02-02")"}) {
        SCOPED_TRACE(cmd);
        EXPECT_EQ(run(fmt::format(R"({{"cmd": {}, "sheet": {}}})", cmd, sheet), bruno),
                  invalid("palinsesto non aperto (chiuso o scaduto)"));
    }
    EXPECT_EQ(close(sheet, bruno), invalid("palinsesto non aperto (chiuso o scaduto)"));
    // A sheet number no tab has gets the same answer as another user's tab. Parsing and dumping
    // the expected text makes both sides use one member order and spacing.
    EXPECT_EQ(command("save_schedule", sheet + 100).dump(),
              json::parse(invalid("palinsesto non aperto (chiuso o scaduto)")).dump());
}

TEST_F(ScheduleTabsOnDatabase, TheDaysFiguresProblemsAndTheOverrunOfTheDayBefore) {
    const json opened = open_day("2024-01-05");
    ASSERT_TRUE(opened.contains("Ok")) << opened.dump();
    const json& state = opened["Ok"]["state"];
    EXPECT_EQ(state["created"], true);
    EXPECT_EQ(state["count"], 6);
    EXPECT_EQ(state["runtime_start"], 0);
    // Song 3 starts at 04:00 and lasts an hour, so the day ends at 05:00. Three songs of an hour
    // each leave 24 - 3 = 21 hours missing.
    EXPECT_EQ(state["runtime_end"], 5 * kHour);
    EXPECT_EQ(state["missing_time"], 21 * kHour);
    // The day before ends at 88,200,000, which is 1,800,000 past midnight (88,200,000 -
    // 86,400,000): the half hour that runs into this day.
    EXPECT_EQ(state["align"], 1'800'000);
    // Gaps have no row, so they carry negative keys counted down from -1, while the unfilled slot
    // has the key 4 of its row. Its text is the title without "_UNSCHEDULED ". Slot and gap both
    // fall at 03:00, and the slot comes first.
    EXPECT_EQ(state["problems"], json::parse(R"([
        {"key": -1, "run_time": 3600000, "text": "Empty", "empty": true},
        {"key": 4, "run_time": 10800000, "text": "JingleIntro", "empty": false},
        {"key": -2, "run_time": 10800000, "text": "Empty", "empty": true}])"));
    EXPECT_EQ(state["row_modes"].size(), 6u);

    // A tab of the clock at 02:00 lists only the problems of its rows and the gap after them.
    const json clock = open_day("2024-01-05", 2 * kHour);
    ASSERT_TRUE(clock.contains("Ok")) << clock.dump();
    // The 7 is the middle number of the marks such as "3_7_1" on the rows at 02:00, and the name
    // comes from zn_clock_list.
    EXPECT_EQ(clock["Ok"]["clock"], json::parse(R"({"begin_hour": 7200000, "clock": 7, "name": "Mattina"})"));
    EXPECT_EQ(clock["Ok"]["import_adv"], false);
    EXPECT_EQ(clock["Ok"]["import_playlist"], false);
    // The missing time stays that of the whole day even though the tab shows one clock.
    EXPECT_EQ(clock["Ok"]["state"]["missing_time"], 21 * kHour);
    // The gap keeps the key -2 it has in the whole day's list, although it is the only gap shown
    // here.
    EXPECT_EQ(clock["Ok"]["state"]["problems"], json::parse(R"([
        {"key": 4, "run_time": 10800000, "text": "JingleIntro", "empty": false},
        {"key": -2, "run_time": 10800000, "text": "Empty", "empty": true}])"));
}

TEST_F(ScheduleTabsOnDatabase, AOneClockTabIsRefusedWhereTheWholeDayIsNeeded) {
    const std::uint64_t sheet = open_tab("2024-01-05", 2 * kHour);
    for (const char* cmd : {"schedule_day", "delete_schedule_day"}) {
        SCOPED_TRACE(cmd);
        EXPECT_EQ(run(fmt::format(R"({{"cmd": "{}", "sheet": {}, "date": "2024-01-06"}})", cmd, sheet), anna_),
                  invalid("non nel palinsesto di un Clock"));
    }
    // The day's rows end at 05:00 but no row has its clock beginning there, so there is no clock
    // to open.
    EXPECT_EQ(open_day("2024-01-05", 5 * kHour).dump(),
              json::parse(invalid("Clock non trovato nel giorno o non permesso")).dump());
    const json clocks = parsed(run(R"({"cmd": "schedule_clocks", "date": "2024-01-05"})", anna_));
    // The rows at 00:00 and 04:00 carry no generation mark, so their clocks are listed by start
    // only, without ID or name.
    EXPECT_EQ(clocks["Ok"]["clocks"], json::parse(R"([{"begin_hour": 0},
        {"begin_hour": 7200000, "clock": 7, "name": "Mattina"}, {"begin_hour": 14400000}])"));
}

TEST_F(ScheduleTabsOnDatabase, TheStoredDaysOfARangeOfAtMost401Days) {
    const std::uint64_t sheet = open_tab("2024-02-01");
    const auto days = [&](std::string_view from, std::string_view to) {
        return command("schedule_days", sheet, fmt::format(R"(, "from": "{}", "to": "{}")", from, to));
    };
    // Both ends count: 366 days of the leap year 2024, 31 of January and 4 of February make 401.
    // One day more is refused below, as is a range whose end comes before its start.
    const json listed = days("2024-01-01", "2025-02-04");
    ASSERT_TRUE(listed.contains("Ok")) << listed.dump();
    // Only days with a status row are listed, with the figures as stored; a day never exported has
    // no "exported" member.
    EXPECT_EQ(listed["Ok"]["days"], json::parse(R"([
        {"date": "2024-01-04", "missing_time": 0, "runtime_start": 0, "runtime_end": 88200000},
        {"date": "2024-01-05", "missing_time": 75600000, "runtime_start": 0, "runtime_end": 18000000,
         "exported": "2024-01-05T08:00:00"}])"));
    for (const auto& [from, to] : {std::pair{"2024-01-01", "2025-02-05"}, std::pair{"2024-01-05", "2024-01-04"}}) {
        SCOPED_TRACE(to);
        EXPECT_EQ(days(from, to).dump(), json::parse(invalid("intervallo di date non valido")).dump());
    }
}

// The lock belongs to a tab, not to a user: anna's own first tab keeps her second one from
// writing.
TEST_F(ScheduleTabsOnDatabase, TheSameDayOpenedTwiceIsReadOnlyInTheSecondTab) {
    const std::uint64_t first = open_tab("2024-01-05");
    const json second = open_day("2024-01-05");
    ASSERT_TRUE(second.contains("Ok")) << second.dump();
    EXPECT_EQ(second["Ok"]["state"]["read_only"], true);
    EXPECT_EQ(second["Ok"]["state"]["locked_by"], "REGIA (anna)");
    const std::uint64_t sheet = second["Ok"]["sheet"];
    EXPECT_EQ(command("save_schedule", sheet).dump(), json::parse(invalid("palinsesto in sola lettura")).dump());
    EXPECT_EQ(close(first, anna_), R"({"Ok":{"type":"done"}})");
    // Closing the first tab frees the lock but does not pass it on; the second tab holds nothing
    // until it loads the day again.
    EXPECT_TRUE(locks().empty());
    // Loading the day again takes the lock the first tab gave back.
    const json reloaded = move_to(sheet, "2024-01-05");
    EXPECT_EQ(reloaded["Ok"]["read_only"], false) << reloaded.dump();
    EXPECT_EQ(locks(), std::vector<std::string>{"zn_playlist:r1:20240105/1/REGIA"});
}

TEST_F(ScheduleTabsOnDatabase, ADayShownReadOnlyIsTakenOnceItsHolderLetsItGo) {
    const std::string bruno = login("bruno", "R1");
    const json held = parsed(run(R"({"cmd": "open_schedule", "date": "2024-01-05"})", bruno));
    ASSERT_TRUE(held.contains("Ok")) << held.dump();
    const std::uint64_t sheet = open_tab("2024-01-05");
    ASSERT_EQ(tab(sheet).locked_by, "REGIA (bruno)");
    // The tick's look at the held days, every 10 seconds: the notice it queues goes out with
    // the next tick.
    const auto look = [&] {
        std::vector<std::string> announced;
        // The first tick moves the engine's clock 10 seconds ahead so that the look falls due; the
        // second, at the same moment, delivers the notice the first one queued. The clock is moved
        // by hand, so the test does not wait.
        for (const int seconds : {10, 0}) {
            engine_->now += std::chrono::seconds(seconds);
            for (const engine::SeqEvent& event : engine::tick(*engine_))
                if (const auto* changed = std::get_if<engine::TableChanged>(&event.event))
                    announced.emplace_back(changed->table.name());
        }
        return announced;
    };
    // While bruno holds the day the look finds nothing to take, and no notice goes out.
    EXPECT_TRUE(look().empty());
    EXPECT_FALSE(tab(sheet).writable());

    EXPECT_EQ(close(held["Ok"]["sheet"].get<std::uint64_t>(), bruno), R"({"Ok":{"type":"done"}})");
    // The notice tells pages that the day has changed state; by then the tab already holds the
    // lock.
    EXPECT_EQ(look(), std::vector<std::string>{"playlist"});
    EXPECT_TRUE(tab(sheet).writable());
    EXPECT_EQ(locks(), std::vector<std::string>{"zn_playlist:r1:20240105/1/REGIA"});
    // The page that asks for its day again finds it writable.
    const json again = move_to(sheet, "2024-01-05");
    EXPECT_EQ(again["Ok"]["read_only"], false) << again.dump();
    EXPECT_FALSE(again["Ok"].contains("locked_by"));
}

TEST_F(ScheduleTabsOnDatabase, AReloadWhoseLockRequestFailsLeavesTheTabReadOnly) {
    const std::uint64_t sheet = open_tab("2024-01-05");
    // Without this column the lock request fails in the database, which is a different case from a
    // lock held by someone else.
    schema_->run("ALTER TABLE table_record_lock DROP COLUMN LOCK_NAME");
    const json failed = move_to(sheet, "2024-01-06");
    ASSERT_TRUE(failed.contains("Err")) << failed.dump();
    // The move gives back the old day's lock before asking for the new one, so the failure leaves
    // the old day on show with no lock behind it. The tab must then refuse to save, or it could
    // overwrite another holder's work.
    EXPECT_EQ(tab(sheet).day.date, (domain::Date{2024, 1, 5}));  // the day it had, without its lock
    add_note(sheet, "Annuncio");
    EXPECT_EQ(command("save_schedule", sheet).dump(), json::parse(invalid("palinsesto in sola lettura")).dump());

    // Rows that outlived the dropped column would come back with an empty LOCK_NAME, so the table
    // is emptied before locks are asked for again.
    schema_->run("ALTER TABLE table_record_lock ADD COLUMN LOCK_NAME varchar(255) NOT NULL; "
                 "DELETE FROM table_record_lock");
    // The read-only day is not saved on the way; the load that takes the lock makes it writable.
    const json reloaded = move_to(sheet, "2024-01-05");
    ASSERT_TRUE(reloaded.contains("Ok")) << reloaded.dump();
    EXPECT_FALSE(reloaded["Ok"].contains("notes"));
    EXPECT_EQ(reloaded["Ok"]["read_only"], false);
    // The day had seven rows with the added note; six means it was read afresh from the tables and
    // the unsaved note is gone.
    EXPECT_EQ(reloaded["Ok"]["count"], 6);
    EXPECT_EQ(locks(), std::vector<std::string>{"zn_playlist:r1:20240105/1/REGIA"});
    EXPECT_TRUE(command("save_schedule", sheet).contains("Ok"));
}

TEST_F(ScheduleTabsOnDatabase, MovingFromAChangedDaySavesItFirst) {
    const std::uint64_t sheet = open_tab("2024-01-05");
    add_note(sheet, "Annuncio");
    const json moved = move_to(sheet, "2024-01-06");
    ASSERT_TRUE(moved.contains("Ok")) << moved.dump();
    EXPECT_EQ(moved["Ok"]["notes"], json::parse(R"(["salvato il 05/01/2024"])"));
    EXPECT_EQ(moved["Ok"]["date"], "2024-01-06");
    EXPECT_EQ(moved["Ok"]["created"], false);
    // Positions above 5 pick the last song and the note after it. The song's title is stored
    // empty, while the note keeps its own.
    EXPECT_EQ(stored("zn_playlist", "Position, Table_Element, Title", "DT_Element = '2024-01-05' AND Position > 5"),
              "6|zn_songs|\n7|NOTE|Annuncio\n");
    // Only the new day is locked: the old day's lock was released once its rows were saved.
    EXPECT_EQ(locks(), std::vector<std::string>{"zn_playlist:r1:20240106/1/REGIA"});
    // A day without changes moves without a save.
    EXPECT_FALSE(move_to(sheet, "2024-01-05")["Ok"].contains("notes"));
}

TEST_F(ScheduleTabsOnDatabase, ASaveWritesTheRowsTheStatusTheLogLineAndTheNotice) {
    const std::uint64_t sheet = open_tab("2024-02-01");
    add_note(sheet, "Annuncio");
    const json saved = command("save_schedule", sheet);
    ASSERT_TRUE(saved.contains("Ok")) << saved.dump();
    EXPECT_EQ(saved["Ok"]["modified"], false);
    EXPECT_EQ(saved["Ok"]["created"], true);
    EXPECT_EQ(stored("zn_playlist", "Position, Table_Element, Title", "DT_Element = '2024-02-01'"), "1|NOTE|Annuncio\n");
    // A note has no duration, so the saved day still misses all of its 86,400,000 milliseconds.
    EXPECT_EQ(stored("zn_playlist_status", "Channel, MissingTime, RuntimeStart, RuntimeEnd",
                     "DT_Element = '2024-02-01'"),
              "R1|86400000|0|0\n");
    // The date in the log line is written day first: 01/02/2024 is 1 February.
    EXPECT_NE(todays_log().find("(Channel:R1)(Type:4)(User=anna) Playlist saved 01/02/2024 Row : 1"),
              std::string::npos)
        << todays_log();
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(std::get<engine::TableChanged>(events_.back().event).table.name(), "playlist");
    // After the save the row in the tab carries the ID the table gave it. std::stoll stops at the
    // newline that stored() adds, so the text converts as it is.
    EXPECT_EQ(tab(sheet).day.rows[0].id, std::stoll(stored("zn_playlist", "ID", "DT_Element = '2024-02-01'")));
}

}  // namespace schedule_tabs_server_test
