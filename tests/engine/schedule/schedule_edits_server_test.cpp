// The edits of a channel's day open in a schedule tab, on the MySQL catalog of the harness's
// MariaDB: elements not valid at their hour asked about, inserted or skipped; a whole
// programme inserted as its segments; ids that are not integer cells refused; rows copied in
// another channel's day neither pasted nor substituted; execution modes beyond 1 to 9 taken
// as the default; undo, redo and their end; a one-clock tab keeping new rows in its clock; the
// keys of edited rows kept once each; a read-only tab taking only copy; the refresh of the
// rows from the catalog.

#include "engine/core/engine.hpp"
#include "engine/core/tabs.hpp"
#include "engine/schedule/state.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace schedule_edits_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;

// RDX and RDY are radio channels. Song 5 plays at every hour of every month, song 6 only
// from 01:00 to 02:00; song 11 is RDY's. Programme 20 has two segments, 21 one. RDX's day of
// Friday 5 January 2024 holds song 5 in the clock of 00:00, song 7 in the clock of 01:00 and
// song 5 again in the clock of 02:00; RDY's day holds song 11 and a note. Monday 8 January
// 2024 has no rows.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RDX', 'Radio X', 0, 0),
  (2, 'RDY', 'Radio Y', 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M');
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Duration, MarkOut, ValidMonths, validhoursweekly1,
    validhoursweekly5) VALUES
  (5, 'RDX', 'S5', 'Cinque', 'Cantante', 180000, 180000, 8190, 16777215, 16777215),
  (6, 'RDX', 'S6', 'Sei', 'Altro', 200000, 200000, 8190, 2, 2),
  (7, 'RDX', 'S7', 'Sette', 'Terzo', 150000, 150000, 8190, 16777215, 16777215),
  (11, 'RDY', 'S11', 'Undici', 'Lontano', 90000, 90000, 8190, 16777215, 16777215);
INSERT INTO zn_programs (ID, Channel, Title) VALUES (20, 'RDX', 'Mattino'), (21, 'RDX', 'Sera');
INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title, Duration) VALUES
  (31, 20, 1, 'Mattino uno', 60000), (32, 20, 2, 'Mattino due', 60000), (33, 21, 1, 'Sera uno', 60000);
INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Id_Id, ChannelDB, Title,
    Duration, MarkOut, ClockBeginHour, RunTime, RunTimeEnd) VALUES
  ('RDX', '2024-01-05', 1, 'zn_songs', 5, 'k1', 'RDX', 'Cinque', 180000, 180000, 0, 0, 180000),
  ('RDX', '2024-01-05', 2, 'zn_songs', 7, 'k2', 'RDX', 'Sette', 150000, 150000, 3600000, 3600000, 3750000),
  ('RDX', '2024-01-05', 3, 'zn_songs', 5, 'k3', 'RDX', 'Cinque', 180000, 180000, 7200000, 7200000, 7380000),
  ('RDY', '2024-01-05', 1, 'zn_songs', 11, 'y1', 'RDY', 'Undici', 90000, 90000, 0, 0, 90000),
  ('RDY', '2024-01-05', 2, 'NOTE', 0, 'y2', '', 'Buongiorno', 0, 0, 0, 90000, 90000);
)";

constexpr const char* kStoredDay = "2024-01-05";
constexpr const char* kEmptyDay = "2024-01-08";

class ScheduleEditsOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override { start("engine_schedule_edits", kData); }

    json open_schedule(const std::string& date, const std::string& session,
                       std::optional<std::int64_t> clock = std::nullopt) {
        json command = {{"cmd", "open_schedule"}, {"date", date}};
        if (clock) command["clock"] = *clock;
        json opened = parsed(run(command.dump(), session));
        EXPECT_TRUE(opened.contains("Ok")) << opened.dump();
        return opened["Ok"];
    }
    std::uint64_t sheet_of(const std::string& date, const std::string& session,
                           std::optional<std::int64_t> clock = std::nullopt) {
        return open_schedule(date, session, clock).value("sheet", std::uint64_t{0});
    }
    std::string edit(std::uint64_t sheet, std::string_view op, const std::string& session) {
        return run(fmt::format(R"({{"cmd": "schedule_edit", "sheet": {}, "edit": {}}})", sheet, op), session);
    }
    json edited(std::uint64_t sheet, std::string_view op, const std::string& session) {
        json answer = parsed(edit(sheet, op, session));
        EXPECT_TRUE(answer.contains("Ok")) << op << answer.dump();
        return answer["Ok"];
    }
    engine::OpenSchedule& tab(std::uint64_t sheet) {
        return static_cast<engine::OpenSchedule&>(*engine_->tabs.at(sheet).state);
    }
    // The day's rows as "table:id:clock" in day order.
    std::vector<std::string> rows_of(std::uint64_t sheet) {
        std::vector<std::string> rows;
        for (const catalog::DailyRow& row : tab(sheet).day.rows.rows())
            rows.push_back(fmt::format("{}:{}:{}", row.table_element, row.id_element, row.clock_begin_hour));
        return rows;
    }
};

TEST_F(ScheduleEditsOnDatabase, ElementsNotValidAtTheirHourAreAskedAboutInsertedOrSkipped) {
    const std::string anna = login("anna", "RDX");
    grid("songs", anna);
    const std::uint64_t sheet = sheet_of(kEmptyDay, anna);

    // Asked: nothing goes in, not even the valid song, and no snapshot is taken.
    json asked = edited(sheet, R"({"op": "insert", "table": "songs", "ids": [5, 6], "at": 0, "invalid": "ask"})", anna);
    EXPECT_EQ(asked["ask"]["titles"], json({"Sei"}));
    EXPECT_EQ(asked["count"], 0);
    EXPECT_EQ(asked["undo"], json::array());
    EXPECT_FALSE(asked.contains("keys"));

    json skipped =
        edited(sheet, R"({"op": "insert", "table": "songs", "ids": [5, 6], "at": 0, "invalid": "skip"})", anna);
    EXPECT_FALSE(skipped.contains("ask"));
    EXPECT_EQ(skipped["count"], 1);
    EXPECT_EQ(rows_of(sheet), (std::vector<std::string>{"zn_songs:5:0"}));
    EXPECT_EQ(skipped["keys"].size(), 1u);

    // Inserted anyway: the invalid row ignores its hours and months from now on.
    json inserted =
        edited(sheet, R"({"op": "insert", "table": "songs", "ids": [6], "at": 0, "invalid": "insert"})", anna);
    EXPECT_EQ(inserted["count"], 2);
    EXPECT_EQ(rows_of(sheet), (std::vector<std::string>{"zn_songs:6:0", "zn_songs:5:0"}));
    EXPECT_EQ(tab(sheet).day.rows[0].check_bit & 1, 1);
    EXPECT_EQ(tab(sheet).day.rows[1].check_bit & 1, 0);
    EXPECT_EQ(inserted["undo"], json({"Insert", "Insert"}));
    EXPECT_TRUE(inserted["modified"]);
}

TEST_F(ScheduleEditsOnDatabase, AWholeProgrammeGoesInAsItsSegments) {
    const std::string anna = login("anna", "RDX");
    grid("programs", anna);
    const std::uint64_t sheet = sheet_of(kEmptyDay, anna);
    json state = edited(sheet, R"({"op": "insert", "table": "programs", "ids": [21, 20], "at": 0})", anna);
    EXPECT_EQ(state["count"], 3);
    EXPECT_EQ(rows_of(sheet), (std::vector<std::string>{"zn_programs_segment:33:0", "zn_programs_segment:31:0",
                                                        "zn_programs_segment:32:0"}));
}

