// The template editor on the MySQL catalog of the harness's MariaDB: the open's refusals, the
// record lock (a second tab of the same template is read-only, a failed open leaves no lock),
// edits whose whole week is stored at once, clocks added from the clock lists the session
// shows in their order, begin hours as typed, a refused week save that puts the grid back,
// the head of a new template, and the sessions' copies.

#include "engine/core/engine.hpp"
#include "engine/core/tabs.hpp"
#include "engine/host/tick.hpp"
#include "engine/templates/state.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;

// R1 and R2 are radio channels. Template 41 of R1 runs Alba at 06:00 and Giorno at 25:30 on
// Monday; template 42 is of the common channel, 43 of R2. Clocks 5 to 7 are of R1, 8 of R2. Ivo may only read the templates; Pia may not see them.
constexpr const char* kTemplateTabsData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'R1', 'Radio Uno', 0, 0), (2, 'R2', 'Radio Due', 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M'), ('pia', 'p', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES
  ('ivo', NULL, 'MENU-SCHEDULE-TEMPLATE', 2), ('pia', NULL, 'MENU-SCHEDULE-TEMPLATE', 1);
INSERT INTO zn_clock_list (ID, Channel, Name, Note, Duration) VALUES (5, 'R1', 'Alba', 'presto', 3600000),
  (6, 'R1', 'Giorno', '', 3600000), (7, 'R1', 'Sera', '', 7200000), (8, 'R2', 'Altrove', '', 3600000);
INSERT INTO zn_template (ID, Channel, Name, Type) VALUES (41, 'R1', 'Settimana', 0), (42, '', 'Comune', 1),
  (43, 'R2', 'Lontano', 0);
INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour) VALUES
  (101, 'R1', 41, 5, 1, 21600000), (102, 'R1', 41, 6, 1, 91800000);
INSERT INTO zn_rules (ID, Channel, Description) VALUES (70, 'R1', 'Niente doppioni');
)";

class TemplatesOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override { start("engine_templates", kTemplateTabsData); }

    json open_template(std::optional<std::int64_t> id, const std::optional<std::string>& session) {
        const std::string member = id ? fmt::format(R"(, "id": {})", *id) : std::string();
        return parsed(run(fmt::format(R"({{"cmd": "open_template"{}}})", member), session));
    }
    std::string edit(std::uint64_t sheet, std::string_view op, const std::optional<std::string>& session) {
        return run(fmt::format(R"({{"cmd": "template_edit", "sheet": {}, "edit": {}}})", sheet, op), session);
    }
    std::uint64_t template_grid(std::uint64_t sheet, const std::optional<std::string>& session) {
        json opened = parsed(run(fmt::format(R"({{"cmd": "open_grid", "table": "TEMPLATE", "parent": {}}})", sheet), session));
        EXPECT_TRUE(opened.contains("Ok")) << opened.dump();
        return opened["Ok"].value("grid", std::uint64_t{0});
    }
    // The stored week of a template, as "day@begin:clock" by day, begin hour and id.
    std::vector<std::string> week(std::int64_t id) {
        std::vector<std::string> found;
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn);
        auto rows = (*conn)->query(fmt::format("SELECT DayOfWeek, BeginHour, ID_Clock FROM {}.zn_template_week "
                                               "WHERE ID_Template={} ORDER BY DayOfWeek, BeginHour, ID",
                                               schema_->name(), id));
        EXPECT_TRUE(rows);
        for (db::Row row : *rows)
            found.push_back(fmt::format("{}@{}:{}", db::column_i64(row, "DayOfWeek"), db::column_i64(row, "BeginHour"),
                                        db::column_i64(row, "ID_Clock")));
        return found;
    }
    // A column of an open grid, in the grid's order.
    std::vector<std::string> column(std::uint64_t grid, std::string_view name) {
        std::vector<std::string> cells;
        const engine::OpenGrid& open = engine_->open_grids.at(grid);
        const std::size_t at = *open.data->column_index(name);
        for (const std::uint32_t row : open.order) cells.push_back(open.data->rows[row].cells[at].to_text());
        return cells;
    }
};

