// The bound on the rows of every row document, through the editors' commands on the MySQL
// catalog of the harness's MariaDB: each document (a day, a clock, a template, a composition, a
// manual playlist) brought up to the bound by its own edits, then every edit of it that adds
// rows refused with the document's text, leaving its rows, undo steps, modified mark and stored
// rows as they were; swapping rows at the bound still works.

#include "engine/clocks/state.hpp"
#include "engine/compositions/state.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/tabs.hpp"
#include "engine/playlists/state.hpp"
#include "engine/schedule/state.hpp"
#include "engine/templates/state.hpp"
#include "engine_on_database.hpp"
#include "schedule/daily/daily_model.hpp"
#include "schedule/editing/row_bound.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace row_bound_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;
using schedule::editing::kMaxRows;

// RDX is a radio channel. Song 5 plays at every hour of Mondays. Clock 1 holds 5,000 notes and
// template 41 places clock 1 5,000 times on Mondays (the stored documents a station may have);
// Monday 8 January 2024 has no rows.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RDX', 'Radio X', 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M');
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Duration, MarkOut, ValidMonths, validhoursweekly1) VALUES
  (5, 'RDX', 'S5', 'Cinque', 'Cantante', 1000, 1000, 8190, 16777215);
INSERT INTO zn_clock_list (ID, Channel, Name, Duration) VALUES (1, 'RDX', 'Mattina', 60000);
INSERT INTO zn_clock_element (ID_Clock, Channel, Position, Table_Element, ID_Element, Title, Note, Duration, MarkOut)
  SELECT 1, 'RDX', seq, 'NOTE', 0, 'Saluti', 'Saluti', 0, 1000 FROM seq_1_to_5000;
INSERT INTO zn_template (ID, Channel, Name, Type) VALUES (41, 'RDX', 'Settimana', 0);
INSERT INTO zn_template_week (Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour)
  SELECT 'RDX', 41, 1, 1, seq * 60000 FROM seq_1_to_5000;
)";

// The ids list of `count` times the same id.
std::string repeated(std::int64_t id, std::size_t count) { return json(std::vector<std::int64_t>(count, id)).dump(); }

std::string inserted(std::size_t count) {
    return fmt::format(R"({{"op": "insert", "table": "songs", "ids": {}, "at": 0}})", repeated(5, count));
}

template <class Row>
std::vector<std::int64_t> keys_of(const schedule::editing::RowList<Row>& rows) {
    std::vector<std::int64_t> keys;
    for (const Row& row : rows.rows()) keys.push_back(static_cast<std::int64_t>(row.row_id));
    return keys;
}

class RowBoundOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override { start("engine_row_bound", kData); }

    // One row document: how it opens, its edit command, and what a refused edit must leave as
    // it was beyond its rows.
    struct Document {
        std::string name;
        std::function<std::uint64_t()> open;
        std::string command;
        // The document's edit that adds `count` rows (of song 5, or clock 1).
        std::function<std::string(std::size_t count)> insert;
        std::size_t filled = 0;  // rows the insert adds before the document's copy is pasted
        std::function<std::vector<std::int64_t>(std::uint64_t sheet)> keys;
        std::function<std::string(std::uint64_t sheet)> state;
        bool copies = true;        // has copy and paste
        bool substitutes = true;   // and substitute
        // Edits that add rows other than the insert, the paste and the substitute.
        std::vector<std::string> adding;
        std::string refusal;
    };

    template <class Tab>
    Tab& tab(std::uint64_t sheet) {
        return static_cast<Tab&>(*engine_->tabs.at(sheet).state);
    }
    std::uint64_t sheet_of(const std::string& reply) {
        const json opened = parsed(reply);
        EXPECT_TRUE(opened.contains("Ok")) << reply.substr(0, 300);
        return opened["Ok"].value("sheet", std::uint64_t{0});
    }
    std::string edit(const Document& document, std::uint64_t sheet, std::string_view op) {
        return run(fmt::format(R"({{"cmd": "{}", "sheet": {}, "edit": {}}})", document.command, sheet, op), anna_);
    }
    void edited(const Document& document, std::uint64_t sheet, std::string_view op) {
        const std::string reply = edit(document, sheet, op);
        EXPECT_TRUE(reply.starts_with(R"({"Ok")")) << op.substr(0, 80) << ": " << reply.substr(0, 300);
    }
    std::string stored_count(std::string_view table, std::string_view where) {
        return first_column(fmt::format("SELECT COUNT(*) FROM {}.{} WHERE {}", schema_->name(), table, where)).at(0);
    }

    std::vector<Document> documents() {
        const std::string note = R"({"kind": "description", "text": "Saluti", "length": 5000})";
        const std::string note_edit = fmt::format(R"({{"op": "note", "form": {}, "at": 3}})", note);
        return {
            {"day",
             [&] { return sheet_of(run(R"({"cmd": "open_schedule", "date": "2024-01-08"})", anna_)); },
             "schedule_edit", inserted, kMaxRows / 2,
             [&](std::uint64_t sheet) { return keys_of(tab<engine::OpenSchedule>(sheet).day.rows); },
             [&](std::uint64_t sheet) {
                 const schedule::DailyPlaylist& day = tab<engine::OpenSchedule>(sheet).day;
                 return fmt::format("modified {}, undo {}", day.modified, schedule::daily::undo_labels(day).undo);
             },
             true, true, {note_edit, R"({"op": "insert_stopset", "key": 2})"},
             "troppe righe: un giorno ne tiene al più 10000"},
            {"clock",
             [&] { return sheet_of(run(R"({"cmd": "open_clock", "id": 1})", anna_)); },
             "clock_edit", inserted, 0,
             [&](std::uint64_t sheet) { return keys_of(tab<engine::OpenClock>(sheet).rows.rows); },
             [&](std::uint64_t) { return stored_count("zn_clock_element", "ID_Clock=1") + " stored"; },
             true, true, {note_edit, R"({"op": "block", "name": "Blocco", "at": 0})"},
             "troppe righe: un Clock ne tiene al più 10000"},
            {"template",
             [&] { return sheet_of(run(R"({"cmd": "open_template", "id": 41})", anna_)); },
             "template_edit", [](std::size_t n) { return fmt::format(R"({{"op": "add", "ids": {}}})", repeated(1, n)); }, 0,
             [&](std::uint64_t sheet) { return keys_of(tab<engine::OpenTemplate>(sheet).rows.rows); },
             [&](std::uint64_t) { return stored_count("zn_template_week", "ID_Template=41") + " stored"; },
             true, true, {},
             "troppe righe: un template ne tiene al più 10000"},
            {"composition",
             [&] { return sheet_of(run(fmt::format(R"({{"cmd": "open_element", "grid": {}}})", compositions_), anna_)); },
             "composition_edit", inserted, kMaxRows,
             [&](std::uint64_t sheet) { return keys_of(tab<engine::OpenComposition>(sheet).model.rows); },
             [&](std::uint64_t sheet) { return fmt::format("modified {}", tab<engine::OpenComposition>(sheet).model.modified); },
             false, false, {R"({"op": "command", "command": "END", "at": 0})"},
             "troppe righe: una composizione ne tiene al più 10000"},
            {"manual playlist",
             [&] { return sheet_of(run(R"({"cmd": "open_playlist", "filler": false})", anna_)); },
             "playlist_edit", inserted, kMaxRows / 2,
             [&](std::uint64_t sheet) { return keys_of(tab<engine::OpenPlaylist>(sheet).model.rows); },
             [&](std::uint64_t sheet) { return fmt::format("modified {}", tab<engine::OpenPlaylist>(sheet).model.modified); },
             true, false, {},
             "troppe righe: una playlist ne tiene al più 10000"},
        };
    }

    std::string anna_;
    std::uint64_t compositions_ = 0;
};