TEST_F(ScheduleEditsOnDatabase, OnlyIntegerCellsAndIntegerTextsAreIds) {
    const std::string anna = login("anna", "RDX");
    const std::uint64_t songs = grid("songs", anna);
    const std::uint64_t sheet = sheet_of(kEmptyDay, anna);
    // The grid's id cells of songs 5, 6 and 7 become a text, a flag and a floating number.
    engine::OpenGrid& open = engine_->open_grids.at(songs);
    auto data = std::make_shared<grid::GridData>(*open.data);
    const std::size_t id = *data->column_index(data->schema.id);
    for (grid::Row& row : data->rows) {
        const domain::Value cell = row.cells[id];
        if (cell == domain::Value::integer(5)) row.cells[id] = domain::Value::text(" 5 ");
        if (cell == domain::Value::integer(6)) row.cells[id] = domain::Value::boolean(true);
        if (cell == domain::Value::integer(7)) row.cells[id] = domain::Value::real(7.0);
    }
    open.data = data;

    struct Case {
        std::string ids;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"[true]", "ID non valido"},
        {"[7.0]", "ID non valido"},
        {R"([" 5 ", true])", "ID non valido"},
        {"[5]", "riga non trovata"},
        {R"(["5"])", "riga non trovata"},
    };
    for (const Case& refused : cases)
        EXPECT_EQ(edit(sheet, fmt::format(R"({{"op": "insert", "table": "songs", "ids": {}, "at": 0}})", refused.ids),
                       anna),
                  invalid(refused.reason))
            << refused.ids;
    EXPECT_TRUE(rows_of(sheet).empty());

    edited(sheet, R"({"op": "insert", "table": "songs", "ids": [" 5 "], "at": 0})", anna);
    EXPECT_EQ(rows_of(sheet), (std::vector<std::string>{"zn_songs:5:0"}));
}

TEST_F(ScheduleEditsOnDatabase, RowsCopiedInAnotherChannelsDayAreNeitherPastedNorSubstituted) {
    const std::string anna = login("anna", "RDY");
    const std::uint64_t other = sheet_of(kStoredDay, anna);
    EXPECT_EQ(edited(other, R"({"op": "copy", "keys": [1]})", anna)["clipboard"], 1);
    ASSERT_TRUE(parsed(run(R"({"cmd": "set_channel", "channel": "RDX"})", anna)).contains("Ok"));

    const std::uint64_t sheet = sheet_of(kStoredDay, anna);
    const std::vector<std::string> before = rows_of(sheet);
    for (const std::string op : {R"({"op": "paste", "at": 0})", R"({"op": "substitute", "keys": [2]})"}) {
        json state = edited(sheet, op, anna);
        EXPECT_EQ(state["notes"], json({"le righe copiate sono di un altro canale"})) << op;
        EXPECT_FALSE(state.contains("keys")) << op;
        EXPECT_EQ(state["undo"], json::array()) << op;
        EXPECT_FALSE(state["modified"]) << op;
        EXPECT_EQ(rows_of(sheet), before) << op;
    }

    // A note belongs to no channel: copied with the song, it goes in alone.
    ASSERT_TRUE(parsed(run(R"({"cmd": "set_channel", "channel": "RDY"})", anna)).contains("Ok"));
    EXPECT_EQ(edited(sheet_of(kStoredDay, anna), R"({"op": "copy", "keys": [1, 2]})", anna)["clipboard"], 2);
    ASSERT_TRUE(parsed(run(R"({"cmd": "set_channel", "channel": "RDX"})", anna)).contains("Ok"));
    json pasted = edited(sheet, R"({"op": "paste", "at": 0})", anna);
    EXPECT_FALSE(pasted.contains("notes"));
    EXPECT_EQ(pasted["keys"].size(), 1u);
    EXPECT_EQ(rows_of(sheet).front(), "NOTE:0:0");
    EXPECT_EQ(rows_of(sheet).size(), before.size() + 1);
    EXPECT_EQ(pasted["undo"], json({"Paste"}));
}

TEST_F(ScheduleEditsOnDatabase, ModesBeyondOneToNineAreTheDefault) {
    const std::string anna = login("anna", "RDX");
    const std::uint64_t sheet = sheet_of(kStoredDay, anna);
    // A song takes the default, the short mark and the refrain only.
    EXPECT_EQ(edit(sheet, R"({"op": "execution_mode", "key": 1, "mode": 1})", anna),
              invalid("modalità di esecuzione non permessa per questa riga"));
    edited(sheet, R"({"op": "execution_mode", "key": 1, "mode": 8})", anna);
    EXPECT_EQ(tab(sheet).day.rows[0].marks.executionmode, 8);
    json state = edited(sheet, R"({"op": "execution_mode", "key": 1, "mode": 12})", anna);
    EXPECT_EQ(tab(sheet).day.rows[0].marks.executionmode, 0);
    EXPECT_EQ(state["undo"], json({"Execution mode", "Execution mode"}));
    // Already the default: nothing changes and no snapshot is taken.
    EXPECT_EQ(edited(sheet, R"({"op": "execution_mode", "key": 1, "mode": 12})", anna)["undo"].size(), 2u);
}