TEST_F(TemplatesOnDatabase, OpenRefusesWithItsTexts) {
    struct Case {
        std::string user;
        std::string channel;
        std::optional<std::int64_t> id;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"pia", "R1", 41, "template non permessi"},
        {"pia", "ALL", 41, "template non permessi"},  // the rights come before the channel
        {"anna", "ALL", 41, "scegli un canale: i template sono di un canale"},
        {"anna", "CMN", 42, "scegli un canale: i template sono di un canale"},
        {"ivo", "R1", std::nullopt, "template: sola lettura"},
        {"anna", "R1", 43, "il template è di un altro canale"},
        {"anna", "R1", 99, "elemento non trovato (forse cancellato)"},
    };
    for (const Case& refused : cases) {
        const std::string session = login(refused.user, refused.channel);
        EXPECT_EQ(open_template(refused.id, session), parsed(invalid(refused.reason)))
            << refused.user << " " << refused.channel;
    }
    EXPECT_TRUE(engine_->tabs.empty());
    EXPECT_TRUE(locks().empty());

    // A template of the common channel opens from a single channel (letters in any case); a
    // read-only user gets a read-only tab that may not export, and takes no lock.
    const std::string ivo = login("ivo", "r1");
    json common = open_template(42, ivo)["Ok"];
    ASSERT_EQ(common.value("type", ""), "template") << common.dump();
    EXPECT_TRUE(common["read_only"]);
    EXPECT_FALSE(common["can_export"]);
    EXPECT_FALSE(common["head"]["used_for_creation"]);
    EXPECT_TRUE(locks().empty());
}

TEST_F(TemplatesOnDatabase, TheSameTemplateTwiceOpensReadOnlyWithItsHolder) {
    const std::string anna = login("anna", "R1");
    // From the list of templates as from the command.
    json first = open(grid("template", anna), 41, anna)["Ok"];
    ASSERT_EQ(first.value("type", ""), "template") << first.dump();
    EXPECT_FALSE(first["read_only"]);
    EXPECT_TRUE(first["can_export"]);
    EXPECT_FALSE(first.contains("locked_by"));
    EXPECT_EQ(first["channel"], "R1");
    EXPECT_EQ(first["rules"], json::parse(R"([{"code": 70, "text": "Niente doppioni"}])"));
    EXPECT_EQ(first["state"], json::parse(R"({"id": 41, "name": "Settimana", "day": 1, "counts": [2, 0, 0, 0, 0, 0, 0],
                                              "next_begin": 95400000, "clipboard": 0})"));
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_template/41/REGIA"}));

    json second = open_template(41, anna)["Ok"];
    EXPECT_TRUE(second["read_only"]);
    EXPECT_EQ(second["locked_by"], "REGIA (anna)");
    EXPECT_EQ(edit(second["sheet"], R"({"op": "delete", "keys": [1]})", anna), invalid("template in sola lettura"));
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "save_template_head", "sheet": {}, "head": {{"name": "X"}}}})",
                              second["sheet"].get<std::uint64_t>()),
                  anna),
              invalid("template in sola lettura"));

    // Closing the read-only tab gives nothing back; closing the first does.
    EXPECT_EQ(close(second["sheet"], anna), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(locks().size(), 1u);
    EXPECT_EQ(close(first["sheet"], anna), R"({"Ok":{"type":"done"}})");
    EXPECT_TRUE(locks().empty());
    EXPECT_EQ(edit(first["sheet"], R"({"op": "refresh"})", anna), invalid("template non aperto (chiuso o scaduto)"));
}

TEST_F(TemplatesOnDatabase, AFailedLookupAfterTheLockLeavesNoLock) {
    // The engine's catalog knows the rules table; its description column goes away under it.
    schema_->run("ALTER TABLE zn_rules DROP COLUMN Description");
    const std::string anna = login("anna", "R1");
    json refused = open_template(41, anna);
    ASSERT_TRUE(refused.contains("Err")) << refused.dump();
    EXPECT_EQ(refused["Err"]["type"], "invalid");
    EXPECT_TRUE(locks().empty());
    EXPECT_TRUE(engine_->tabs.empty());
}

