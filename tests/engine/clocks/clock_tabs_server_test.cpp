// The clock editor on the MySQL catalog of the harness's MariaDB: the open's refusals, the
// record lock (a second tab of the same clock is read-only, a failed open leaves no lock),
// edits written to clock_element at once from the rows a session picked in its grids, a
// refused save that puts the rows back, the edits' own refusals, the tabs without a session
// closed when idle, and the tabs of a session whose connection dropped closed after a grace.

#include "engine/clocks/state.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"
#include "engine/core/tabs.hpp"
#include "engine/host/tick.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace clock_tabs_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;

// RDX and RDY are radio channels, TVA a television channel. Clock 1 of RDX holds song 5; clock 2 is of the common
// channel, clock 3 of RDY. Ivo may only read the clocks; Pia may not see them.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RDX', 'Radio X', 0, 0), (2, 'RDY', 'Radio Y', 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M'), ('pia', 'p', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES
  ('ivo', NULL, 'MENU-SCHEDULE-CLOCKS', 2), ('pia', NULL, 'MENU-SCHEDULE-CLOCKS', 1);
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Duration) VALUES
  (5, 'RDX', 'S5', 'Cinque', 'Cantante', 180000), (6, 'RDX', 'S6', 'Sei', 'Altro', 200000),
  (7, 'RDX', 'S7', 'Sette', 'Terzo', 150000);
INSERT INTO zn_clock_list (ID, Channel, Name, Duration) VALUES (1, 'RDX', 'Mattina', 3600000),
  (2, '', 'Comune', 3600000), (3, 'RDY', 'Altrove', 3600000);
INSERT INTO zn_clock_element (ID_Clock, Channel, Position, Table_Element, ID_Element, Title, Duration) VALUES
  (1, 'RDX', 0, 'zn_songs', 5, 'Cinque', 180000);
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (3, 'TVA', 'Tele A', 2, 1);
INSERT INTO zn_rules (ID, Channel, Description) VALUES (70, 'RDX', 'Niente doppioni');
INSERT INTO zn_shows (ID, Channel, Title) VALUES (60, 'RDX', 'Spettacolo');
)";

class ClocksOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override { start("engine_clocks", kData); }

    json open_clock(std::optional<std::int64_t> id, const std::optional<std::string>& session) {
        const std::string member = id ? fmt::format(R"(, "id": {})", *id) : std::string();
        return parsed(run(fmt::format(R"({{"cmd": "open_clock"{}}})", member), session));
    }
    std::string edit(std::uint64_t sheet, std::string_view op, const std::optional<std::string>& session) {
        return run(fmt::format(R"({{"cmd": "clock_edit", "sheet": {}, "edit": {}}})", sheet, op), session);
    }
    // The stored elements of a clock, as "table:id:mode" in position order.
    std::vector<std::string> elements(std::int64_t clock) {
        std::vector<std::string> found;
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn);
        auto rows = (*conn)->query(fmt::format("SELECT Table_Element, ID_Element, ExecutionMode FROM {}.zn_clock_element "
                                               "WHERE ID_Clock={} ORDER BY Position, ID",
                                               schema_->name(), clock));
        EXPECT_TRUE(rows);
        for (db::Row row : *rows)
            found.push_back(fmt::format("{}:{}:{}", db::column_text(row, "Table_Element").value_or(""),
                                        db::column_i64(row, "ID_Element"), db::column_i64(row, "ExecutionMode")));
        return found;
    }
    // The titles the tab's open grid shows, in its order.
    std::vector<std::string> grid_titles(std::uint64_t grid) {
        std::vector<std::string> titles;
        const engine::OpenGrid& open = engine_->open_grids.at(grid);
        const std::size_t title = *open.data->column_index("TITLE");
        for (const std::uint32_t row : open.order) titles.push_back(open.data->rows[row].cells[title].to_text());
        return titles;
    }
};