TEST_F(ScheduleEditsOnDatabase, UndoAndRedoWalkTheSnapshotsToTheirEnds) {
    const std::string anna = login("anna", "RDX");
    const std::uint64_t sheet = sheet_of(kStoredDay, anna);
    EXPECT_EQ(edit(sheet, R"({"op": "undo", "steps": 1})", anna), invalid("niente da annullare"));

    EXPECT_EQ(edited(sheet, R"({"op": "delete", "keys": [1]})", anna)["count"], 2);
    EXPECT_EQ(edited(sheet, R"({"op": "delete", "keys": [2]})", anna)["count"], 1);
    json undone = edited(sheet, R"({"op": "undo", "steps": 2})", anna);
    EXPECT_EQ(undone["count"], 3);
    EXPECT_EQ(undone["redo"], json({"Delete", "Delete"}));
    EXPECT_EQ(undone["undo"], json::array());
    EXPECT_EQ(undone["modified"], false) << "every edit undone: the day is as stored";
    EXPECT_EQ(rows_of(sheet), (std::vector<std::string>{"zn_songs:5:0", "zn_songs:7:3600000", "zn_songs:5:7200000"}));

    json redone = edited(sheet, R"({"op": "undo", "steps": -1})", anna);
    EXPECT_EQ(redone["count"], 2);
    EXPECT_EQ(redone["undo"], json({"Delete"}));
    EXPECT_EQ(redone["modified"], true);
    EXPECT_EQ(edited(sheet, R"({"op": "undo", "steps": -1})", anna)["count"], 1);
    EXPECT_EQ(edit(sheet, R"({"op": "undo", "steps": -1})", anna), invalid("niente da annullare"));

    // Saved: the stored day is the one with one row, and the day is modified only away from it.
    ASSERT_TRUE(parsed(run(fmt::format(R"({{"cmd": "save_schedule", "sheet": {}}})", sheet), anna)).contains("Ok"));
    EXPECT_EQ(edited(sheet, R"({"op": "undo", "steps": 2})", anna)["modified"], true);
    EXPECT_EQ(edited(sheet, R"({"op": "undo", "steps": -2})", anna)["modified"], false);
}

TEST_F(ScheduleEditsOnDatabase, AOneClockTabKeepsItsEditsInsideItsClock) {
    const std::string anna = login("anna", "RDX");
    const std::uint64_t sheet = sheet_of(kStoredDay, anna, 3600000);
    ASSERT_TRUE(tab(sheet).clock);

    EXPECT_EQ(edit(sheet, R"({"op": "delete", "keys": [1]})", anna), invalid("righe fuori dal Clock"));
    EXPECT_EQ(edit(sheet, R"({"op": "chain", "key": 3})", anna), invalid("righe fuori dal Clock"));
    EXPECT_EQ(edit(sheet, R"({"op": "align_day"})", anna), invalid("non nel palinsesto di un Clock"));

    // Pasted "at the top", the row lands among the clock's rows, in its clock.
    ASSERT_TRUE(parsed(edit(sheet, R"({"op": "copy", "keys": [2]})", anna)).contains("Ok"));
    json pasted = edited(sheet, R"({"op": "paste", "at": 0})", anna);
    EXPECT_EQ(pasted["keys"].size(), 1u);
    EXPECT_EQ(rows_of(sheet), (std::vector<std::string>{"zn_songs:5:0", "zn_songs:7:3600000", "zn_songs:7:3600000",
                                                        "zn_songs:5:7200000"}));
    EXPECT_EQ(pasted["undo"], json({"Paste"}));
}