TEST_F(TemplatesOnDatabase, EditsRefuseWithTheirTextsAndStoreNothing) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t sheet = open_template(41, anna)["Ok"]["sheet"];
    struct Case {
        std::string op;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {R"({"op": "day", "day": 0})", "giorno non valido"},
        {R"({"op": "day", "day": 8})", "giorno non valido"},
        {R"({"op": "add", "ids": []})", "scegli i Clock da aggiungere"},
        {R"({"op": "add", "ids": [5]})", "Clock 5 non trovato"},  // no clock list is open
        {R"({"op": "replace", "key": 1, "id": 6})", "Clock 6 non trovato"},
        {R"({"op": "begin", "key": 1, "text": "sei"})", "Ora: il formato è HH:MM:SS, al più 48:00:00"},
        {R"({"op": "begin", "key": 1, "text": "48:00:01"})", "Ora: il formato è HH:MM:SS, al più 48:00:00"},
        {R"({"op": "begin", "key": 9, "text": "10:00:00"})", "riga non trovata"},
        {R"({"op": "copy", "keys": [9]})", "nessuna riga da copiare"},
        {R"({"op": "paste"})", "niente da incollare"},
        {R"({"op": "substitute", "keys": []})", "scegli le righe da sostituire"},
    };
    for (const Case& refused : cases) EXPECT_EQ(edit(sheet, refused.op, anna), invalid(refused.reason)) << refused.op;
    EXPECT_EQ(week(41), (std::vector<std::string>{"1@21600000:5", "1@91800000:6"}));

    // A clock list of the session that does not show the clock is no better than none.
    grid("clock_list", anna);
    EXPECT_EQ(edit(sheet, R"({"op": "add", "ids": [8, 5]})", anna), invalid("Clock 8 non trovato"));
    // Nor is another session's clock list.
    const std::string other = login("anna", "R2");
    grid("clock_list", other);
    EXPECT_EQ(edit(sheet, R"({"op": "add", "ids": [8]})", anna), invalid("Clock 8 non trovato"));

    // A new template takes no row edit before its head is saved; the day and a copy it takes.
    json fresh = open_template(std::nullopt, anna)["Ok"];
    EXPECT_EQ(fresh["state"], json::parse(R"({"id": null, "name": "", "day": 1, "counts": [0, 0, 0, 0, 0, 0, 0],
                                              "next_begin": 0, "clipboard": 0})"));
    EXPECT_TRUE(fresh["head"]["used_for_creation"]);
    EXPECT_FALSE(fresh.contains("creation"));
    EXPECT_EQ(edit(fresh["sheet"], R"({"op": "add", "ids": [5]})", anna), invalid("salva prima la testata del template"));
    EXPECT_EQ(parsed(edit(fresh["sheet"], R"({"op": "day", "day": 7})", anna))["Ok"]["day"], 7);
}