TEST_F(ClocksOnDatabase, OpenRefusesWithItsTexts) {
    struct Case {
        std::string user;
        std::string channel;
        std::optional<std::int64_t> id;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"pia", "RDX", 1, "Clock non permessi"},
        {"anna", "ALL", 1, "scegli un canale: i Clock sono di un canale"},
        {"anna", "CMN", 2, "scegli un canale: i Clock sono di un canale"},
        {"ivo", "RDX", std::nullopt, "Clock: sola lettura"},
        {"anna", "RDX", 3, "il Clock è di un altro canale"},
        {"anna", "RDX", 99, "elemento non trovato (forse cancellato)"},
    };
    for (const Case& refused : cases) {
        const std::string session = login(refused.user, refused.channel);
        EXPECT_EQ(open_clock(refused.id, session), parsed(invalid(refused.reason))) << refused.reason;
    }
    EXPECT_TRUE(engine_->tabs.empty());
    EXPECT_TRUE(locks().empty());

    // A clock of the common channel opens from a single channel (letters in any case); a
    // read-only user gets a read-only tab and takes no lock.
    const std::string ivo = login("ivo", "rdx");
    json common = open_clock(2, ivo)["Ok"];
    ASSERT_EQ(common.value("type", ""), "clock") << common.dump();
    EXPECT_TRUE(common["read_only"]);
    EXPECT_FALSE(common["rights_editable"]);
    EXPECT_FALSE(common.contains("show"));
    EXPECT_TRUE(locks().empty());
}