// Each document brought up to the bound by its own edits (half of it copied and pasted onto
// it; a composition, which has no copies, by one insert), then every edit that would add one
// row or many refused before it changes anything. Substituting as many rows as it takes out
// still works at the bound.
TEST_F(RowBoundOnDatabase, EveryEditThatAddsRowsStopsAtTheBoundOfEveryDocument) {
    anna_ = login("anna", "RDX");
    grid("songs", anna_);
    grid("clock_list", anna_);
    compositions_ = grid("compositions", anna_);
    for (const Document& document : documents()) {
        SCOPED_TRACE(document.name);
        const std::uint64_t sheet = document.open();
        ASSERT_NE(sheet, 0u);
        if (document.filled > 0) edited(document, sheet, document.insert(document.filled));
        const std::vector<std::int64_t> copied = document.keys(sheet);
        if (document.copies) {
            edited(document, sheet, fmt::format(R"({{"op": "copy", "keys": {}}})", json(copied).dump()));
            edited(document, sheet, R"({"op": "paste", "at": 0})");
        }
        ASSERT_EQ(document.keys(sheet).size(), kMaxRows) << "edits may fill the document up to the bound";

        std::vector<std::string> refused = {document.insert(1)};
        if (document.copies) refused.push_back(R"({"op": "paste", "at": 0})");
        if (document.substitutes) refused.push_back(fmt::format(R"({{"op": "substitute", "keys": [{}]}})", copied.front()));
        refused.insert(refused.end(), document.adding.begin(), document.adding.end());
        // Far more rows than the bound, refused as soon as they are counted.
        refused.push_back(document.insert(3 * kMaxRows));
        const std::vector<std::int64_t> rows = document.keys(sheet);
        const std::string state = document.state(sheet);
        for (const std::string& op : refused) {
            EXPECT_EQ(edit(document, sheet, op), invalid(document.refusal)) << op.substr(0, 80);
            EXPECT_EQ(document.keys(sheet), rows) << op.substr(0, 80);
            EXPECT_EQ(document.state(sheet), state) << op.substr(0, 80);
        }
    }
}

// At the bound a day still takes a substitute that puts in no more rows than it takes out.
TEST_F(RowBoundOnDatabase, ADayAtTheBoundStillSwapsRows) {
    anna_ = login("anna", "RDX");
    grid("songs", anna_);
    const Document day = documents().front();
    const std::uint64_t sheet = day.open();
    edited(day, sheet, inserted(kMaxRows));
    const std::vector<std::int64_t> keys = day.keys(sheet);
    const std::vector<std::int64_t> copied(keys.begin(), keys.begin() + 2);
    edited(day, sheet, fmt::format(R"({{"op": "copy", "keys": {}}})", json(copied).dump()));
    EXPECT_EQ(edit(day, sheet, R"({"op": "substitute", "keys": [3]})"), invalid(day.refusal)) << "one out, two in";
    edited(day, sheet, R"({"op": "substitute", "keys": [3, 4]})");
    EXPECT_EQ(day.keys(sheet).size(), kMaxRows);
    EXPECT_EQ(schedule::daily::undo_labels(tab<engine::OpenSchedule>(sheet).day).undo,
              (std::vector<std::string>{"Substitute", "Insert"}));
}

}  // namespace row_bound_server_test