TEST_F(TemplatesOnDatabase, AddedClocksKeepTheOrderOfTheTemplatesClockListFirst) {
    const std::string anna = login("anna", "R1");
    // The plain list shows the clocks by name (Alba, Giorno, Sera); the template's own list,
    // opened later, shows them by descending id (Sera, Giorno, Alba) and decides.
    grid("clock_list", anna);
    json listed = parsed(run(R"({"cmd": "open_grid", "table": "clock_list", "suffix": "_template"})", anna))["Ok"];
    ASSERT_TRUE(listed.contains("grid")) << listed.dump();
    ASSERT_TRUE(parsed(run(fmt::format(R"({{"cmd": "query", "grid": {}, "query": {{"sort": [{{"column": "ID", "descending": true}}]}}}})",
                                       listed["grid"].get<std::uint64_t>()),
                           anna))
                    .contains("Ok"));

    const std::uint64_t sheet = open_template(41, anna)["Ok"]["sheet"];
    const std::uint64_t shown = template_grid(sheet, anna);
    ASSERT_TRUE(parsed(edit(sheet, R"({"op": "day", "day": 2})", anna)).contains("Ok"));
    const std::string reply = edit(sheet, R"({"op": "add", "ids": [5, 7, 6]})", anna);
    json added = parsed(reply)["Ok"];
    ASSERT_TRUE(added.is_object()) << reply;
    ASSERT_EQ(added.value("type", ""), "template_state") << reply;
    EXPECT_EQ(added["keys"], json({3, 4, 5}));
    EXPECT_EQ(added["counts"], json({2, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(added["next_begin"], 4 * 3600000);
    EXPECT_EQ(week(41), (std::vector<std::string>{"1@21600000:5", "1@91800000:6", "2@0:7", "2@7200000:6", "2@10800000:5"}));
    // The grid shows the day's rows with the ids they were stored under.
    EXPECT_EQ(column(shown, "NAME"), (std::vector<std::string>{"Sera", "Giorno", "Alba"}));
    EXPECT_EQ(column(shown, "BEGINHOUR"), (std::vector<std::string>{"00:00:00", "02:00:00", "03:00:00"}));
    for (const std::string& id : column(shown, "ID")) EXPECT_NE(id, "0");

    // Another clock in a row keeps its hour; the note and length come with the clock.
    json replaced = parsed(edit(sheet, R"({"op": "replace", "key": 4, "id": 5})", anna))["Ok"];
    EXPECT_EQ(replaced["keys"], json({4}));
    EXPECT_EQ(column(shown, "CLOCK_NOTE"), (std::vector<std::string>{"", "presto", "presto"}));
    EXPECT_EQ(week(41)[3], "2@7200000:5");
}

TEST_F(TemplatesOnDatabase, ABeginHourIsTypedAndARefusedWeekPutsTheGridBack) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t sheet = open_template(41, anna)["Ok"]["sheet"];
    const std::uint64_t shown = template_grid(sheet, anna);
    EXPECT_EQ(column(shown, "BEGINHOUR"), (std::vector<std::string>{"06:00:00", "25:30:00"}));

    // Only the digits count, from the right: "12:30" is twelve minutes and thirty seconds.
    json moved = parsed(edit(sheet, R"({"op": "begin", "key": 2, "text": "12:30"})", anna))["Ok"];
    EXPECT_EQ(moved["keys"], json({2}));
    EXPECT_EQ(column(shown, "BEGINHOUR"), (std::vector<std::string>{"00:12:30", "06:00:00"}));
    EXPECT_EQ(column(shown, "NAME"), (std::vector<std::string>{"Giorno", "Alba"}));
    EXPECT_EQ(week(41), (std::vector<std::string>{"1@750000:6", "1@21600000:5"}));

    // The template goes away under the tab: the week is refused and the rows stay as they were.
    schema_->run("DELETE FROM zn_template WHERE ID=41");
    EXPECT_EQ(edit(sheet, R"({"op": "delete", "keys": [1, 2]})", anna), invalid("elemento non trovato (forse cancellato)"));
    EXPECT_EQ(column(shown, "NAME"), (std::vector<std::string>{"Giorno", "Alba"}));
    EXPECT_EQ(week(41).size(), 2u);
    EXPECT_EQ(parsed(edit(sheet, R"({"op": "copy", "keys": [1, 2]})", anna))["Ok"]["clipboard"], 2);
}

TEST_F(TemplatesOnDatabase, RowsCopiedToAnotherDayAreStoredAndTheCopiesEndWithTheSession) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t sheet = open_template(41, anna)["Ok"]["sheet"];
    ASSERT_TRUE(parsed(edit(sheet, R"({"op": "copy", "keys": [1, 2]})", anna)).contains("Ok"));
    ASSERT_TRUE(parsed(edit(sheet, R"({"op": "day", "day": 3})", anna)).contains("Ok"));
    json pasted = parsed(edit(sheet, R"({"op": "paste"})", anna))["Ok"];
    EXPECT_EQ(pasted["keys"], json({3, 4}));
    EXPECT_EQ(pasted["clipboard"], 2);
    EXPECT_EQ(week(41), (std::vector<std::string>{"1@21600000:5", "1@91800000:6", "3@21600000:5", "3@91800000:6"}));

    // Cut takes the row out of the week; substitute puts the clipboard in place of a row.
    ASSERT_TRUE(parsed(edit(sheet, R"({"op": "cut", "keys": [3]})", anna)).contains("Ok"));
    EXPECT_EQ(week(41), (std::vector<std::string>{"1@21600000:5", "1@91800000:6", "3@91800000:6"}));
    json substituted = parsed(edit(sheet, R"({"op": "substitute", "keys": [4]})", anna))["Ok"];
    EXPECT_EQ(substituted["keys"], json({5}));
    EXPECT_EQ(week(41), (std::vector<std::string>{"1@21600000:5", "1@91800000:6", "3@21600000:5"}));
    // Rows added by the desktop program come in with a refresh.
    schema_->run("INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour) "
                 "VALUES (900, 'R1', 41, 7, 3, 0)");
    EXPECT_EQ(parsed(edit(sheet, R"({"op": "refresh"})", anna))["Ok"]["counts"], json({2, 0, 2, 0, 0, 0, 0}));

    engine_->now += engine::kSessionIdleLimit;
    (void)engine::tick(*engine_);
    EXPECT_EQ(engine_->clipboards.of<engine::OpenTemplate>().size(), 0u);
    EXPECT_TRUE(locks().empty());
}

// The model keeps two clocks at one hour of a day, but the daily playlist makes one clock of
// them and the hour one was meant for stays empty: the edit that puts them there says so,
// once, whether it moved a row or pasted rows at their hours.
TEST_F(TemplatesOnDatabase, AnEditThatPutsTwoClocksAtOneHourSaysSo) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t sheet = open_template(41, anna)["Ok"]["sheet"];
    const std::string alba_giorno = "Lunedì: 2 Clock cominciano alle 06:00:00 (Alba, Giorno): nella playlist del giorno "
                                    "fanno un Clock solo; dai a ciascuno la sua ora";
    json moved = parsed(edit(sheet, R"({"op": "begin", "key": 2, "text": "06:00:00"})", anna))["Ok"];
    EXPECT_EQ(moved["notes"], json({alba_giorno})) << moved.dump();
    EXPECT_EQ(week(41), (std::vector<std::string>{"1@21600000:5", "1@21600000:6"}));
    // An edit that leaves them so tells no more.
    json again = parsed(edit(sheet, R"({"op": "day", "day": 2})", anna))["Ok"];
    EXPECT_FALSE(again.contains("notes")) << again.dump();
    ASSERT_TRUE(parsed(edit(sheet, R"({"op": "day", "day": 1})", anna)).contains("Ok"));
    ASSERT_TRUE(parsed(edit(sheet, R"({"op": "copy", "keys": [1]})", anna)).contains("Ok"));
    json apart = parsed(edit(sheet, R"({"op": "begin", "key": 1, "text": "07:00:00"})", anna))["Ok"];
    EXPECT_FALSE(apart.contains("notes")) << apart.dump();

    // Alba pasted at its hour beside Giorno; then pasted again beside both.
    json pasted = parsed(edit(sheet, R"({"op": "paste"})", anna))["Ok"];
    EXPECT_EQ(pasted["notes"], json({"Lunedì: 2 Clock cominciano alle 06:00:00 (Giorno, Alba): nella playlist del "
                                     "giorno fanno un Clock solo; dai a ciascuno la sua ora"}))
        << pasted.dump();
    json third = parsed(edit(sheet, R"({"op": "paste"})", anna))["Ok"];
    EXPECT_EQ(third["notes"], json({"Lunedì: 3 Clock cominciano alle 06:00:00 (Giorno, Alba, Alba): nella playlist del "
                                    "giorno fanno un Clock solo; dai a ciascuno la sua ora"}))
        << third.dump();
    // Taking one of them away leaves a group the week had already: nothing new to tell.
    json removed = parsed(edit(sheet, R"({"op": "delete", "keys": [4]})", anna))["Ok"];
    EXPECT_FALSE(removed.contains("notes")) << removed.dump();
    EXPECT_EQ(week(41), (std::vector<std::string>{"1@21600000:6", "1@21600000:5", "1@25200000:5"}));
}