TEST_F(ClocksOnDatabase, TheSameClockTwiceOpensReadOnlyWithItsHolder) {
    const std::string anna = login("anna");
    json first = open_clock(1, anna)["Ok"];
    ASSERT_EQ(first.value("type", ""), "clock") << first.dump();
    EXPECT_FALSE(first["read_only"]);
    EXPECT_FALSE(first.contains("locked_by"));
    EXPECT_EQ(first["state"]["count"], 1);
    EXPECT_EQ(first["state"]["total"], 180000);
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_clock_list/1/REGIA"}));

    json second = open_clock(1, anna)["Ok"];
    EXPECT_TRUE(second["read_only"]);
    EXPECT_EQ(second["locked_by"], "REGIA (anna)");
    EXPECT_EQ(edit(second["sheet"], R"({"op": "delete", "keys": [1]})", anna), invalid("Clock in sola lettura"));

    // Closing the read-only tab gives nothing back; closing the first does.
    EXPECT_EQ(close(second["sheet"], anna), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(locks().size(), 1u);
    EXPECT_EQ(close(first["sheet"], anna), R"({"Ok":{"type":"done"}})");
    EXPECT_TRUE(locks().empty());
    // A closed tab, or another session's, is not open.
    EXPECT_EQ(edit(first["sheet"], R"({"op": "refresh"})", anna), invalid("Clock non aperto (chiuso o scaduto)"));
}

TEST_F(ClocksOnDatabase, AFailedLookupAfterTheLockLeavesNoLock) {
    // The engine's catalog knows the rules table; its description column goes away under it.
    schema_->run("ALTER TABLE zn_rules DROP COLUMN Description");
    const std::string anna = login("anna");
    json refused = open_clock(1, anna);
    ASSERT_TRUE(refused.contains("Err")) << refused.dump();
    EXPECT_EQ(refused["Err"]["type"], "invalid");
    EXPECT_TRUE(locks().empty());
    EXPECT_TRUE(engine_->tabs.empty());
}

TEST_F(ClocksOnDatabase, InsertsTheSongsPickedInTheSessionsGridAtOnce) {
    const std::string anna = login("anna");
    const std::uint64_t songs = grid("songs", anna);
    const std::uint64_t sheet = open_clock(1, anna)["Ok"]["sheet"];
    json state = parsed(edit(sheet, R"({"op": "insert", "table": "songs", "ids": [6, 7], "at": 1})", anna))["Ok"];
    ASSERT_EQ(state.value("type", ""), "clock_state") << state.dump();
    EXPECT_EQ(state["count"], 3);
    EXPECT_EQ(state["keys"], json({2, 3}));
    EXPECT_EQ(elements(1), (std::vector<std::string>{"zn_songs:5:0", "zn_songs:6:0", "zn_songs:7:0"}));

    // Ids the session's grids do not show, or shown only in another session's grid.
    const std::string ivo = login("ivo");
    const std::uint64_t others = grid("songs", ivo);
    EXPECT_NE(others, songs);
    EXPECT_EQ(edit(sheet, R"({"op": "insert", "table": "songs", "ids": [99], "at": 0})", anna), invalid("riga non trovata"));
    run(fmt::format(R"({{"cmd": "close_grid", "grid": {}}})", songs), anna);
    EXPECT_EQ(edit(sheet, R"({"op": "insert", "table": "songs", "ids": [5], "at": 0})", anna), invalid("riga non trovata"));
    EXPECT_EQ(edit(sheet, R"({"op": "insert", "table": "shows", "ids": [5], "at": 0})", anna),
              invalid("shows: non si aggiunge qui"));
    EXPECT_EQ(elements(1).size(), 3u);
}

TEST_F(ClocksOnDatabase, ASaveRefusedPutsTheRowsBack) {
    const std::string anna = login("anna");
    const std::uint64_t sheet = open_clock(1, anna)["Ok"]["sheet"];
    json opened = parsed(run(fmt::format(R"({{"cmd": "open_grid", "table": "CLOCK", "parent": {}}})", sheet), anna))["Ok"];
    ASSERT_TRUE(opened.contains("grid")) << opened.dump();
    const std::uint64_t clock_grid = opened["grid"];
    EXPECT_EQ(grid_titles(clock_grid), (std::vector<std::string>{"Cinque"}));

    schema_->run("DELETE FROM zn_clock_list WHERE ID=1");
    EXPECT_EQ(edit(sheet, R"({"op": "delete", "keys": [1]})", anna), invalid("Clock non trovato (forse cancellato)"));
    EXPECT_EQ(grid_titles(clock_grid), (std::vector<std::string>{"Cinque"}));
    EXPECT_EQ(elements(1), (std::vector<std::string>{"zn_songs:5:0"}));
    // The tab still holds its row.
    json copied = parsed(edit(sheet, R"({"op": "copy", "keys": [1]})", anna))["Ok"];
    EXPECT_EQ(copied["count"], 1);
    EXPECT_EQ(copied["clipboard"], 1);
}

TEST_F(ClocksOnDatabase, EditsRefuseOrMendWhatTheyAreSent) {
    const std::string anna = login("anna");
    const std::uint64_t sheet = open_clock(1, anna)["Ok"]["sheet"];
    struct Case {
        std::string op;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {R"({"op": "block", "name": "Notizie", "block_type": 3, "at": 0})", "tipo o giorni del blocco non validi"},
        {R"({"op": "block", "name": "Notizie", "block_type": 1, "days": 10000, "at": 0})",
         "tipo o giorni del blocco non validi"},
        {R"({"op": "block", "name": "   ", "block_type": 0, "at": 0})", "scegli un blocco"},
        {R"({"op": "segment", "number": 1, "at": 0})", "i segmenti sono del Clock di uno spettacolo"},
        {R"({"op": "paste", "at": 0})", "niente da incollare"},
        {R"({"op": "copy", "keys": [42]})", "nessuna riga da copiare"},
    };
    for (const Case& refused : cases) EXPECT_EQ(edit(sheet, refused.op, anna), invalid(refused.reason)) << refused.op;
    EXPECT_EQ(elements(1), (std::vector<std::string>{"zn_songs:5:0"}));

    // A mode outside 1 to 9 is the default mode.
    const std::string eight = edit(sheet, R"({"op": "execution_mode", "key": 1, "mode": 8})", anna);
    ASSERT_TRUE(parsed(eight).contains("Ok")) << eight;
    EXPECT_EQ(elements(1), (std::vector<std::string>{"zn_songs:5:8"}));
    ASSERT_TRUE(parsed(edit(sheet, R"({"op": "execution_mode", "key": 1, "mode": 12})", anna)).contains("Ok"));
    EXPECT_EQ(elements(1), (std::vector<std::string>{"zn_songs:5:0"}));

    // A new clock takes no row edit before its head is saved, then takes its lock.
    const std::uint64_t fresh = open_clock(std::nullopt, anna)["Ok"]["sheet"];
    EXPECT_EQ(edit(fresh, R"({"op": "delete", "keys": [1]})", anna), invalid("salva prima la testata del Clock"));
    json saved = parsed(run(fmt::format(R"({{"cmd": "save_clock_head", "sheet": {}, "head": {{"name": " Sera "}}}})", fresh),
                            anna))["Ok"];
    ASSERT_TRUE(saved.contains("id")) << saved.dump();
    EXPECT_EQ(saved["name"], "Sera");
    EXPECT_EQ(locks().size(), 2u);
}

TEST_F(ClocksOnDatabase, ANoteRowGoesBackToItsForm) {
    const std::string anna = login("anna");
    const std::uint64_t sheet = open_clock(1, anna)["Ok"]["sheet"];
    json added = parsed(edit(sheet, R"({"op": "note", "form": {"kind": "description", "text": "Saluti", "length": 5000}, "at": 9})",
                             anna))["Ok"];
    ASSERT_EQ(added["keys"], json({2})) << added.dump();
    EXPECT_EQ(added["total"], 185000);
    const auto form = [&](std::int64_t key) {
        return run(fmt::format(R"({{"cmd": "clock_note_form", "sheet": {}, "key": {}}})", sheet, key), anna);
    };
    EXPECT_EQ(parsed(form(2))["Ok"],
              json::parse(R"({"type": "note_form", "kind": "description", "text": "Saluti", "length": 5000})"));
    EXPECT_EQ(form(1), invalid("la riga non è una nota"));
    EXPECT_EQ(form(7), invalid("riga non trovata"));
}

TEST_F(ClocksOnDatabase, ATabWithoutASessionClosesWhenIdle) {
    // Without users the engine answers requests without a session: the tab has no owner.
    schema_->run("DELETE FROM zn_users; DELETE FROM zn_userrights");
    start_engine(catalog::ChannelScope::channel("RDX"));
    json tab = open_clock(1, std::nullopt);
    ASSERT_TRUE(tab.contains("Ok")) << tab.dump();
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_clock_list/1/REGIA"}));

    engine_->now += engine::kOwnerlessTabIdleLimit - std::chrono::seconds(1);
    (void)engine::tick(*engine_);
    EXPECT_EQ(locks().size(), 1u);
    engine_->now += engine::kRightsInterval;  // the tick's next round of checks
    (void)engine::tick(*engine_);
    EXPECT_TRUE(locks().empty());
    EXPECT_TRUE(engine_->tabs.empty());
}

// A browser that lost its connection holds its clock a grace time, for a reconnection to find
// it; once that passes the lock goes, and another user opens the clock writable, without
// waiting for the session's 12 hours. The session stays logged in.
TEST_F(ClocksOnDatabase, ADisconnectedSessionsClockIsReleasedAfterTheGrace) {
    using namespace std::chrono_literals;
    schema_->run("INSERT INTO zn_users (User, Pwd, UserType) VALUES ('leo', 'l', 'M')");
    start_engine();
    const std::string anna = login("anna");
    const std::string leo = login("leo");
    // A request of anna's through the WebSocket connection of that number.
    const auto through = [&](std::uint64_t connection, std::string_view command) {
        return parsed(nuv::testing::run_command(*engine_, command, anna, events_, connection));
    };
    // The engine's time moves on by that much, and the tick's 10-second work runs.
    const auto after = [&](std::chrono::seconds elapsed) {
        engine_->now += elapsed;
        engine_->rights_due = engine_->now;
        (void)engine::tick(*engine_);
    };
    const json opened = through(1, R"({"cmd": "open_clock", "id": 1})")["Ok"];
    ASSERT_FALSE(opened.value("read_only", true)) << opened.dump();
    const std::string refresh = fmt::format(R"({{"cmd": "clock_edit", "sheet": {}, "edit": {{"op": "refresh"}}}})",
                                            opened["sheet"].get<std::uint64_t>());
    const std::vector<std::string> held{"zn_clock_list/1/REGIA"};
    ASSERT_EQ(locks(), held);

    // The connection drops; the browser comes back through a new one within the grace.
    engine::connection_ended(*engine_, 1);
    after(engine::kReconnectGrace - 1s);
    EXPECT_EQ(locks(), held);
    EXPECT_TRUE(open_clock(1, leo)["Ok"]["read_only"]);
    EXPECT_TRUE(through(2, refresh).contains("Ok"));
    after(engine::kReconnectGrace);
    EXPECT_EQ(locks(), held);
    EXPECT_TRUE(through(2, refresh).contains("Ok"));

    // It drops again and nothing comes back.
    engine::connection_ended(*engine_, 2);
    after(engine::kReconnectGrace - 1s);
    EXPECT_EQ(locks(), held);
    after(1s);
    EXPECT_TRUE(locks().empty());
    EXPECT_EQ(nuv::testing::run_command(*engine_, refresh, anna, events_, 3), invalid("Clock non aperto (chiuso o scaduto)"));
    EXPECT_TRUE(engine_->sessions.contains(anna));
    json writable = open_clock(1, leo)["Ok"];
    EXPECT_FALSE(writable["read_only"]) << writable.dump();
    EXPECT_EQ(locks(), held);
}

TEST_F(ClocksOnDatabase, RowsCopiedInOneTabPasteInAnotherAndClocksCloneFromTheList) {
    const std::string anna = login("anna");
    const std::uint64_t morning = open_clock(1, anna)["Ok"]["sheet"];
    const std::uint64_t common = open_clock(2, anna)["Ok"]["sheet"];
    EXPECT_EQ(parsed(edit(morning, R"({"op": "copy", "keys": [1]})", anna))["Ok"]["clipboard"], 1);
    json pasted = parsed(edit(common, R"({"op": "paste", "at": 0})", anna))["Ok"];
    EXPECT_EQ(pasted["keys"], json({1}));
    EXPECT_EQ(elements(2), (std::vector<std::string>{"zn_songs:5:0"}));
    EXPECT_EQ(elements(1), (std::vector<std::string>{"zn_songs:5:0"}));

    // A copy of a clock comes from the list of clocks the session shows, with full rights.
    const std::uint64_t list = grid("clock_list", anna);
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "clone_clock", "grid": {}, "id": 1}})", list), anna),
              R"({"Ok":{"type":"saved","id":4,"inserted":true}})");
    EXPECT_EQ(elements(4), (std::vector<std::string>{"zn_songs:5:0"}));
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "clone_clock", "grid": {}, "id": 42}})", list), anna), invalid("riga non trovata"));
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "clone_clock", "grid": {}, "id": 5}})", grid("songs", anna)), anna),
              invalid("la copia si fa dall'elenco dei Clock"));
    const std::string ivo = login("ivo");
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "clone_clock", "grid": {}, "id": 1}})", grid("clock_list", ivo)), ivo),
              invalid("Clock: sola lettura"));

    // The copies of a session that ends go with it.
    engine_->now += engine::kSessionIdleLimit;
    (void)engine::tick(*engine_);
    EXPECT_EQ(engine_->clipboards.of<engine::OpenClock>().size(), 0u);
}