TEST_F(ScheduleEditsOnDatabase, TheKeysOfReplacedAndSubstitutedRowsAreKeptOnceEach) {
    const std::string anna = login("anna", "RDX");
    grid("songs", anna);
    const std::uint64_t sheet = sheet_of(kStoredDay, anna);
    tab(sheet).settings.broadcast_playlist_edits = true;

    for (int i = 0; i < 2; ++i) {
        json replaced = edited(sheet, R"({"op": "replace", "key": 1, "table": "songs", "id": 7})", anna);
        EXPECT_EQ(replaced["keys"], json({1}));
    }
    EXPECT_EQ(rows_of(sheet).front(), "zn_songs:7:0");
    EXPECT_EQ(tab(sheet).edited_keys, (std::vector<std::string>{"k1"}));

    // Moved and toggled rows are not carried; a substituted row's new key is, once.
    edited(sheet, R"({"op": "move", "keys": [3], "at": 0})", anna);
    edited(sheet, R"({"op": "chain", "key": 1})", anna);
    ASSERT_TRUE(parsed(edit(sheet, R"({"op": "copy", "keys": [3]})", anna)).contains("Ok"));
    json substituted = edited(sheet, R"({"op": "substitute", "keys": [2]})", anna);
    ASSERT_EQ(substituted["keys"].size(), 1u);
    const std::int64_t pasted = substituted["keys"][0];
    const catalog::DailyRow* row = tab(sheet).day.rows.find(static_cast<std::uint64_t>(pasted));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(tab(sheet).edited_keys, (std::vector<std::string>{"k1", row->key}));
    EXPECT_EQ(substituted["undo"].front(), "Substitute");
}

TEST_F(ScheduleEditsOnDatabase, AReadOnlyTabTakesOnlyCopy) {
    const std::string anna = login("anna", "RDX");
    sheet_of(kStoredDay, anna);
    json second = open_schedule(kStoredDay, anna);
    const std::uint64_t sheet = second["sheet"];
    ASSERT_TRUE(second["state"]["read_only"]) << second.dump();

    for (const std::string op : {R"({"op": "delete", "keys": [1]})", R"({"op": "cut", "keys": [1]})",
                                 R"({"op": "paste", "at": 0})", R"({"op": "chain", "key": 1})",
                                 R"({"op": "undo", "steps": 1})", R"({"op": "refresh"})",
                                 R"({"op": "insert", "table": "songs", "ids": [5], "at": 0})"})
        EXPECT_EQ(edit(sheet, op, anna), invalid("palinsesto in sola lettura")) << op;
    EXPECT_EQ(edited(sheet, R"({"op": "copy", "keys": [1, 2]})", anna)["clipboard"], 2);
    EXPECT_EQ(rows_of(sheet).size(), 3u);
}

// A song's new title is its element's, which the day shows but does not store: the rows take
// it without a step to undo, the day unmodified. A new length is the day's own: one step.
TEST_F(ScheduleEditsOnDatabase, TheRefreshRenewsEveryElementRowInOneStep) {
    const std::string anna = login("anna", "RDX");
    const std::uint64_t sheet = sheet_of(kStoredDay, anna);
    schema_->run("UPDATE zn_songs SET Title = 'Cinque nuovo' WHERE ID = 5");
    json state = edited(sheet, R"({"op": "refresh"})", anna);
    EXPECT_EQ(state["undo"], json::array());
    EXPECT_EQ(state["modified"], false);
    for (const std::size_t index : {0u, 2u}) {
        const catalog::DailyRow& row = tab(sheet).day.rows[index];
        ASSERT_TRUE(row.element);
        EXPECT_EQ(row.element->at("title"), "Cinque nuovo") << index;
    }

    schema_->run("UPDATE zn_songs SET Duration = 190000, MarkOut = 190000 WHERE ID = 5");
    state = edited(sheet, R"({"op": "refresh"})", anna);
    EXPECT_EQ(state["undo"], json({"Refresh"}));
    EXPECT_EQ(state["modified"], true);
    for (const std::size_t index : {0u, 2u}) EXPECT_EQ(tab(sheet).day.rows[index].duration, 190000) << index;
    state = edited(sheet, R"({"op": "undo", "steps": 1})", anna);
    EXPECT_EQ(state["modified"], false) << "every edit undone";
}

}  // namespace schedule_edits_server_test