TEST_F(TemplatesOnDatabase, TheHeadOfANewTemplateGivesItsIdAndLock) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t sheet = open_template(std::nullopt, anna)["Ok"]["sheet"];
    const auto save_head = [&](std::string_view head) {
        return run(fmt::format(R"({{"cmd": "save_template_head", "sheet": {}, "head": {}}})", sheet, head), anna);
    };
    EXPECT_EQ(save_head(R"({"name": "  "})"), invalid("Nome: campo obbligatorio"));
    EXPECT_EQ(save_head(R"({"name": "Settimana"})"), invalid("Nome già inserito"));
    EXPECT_TRUE(locks().empty());

    json saved = parsed(save_head(R"({"name": " Estate ", "note": " calda ", "rules": [999, 70], "used_for_creation": false})"))["Ok"];
    ASSERT_EQ(saved.value("type", ""), "template_state") << saved.dump();
    const std::int64_t id = saved["id"];
    EXPECT_GT(id, 43);
    EXPECT_EQ(saved["name"], "Estate");
    EXPECT_EQ(locks(), (std::vector<std::string>{fmt::format("zn_template/{}/REGIA", id)}));
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(std::get<engine::TableChanged>(events_.at(0).event).table.name(), "template");

    // Now it takes rows, and reopened it shows what was saved.
    grid("clock_list", anna);
    ASSERT_TRUE(parsed(edit(sheet, R"({"op": "add", "ids": [5]})", anna)).contains("Ok"));
    EXPECT_EQ(week(id), (std::vector<std::string>{"1@0:5"}));
    EXPECT_EQ(close(sheet, anna), R"({"Ok":{"type":"done"}})");
    json reopened = open_template(id, anna)["Ok"];
    EXPECT_EQ(reopened["head"], json::parse(R"({"name": "Estate", "note": " calda ", "rules": [70], "used_for_creation": false})"));
    EXPECT_TRUE(reopened.contains("creation"));
}

}  // namespace