TEST_F(ClocksOnDatabase, TheGridShowsChainsAndLengthsAndAShowsClockHidesWhatItHasNot) {
    const std::string anna = login("anna");
    grid("songs", anna);
    const std::uint64_t sheet = open_clock(1, anna)["Ok"]["sheet"];
    const std::uint64_t shown =
        parsed(run(fmt::format(R"({{"cmd": "open_grid", "table": "CLOCK", "parent": {}}})", sheet), anna))["Ok"]["grid"];
    ASSERT_TRUE(parsed(edit(sheet, R"({"op": "insert", "table": "songs", "ids": [6, 7], "at": 1})", anna)).contains("Ok"));
    ASSERT_TRUE(parsed(edit(sheet, R"({"op": "chain", "key": 1})", anna)).contains("Ok"));
    ASSERT_TRUE(parsed(edit(sheet, R"({"op": "chain", "key": 2})", anna)).contains("Ok"));
    const engine::OpenGrid& open = engine_->open_grids.at(shown);
    const auto column = [&](std::string_view name) {
        std::vector<std::string> cells;
        const std::size_t at = *open.data->column_index(name);
        for (const std::uint32_t row : open.order) cells.push_back(open.data->rows[row].cells[at].to_text());
        return cells;
    };
    EXPECT_EQ(open.data->schema.columns.size(), 27u);
    EXPECT_EQ(column("TITLE"), (std::vector<std::string>{"Cinque", "Sei", "Sette"}));
    EXPECT_EQ(column("CHAIN"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(column("LengthMark"), (std::vector<std::string>{"180000", "200000", "150000"}));
    EXPECT_EQ(column("RUNTIME"), (std::vector<std::string>{"0", "180000", "380000"}));
    EXPECT_EQ(column("BLOCKTYPE"), (std::vector<std::string>{"", "", ""}));
    // Every item of the picture columns carries its picture, and the flags' pictures differ
    // between "No" and "Yes".
    for (const char* name : {"ADJUSTABLE", "SUSPENDED", "CHAIN"}) {
        const grid::Column& pictured = open.data->schema.columns[*open.data->column_index(name)];
        for (const grid::ValueItem& item : pictured.items)
            EXPECT_TRUE(item.image && item.image->starts_with("data:image/svg+xml,")) << name;
    }
    const grid::Column& adjustable = open.data->schema.columns[*open.data->column_index("ADJUSTABLE")];
    ASSERT_EQ(adjustable.items.size(), 2u);
    EXPECT_NE(adjustable.items[0].image, adjustable.items[1].image);
    // A second grid of the tab takes the place of the first.
    const std::uint64_t again =
        parsed(run(fmt::format(R"({{"cmd": "open_grid", "table": "CLOCK", "parent": {}}})", sheet), anna))["Ok"]["grid"];
    EXPECT_FALSE(engine_->open_grids.contains(shown));
    EXPECT_TRUE(engine_->open_grids.contains(again));

    json show = parsed(run(R"({"cmd": "open_show_clock", "id": 60})", anna))["Ok"];
    ASSERT_EQ(show.value("type", ""), "clock") << show.dump();
    EXPECT_TRUE(show["show"]);
    EXPECT_FALSE(show["rights_editable"]);
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_clock_list/1/REGIA", "zn_shows_clock_element/60/REGIA"}));
    json columns = parsed(run(fmt::format(R"({{"cmd": "open_grid", "table": "CLOCK", "parent": {}}})",
                                          show["sheet"].get<std::uint64_t>()),
                              anna))["Ok"]["columns"];
    std::vector<std::string> hidden;
    for (const json& made : columns)
        if (!made.value("visible", true) && made.value("in_layout", true)) hidden.push_back(made["name"]);
    EXPECT_EQ(hidden, (std::vector<std::string>{"ID", "POSITION", "ID_ELEMENT", "ADJUSTABLE", "SUSPENDED", "CHAIN",
                                                "CATEGORY", "BLOCKTYPE", "BLOCKDAYS", "ARTIST", "EXECUTIONMODE", "VOLUME",
                                                "markin", "markout", "mixin", "mixout", "intro", "outtro"}));
    EXPECT_EQ(edit(show["sheet"], R"({"op": "segment", "number": 100, "at": 0})", anna), invalid("segmento non valido"));
    EXPECT_EQ(edit(show["sheet"], R"({"op": "block", "name": "B", "at": 0})", anna),
              invalid("i blocchi non sono nel Clock di uno spettacolo"));
}

TEST_F(ClocksOnDatabase, AHeadKeepsTheChannelsRulesAndSendsOnlyChangedRights) {
    const std::string anna = login("anna");
    json opened = open_clock(1, anna)["Ok"];
    EXPECT_TRUE(opened["rights_editable"]);
    EXPECT_EQ(opened["rules"], json::parse(R"([{"code": 70, "text": "Niente doppioni"}])"));
    // Every manager may edit the hours, by the right on the daily schedule.
    EXPECT_EQ(opened["head"]["rights"], json::parse("[[1, true], [2, true], [3, true]]"));
    const std::uint64_t sheet = opened["sheet"];
    const std::string head = R"({"name": "Mattina", "rules": [999, 70], "rights": [[1, false], [2, true]]})";
    ASSERT_TRUE(parsed(run(fmt::format(R"({{"cmd": "save_clock_head", "sheet": {}, "head": {}}})", sheet, head), anna))
                    .contains("Ok"));
    EXPECT_EQ(close(sheet, anna), R"({"Ok":{"type":"done"}})");
    json reopened = open_clock(1, anna)["Ok"];
    EXPECT_EQ(reopened["head"]["rules"], json({70}));
    EXPECT_EQ(reopened["head"]["rights"], json::parse("[[1, false], [2, true], [3, true]]"));
    {
        // The engine's catalog has one connection: it is given back before the next command.
        auto conn = catalog_->backend().pool().acquire();
        ASSERT_TRUE(conn);
        auto rows = (*conn)->query("SELECT COUNT(*) AS n FROM " + schema_->name() + ".zn_user_clock_rights");
        ASSERT_TRUE(rows && rows->next());
        EXPECT_EQ(db::column_i64(rows->row(), "n"), 1);
    }

    // A television channel offers no songs.
    const std::string on_tv = login("anna", "TVA");
    json tv = open_clock(std::nullopt, on_tv)["Ok"];
    std::vector<std::string> libraries;
    for (const json& table : tv["libraries"]) libraries.push_back(table["name"]);
    EXPECT_EQ(std::count(libraries.begin(), libraries.end(), "songs"), 0);
    EXPECT_EQ(std::count(libraries.begin(), libraries.end(), "clips"), 1) << tv.dump();
}

}  // namespace clock_tabs_server_test
