// The composition editor on the MySQL catalog of the harness's MariaDB: the open's refusals
// and the record lock, the grid of a tab, the edits' refusals with their texts, inserts of
// only the rows a session sees in its own grids, the save with its refusals, its file, log
// lines, lock and notice, the validity kept in minutes from typing to storage and back, a
// name that cannot name a file refused before anything is stored, a rename leaving the new
// file alone and one whose new file cannot be written keeping the old one, a save without rows only
// removing, the export of a stored composition, a lock request that fails after the first
// save counting as no lock, and the tabs of sessions gone closed with their locks.

#include "engine/compositions/commands.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/tabs.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace composition_tabs_server_test {

using namespace nuv;
using nlohmann::json;
namespace fs = std::filesystem;
using nuv::testing::invalid;
using nuv::testing::parsed;

// R1 and R3 are radio channels; R2 plays R1's compositions; R1 lists the common channel's too. Composition 1 of R1 holds song 7
// (validity 3 minutes), a song that is gone and a WAIT of 10 s; composition 2 is of the common
// channel, 3 of R3. Ivo may only read the compositions; Pia may not see them.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, RefChannel_Compositions, UseCommonChannel) VALUES
  (1, 'R1', 'Radio 1', 0, 0, NULL, 1), (2, 'R2', 'Radio 2', 0, 0, 'R1', 0), (3, 'R3', 'Radio 3', 0, 0, NULL, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M'), ('pia', 'p', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES
  ('ivo', NULL, 'MENU-DB-COMPOSITIONS', 2), ('pia', NULL, 'MENU-DB-COMPOSITIONS', 1);
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Duration) VALUES
  (7, 'R1', 'S7', 'Sette', 'Cantante', 180000), (8, 'R1', 'S8', 'Otto', 'Altro', 200000);
INSERT INTO zn_compositions (ID, Channel, Description, Category, GroupName) VALUES
  (1, 'R1', 'Mattino', 'Jingle', 'Gruppo A'), (2, '', 'Comune', NULL, NULL), (3, 'R3', 'Altrove', NULL, NULL);
INSERT INTO zn_compositions_detail (IDComposition, Position, Table_Element, ID_Element, Duration, Mode, Command,
    ValidityTime, Chain, ValidityDayOfWeek, ValidityGroup, GainDB, Agc) VALUES
  (1, 1, 'zn_songs', 7, 180000, 'F', '', 3, 0, 255, 0, -3, 1),
  (1, 2, 'zn_songs', 404, 0, 'F', 'FILE', 0, 0, 255, 0, 0, 0),
  (1, 3, '', 0, 10000, 'F', 'WAIT', 0, 0, 255, 0, 0, 0);
)";

class CompositionsOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override { start("engine_compositions", kData); }

    // Opens the composition (none: a new one) from a grid of the compositions.
    json open_composition(std::optional<std::int64_t> id, const std::string& session) {
        const std::uint64_t list = grid("compositions", session);
        if (id) return open(list, *id, session);
        return parsed(run(fmt::format(R"({{"cmd": "open_element", "grid": {}}})", list), session));
    }
    std::string edit(std::uint64_t sheet, std::string_view op, const std::string& session) {
        return run(fmt::format(R"({{"cmd": "composition_edit", "sheet": {}, "edit": {}}})", sheet, op), session);
    }
    json save_as(std::uint64_t sheet, std::string_view description, const std::string& session) {
        return parsed(run(fmt::format(R"({{"cmd": "save_composition", "sheet": {}, "description": {}, "groupname": " G ", )"
                                      R"("category": "C"}})",
                                      sheet, json(description).dump()),
                          session));
    }
    // The tab's grid, opened on its rows.
    std::uint64_t tab_grid(std::uint64_t sheet, const std::string& session) {
        json opened = parsed(run(fmt::format(R"({{"cmd": "open_grid", "table": "COMPOSITIONS", "parent": {}}})", sheet), session));
        EXPECT_TRUE(opened.contains("Ok")) << opened.dump();
        return opened["Ok"].value("grid", std::uint64_t{0});
    }
    // A column of an open grid as texts, in the grid's order ("null" for a Null cell).
    std::vector<std::string> column_of(std::uint64_t grid, std::string_view name) {
        std::vector<std::string> cells;
        const engine::OpenGrid& open = engine_->open_grids.at(grid);
        const std::size_t column = *open.data->column_index(name);
        for (const std::uint32_t row : open.order) {
            const domain::Value& cell = open.data->rows[row].cells[column];
            cells.push_back(cell.is_null() ? "null" : cell.to_text());
        }
        return cells;
    }
    std::string stored(std::string_view query) {
        std::string found;
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn);
        auto rows = (*conn)->query(fmt::format(fmt::runtime(std::string(query)), schema_->name()));
        EXPECT_TRUE(rows);
        for (db::Row row : *rows) {
            if (!found.empty()) found += ";";
            for (std::size_t i = 0; i < row.size(); ++i)
                found += (i ? "," : "") + db::column_text(row, db::ColumnRef(i)).value_or("NULL");
        }
        return found;
    }
    fs::path composition_file(std::string_view description) {
        return shared() / "Data" / "R1" / "Compositions" / (std::string(description) + ".xml");
    }
};

TEST_F(CompositionsOnDatabase, OpenRefusesWithItsTexts) {
    struct Case {
        std::string user;
        std::string channel;
        std::optional<std::int64_t> id;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"pia", "R1", 1, "composizioni non permesse"},
        {"ivo", "R1", std::nullopt, "composizioni: sola lettura"},
        {"anna", "ALL", 1, "scegli un canale: le composizioni sono di un canale"},
        {"anna", "CMN", 2, "scegli un canale: le composizioni sono di un canale"},
        {"anna", "R1", 3, "la composizione è di un altro canale"},
        {"anna", "R2", 3, "la composizione è di un altro canale"},
        {"anna", "R1", 99, "elemento non trovato (forse cancellato)"},
    };
    for (const Case& refused : cases) {
        const engine::SessionContext context{refused.channel, std::nullopt, refused.user};
        auto opened = engine::open_composition(*engine_, context, refused.id);
        ASSERT_FALSE(opened) << refused.reason;
        const auto* reason = std::get_if<protocol::CommandError::Invalid>(&opened.error().form);
        ASSERT_NE(reason, nullptr) << refused.reason;
        EXPECT_EQ(reason->reason, refused.reason);
    }
    EXPECT_TRUE(engine_->tabs.empty());
    EXPECT_TRUE(locks().empty());

    // R2 edits R1's compositions, and takes the lock; a second tab of it is read-only, shows
    // the holder, and gives nothing back as it closes.
    const std::string r2 = login("anna", "R2");
    json first = open_composition(1, r2)["Ok"];
    ASSERT_EQ(first.value("type", ""), "composition") << first.dump();
    EXPECT_FALSE(first["read_only"]);
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_compositions/1/REGIA"}));
    json second = open_composition(1, r2)["Ok"];
    EXPECT_TRUE(second["read_only"]);
    EXPECT_EQ(second["locked_by"], "REGIA (anna)");
    EXPECT_EQ(close(second["sheet"], r2), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(locks().size(), 1u);
    EXPECT_EQ(close(first["sheet"], r2), R"({"Ok":{"type":"done"}})");
    EXPECT_TRUE(locks().empty());

    // A user who may only read opens read-only and takes no lock.
    const std::string ivo = login("ivo", "R1");
    json read_only = open_composition(1, ivo)["Ok"];
    EXPECT_TRUE(read_only["read_only"]);
    EXPECT_FALSE(read_only.contains("locked_by"));
    EXPECT_TRUE(locks().empty());
}

TEST_F(CompositionsOnDatabase, OpensWithItsListsAndItsGrid) {
    const std::string anna = login("anna", "R1");
    json opened = open_composition(1, anna)["Ok"];
    ASSERT_EQ(opened.value("type", ""), "composition") << opened.dump();
    EXPECT_EQ(opened["id"], 1);
    EXPECT_EQ(opened["description"], "Mattino");
    EXPECT_EQ(opened["groupname"], "Gruppo A");
    EXPECT_EQ(opened["category"], "Jingle");
    EXPECT_EQ(opened["groups"], json({"Gruppo A"}));
    EXPECT_EQ(opened["categories"], json({"Jingle"}));
    EXPECT_EQ(opened["commands"].size(), 4u);
    EXPECT_EQ(opened["commands"][2]["code"], "WAIT END BACKGROUND");
    EXPECT_EQ(opened["modes"][2], json({{"code", "WB"}, {"text", "Whole Background"}}));
    EXPECT_EQ(opened["state"], json({{"id", 1}, {"count", 3}, {"duration", 190000}, {"modified", false}}));

    const std::uint64_t rows = tab_grid(opened["sheet"], anna);
    EXPECT_EQ(column_of(rows, "Title"), (std::vector<std::string>{"Sette", "", "Wait"}));
    EXPECT_EQ(column_of(rows, "Artist"), (std::vector<std::string>{"Cantante", "null", "null"}));
    EXPECT_EQ(column_of(rows, "Command"), (std::vector<std::string>{"File", "File", "WAIT"}));
    // The stored 3 minutes show as 3.
    EXPECT_EQ(column_of(rows, "ValidityTime"), (std::vector<std::string>{"3", "0", "0"}));
    EXPECT_EQ(column_of(rows, "GainDB"), (std::vector<std::string>{"-3", "0", "null"}));
    EXPECT_EQ(column_of(rows, "agc"), (std::vector<std::string>{"1", "0", "null"}));
    EXPECT_EQ(column_of(rows, "idstr"), (std::vector<std::string>{"1", "2", "3"}));
    const grid::Column& table = *std::find_if(engine_->open_grids.at(rows).data->schema.columns.begin(),
                                              engine_->open_grids.at(rows).data->schema.columns.end(),
                                              [](const grid::Column& column) { return column.name == "Table_element"; });
    ASSERT_EQ(table.items.size(), 1u);
    EXPECT_EQ(table.items[0].description, "Song");

    // An edit rebuilds the bound grid; closing the tab closes it.
    EXPECT_EQ(parsed(edit(opened["sheet"], R"({"op": "command", "command": " end ", "at": 0})", anna))["Ok"]["keys"],
              json({4}));
    EXPECT_EQ(column_of(rows, "Title").front(), "End background");
    EXPECT_EQ(close(opened["sheet"], anna), R"({"Ok":{"type":"done"}})");
    EXPECT_FALSE(engine_->open_grids.contains(rows));
}

TEST_F(CompositionsOnDatabase, EditsRefuseWithTheirTexts) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t sheet = open_composition(1, anna)["Ok"]["sheet"];
    // Rows 1 (song 7), 2 (a song that is gone) and 3 (WAIT).
    struct Case {
        std::string op;
        std::string reason;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {R"({"op": "cell", "key": 3, "column": "LENGTH", "text": "48:00:00"})", ""},
        {R"({"op": "cell", "key": 3, "column": "Length", "text": "48:00:00,001"})", "Lunghezza non valida (al più 48 ore)"},
        {R"({"op": "cell", "key": 3, "column": "length", "text": "-1"})", "Lunghezza non valida (al più 48 ore)"},
        {R"({"op": "cell", "key": 3, "column": "length", "text": "dieci"})", "Lunghezza non valida (al più 48 ore)"},
        {R"({"op": "cell", "key": 1, "column": "length", "text": "10"})", "la lunghezza si cambia solo nei WAIT"},
        {R"({"op": "mode", "key": 1, "mode": "b"})", "modo sconosciuto: b"},
        {R"({"op": "mode", "key": 3, "mode": "B"})", "il modo di questo comando non cambia"},
        {R"({"op": "cell", "key": 1, "column": "ValidityTime", "text": "-5"})", "Validità: minuti da 0 in su"},
        {R"({"op": "cell", "key": 1, "column": "ValidityTime", "text": "5x"})", "ValidityTime: un numero intero"},
        {R"({"op": "cell", "key": 1, "column": "validitytime", "text": "+"})", "validitytime: un numero intero"},
        {R"({"op": "cell", "key": 1, "column": "ValidityTime", "text": "153722867280913"})", "Validità: minuti da 0 in su"},
        {R"({"op": "cell", "key": 1, "column": "GainDB", "text": "99999999999999999999"})", "GainDB: un numero intero"},
        {R"({"op": "cell", "key": 1, "column": "Title", "text": "x"})", "la colonna Title non si modifica"},
        {R"({"op": "cell", "key": 3, "column": "GainDB", "text": "2"})", "i comandi non hanno il gain"},
        {R"({"op": "cell", "key": 99, "column": "GainDB", "text": "2"})", "riga non trovata"},
        {R"({"op": "command", "command": "PAUSA", "at": 0})", "comando sconosciuto: PAUSA"},
        {R"({"op": "cell", "key": 1, "column": "GainDB", "text": " +4 "})", ""},
        {R"({"op": "cell", "key": 1, "column": "ValidityTime", "text": ""})", ""},
    };
    for (const Case& tried : cases) {
        json answer = parsed(edit(sheet, tried.op, anna));
        if (tried.reason.empty())
            EXPECT_TRUE(answer.contains("Ok")) << tried.op << answer.dump();
        else
            EXPECT_EQ(answer, parsed(invalid(tried.reason))) << tried.op;
    }
    // The WAIT now lasts 48 hours.
    EXPECT_EQ(parsed(edit(sheet, R"({"op": "move", "keys": [3], "at": 0})", anna))["Ok"]["duration"],
              180000 + 172800000);

    // Another session's tab is not open to this one; a read-only tab only reloads.
    const std::string other = login("anna", "R1");
    EXPECT_EQ(edit(sheet, R"({"op": "refresh"})", other), invalid("composizione non aperta (chiusa o scaduta)"));
    const std::string ivo = login("ivo", "R1");
    const std::uint64_t read_only = open_composition(1, ivo)["Ok"]["sheet"];
    EXPECT_EQ(edit(read_only, R"({"op": "delete", "keys": [1]})", ivo), invalid("composizione in sola lettura"));
    EXPECT_EQ(parsed(edit(read_only, R"({"op": "refresh"})", ivo))["Ok"]["count"], 3);
    EXPECT_EQ(parsed(run(fmt::format(R"({{"cmd": "save_composition", "sheet": {}, "description": "X"}})", read_only), ivo)),
              parsed(invalid("composizione in sola lettura")));
}

TEST_F(CompositionsOnDatabase, InsertsOnlyRowsTheSessionSeesInItsGrids) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t sheet = open_composition(std::nullopt, anna)["Ok"]["sheet"];
    const std::string insert = R"({"op": "insert", "table": "songs", "ids": [7, 7], "at": 0})";
    // No grid of songs at all, then only another session's.
    EXPECT_EQ(edit(sheet, insert, anna), invalid("riga non trovata"));
    const std::string other = login("anna", "R1");
    grid("songs", other);
    EXPECT_EQ(edit(sheet, insert, anna), invalid("riga non trovata"));
    grid("songs", anna);
    EXPECT_EQ(edit(sheet, R"({"op": "insert", "table": "songs", "ids": [7, 404], "at": 0})", anna),
              invalid("riga non trovata"));
    EXPECT_EQ(edit(sheet, R"({"op": "insert", "table": "programs", "ids": [7], "at": 0})", anna),
              invalid("programs: non si aggiunge qui"));
    // An id picked twice gives two rows.
    json inserted = parsed(edit(sheet, insert, anna))["Ok"];
    EXPECT_EQ(inserted["keys"], json({1, 2}));
    EXPECT_EQ(inserted["duration"], 360000);
    EXPECT_TRUE(inserted["modified"]);
}

TEST_F(CompositionsOnDatabase, SavesANewCompositionWithItsFileLockAndValidityInMinutes) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t sheet = open_composition(std::nullopt, anna)["Ok"]["sheet"];
    grid("songs", anna);
    ASSERT_TRUE(parsed(edit(sheet, R"({"op": "insert", "table": "songs", "ids": [7], "at": 0})", anna)).contains("Ok"));
    ASSERT_TRUE(parsed(edit(sheet, R"({"op": "command", "command": "wait", "at": 1})", anna)).contains("Ok"));
    ASSERT_TRUE(parsed(edit(sheet, R"({"op": "cell", "key": 1, "column": "ValidityTime", "text": "3"})", anna)).contains("Ok"));

    struct Refusal {
        std::string description;
        std::string reason;
    };
    const std::string kForbidden = R"(Descrizione: non può contenere \" < > | : * ? \\ /)";
    const std::vector<Refusal> refusals = {
        {"  ", "Descrizione: campo obbligatorio"},
        {"a/b", kForbidden},
        {"a\\b", kForbidden},
        {"a\tb", kForbidden},
        {"a\x01" "b", kForbidden},
        {"a\xC2\x85" "b", kForbidden},
        {"..", R"(Descrizione: \"..\" non può essere il nome di un file, scegline un altro)"},
        {"Con.sera", R"(Descrizione: \"Con.sera\" non può essere il nome di un file, scegline un altro)"},
        // 126 accented letters are 252 bytes: with ".xml" one byte past the longest file name.
        {[] { std::string name; for (int i = 0; i < 126; ++i) name += "\xC3\xA8"; return name; }(),
         "Descrizione: troppo lunga per essere il nome di un file"},
    };
    for (const Refusal& refused : refusals)
        EXPECT_EQ(save_as(sheet, refused.description, anna), parsed(invalid(refused.reason))) << refused.reason;
    EXPECT_TRUE(locks().empty());
    EXPECT_EQ(stored("SELECT COUNT(*) FROM {}.zn_compositions"), "3");

    json saved = save_as(sheet, " Sera ", anna)["Ok"];
    ASSERT_TRUE(saved.contains("id")) << saved.dump();
    const std::int64_t id = saved["id"];
    EXPECT_EQ(saved["count"], 2);
    EXPECT_FALSE(saved["modified"]);
    // R1 plays it (R2 through R1): the notices are written, and without --vb the updater is not started.
    EXPECT_EQ(saved["notes"], json({"Comando scritto per i playout, ma Faltrim.exe non parte senza --vb"}));
    EXPECT_EQ(locks(), (std::vector<std::string>{fmt::format("zn_compositions/{}/REGIA", id)}));
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(std::get<engine::TableChanged>(events_.back().event).table.name(), "compositions");
    EXPECT_EQ(stored(fmt::format("SELECT Channel, Description, GroupName, Category FROM {{}}.zn_compositions WHERE ID={}", id)),
              "R1,Sera,G,C");
    EXPECT_EQ(stored(fmt::format("SELECT Command, ValidityTime FROM {{}}.zn_compositions_detail WHERE IDComposition={} "
                                 "ORDER BY Position", id)),
              "File,3;WAIT,0");
    const fs::path file = composition_file("Sera");
    EXPECT_NE(text_of(file).find("<ValidityTime>3</ValidityTime>"), std::string::npos) << text_of(file);
    const std::string log = todays_log();
    EXPECT_NE(log.find("Start export composition " + file.string()), std::string::npos) << log;
    EXPECT_NE(log.find("End export composition " + file.string() + " (1)"), std::string::npos) << log;

    // Closed, the lock goes; reopened, the 3 minutes show as 3.
    EXPECT_EQ(close(sheet, anna), R"({"Ok":{"type":"done"}})");
    EXPECT_TRUE(locks().empty());
    json reopened = open_composition(id, anna)["Ok"];
    EXPECT_EQ(column_of(tab_grid(reopened["sheet"], anna), "ValidityTime"), (std::vector<std::string>{"3", "0"}));
}

TEST_F(CompositionsOnDatabase, ARenameRemovesTheOldFileOnlyOnceTheNewOneIsWrittenAndNeverTakesANameNoFileHas) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t sheet = open_composition(1, anna)["Ok"]["sheet"];
    ASSERT_TRUE(save_as(sheet, "Mattino", anna).contains("Ok"));
    ASSERT_TRUE(fs::exists(composition_file("Mattino")));

    const auto files = [&] {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(composition_file("Mattino").parent_path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // A name that cannot be a file name is refused before anything is stored or written.
    const std::string before = stored("SELECT ID, Channel, Description FROM {}.zn_compositions ORDER BY ID");
    EXPECT_EQ(save_as(sheet, "..", anna),
              parsed(invalid(R"(Descrizione: \"..\" non può essere il nome di un file, scegline un altro)")));
    EXPECT_EQ(stored("SELECT ID, Channel, Description FROM {}.zn_compositions ORDER BY ID"), before);
    EXPECT_EQ(files(), std::vector<std::string>{"Mattino.xml"});

    // Renamed: the new file written, the old one removed.
    ASSERT_TRUE(save_as(sheet, "Pomeriggio", anna).contains("Ok"));
    EXPECT_EQ(files(), std::vector<std::string>{"Pomeriggio.xml"});
    EXPECT_NE(todays_log().find("Remove file " + composition_file("Mattino").string()), std::string::npos);
    // Renamed in another letter case only: a file system that tells the cases apart keeps
    // the new file alone too.
    ASSERT_TRUE(save_as(sheet, "POMERIGGIO", anna).contains("Ok"));
    EXPECT_EQ(files(), std::vector<std::string>{"POMERIGGIO.xml"});
    ASSERT_TRUE(save_as(sheet, "Pomeriggio", anna).contains("Ok"));

    // A folder stands where the new file goes: the old file stays for the playout.
    fs::create_directories(composition_file("Sera"));
    json refused = save_as(sheet, "Sera", anna)["Ok"];
    ASSERT_EQ(refused["notes"].size(), 2u) << refused.dump();
    EXPECT_TRUE(refused["notes"][0].get<std::string>().starts_with("XML della composizione non scritto: ")) << refused.dump();
    EXPECT_TRUE(fs::exists(composition_file("Pomeriggio")));
    EXPECT_TRUE(fs::is_directory(composition_file("Sera")));
    EXPECT_NE(todays_log().find("End export composition " + composition_file("Sera").string() + " (-1)"),
              std::string::npos);

}

TEST_F(CompositionsOnDatabase, ACommonCompositionSavedFromAChannelStaysCommon) {
    const std::string anna = login("anna", "R1");
    json opened = open_composition(2, anna);
    ASSERT_TRUE(opened.contains("Ok")) << opened.dump();
    const std::uint64_t sheet = opened["Ok"]["sheet"];
    ASSERT_TRUE(parsed(edit(sheet, R"({"op": "command", "command": "WAIT", "at": 0})", anna)).contains("Ok"));
    json saved = save_as(sheet, "Comune", anna)["Ok"];
    ASSERT_EQ(saved["id"], 2) << saved.dump();
    EXPECT_EQ(stored("SELECT Channel, Description FROM {}.zn_compositions WHERE ID=2"), ",Comune");
    // Its file is the common one, and every channel that plays compositions has its notice.
    EXPECT_TRUE(fs::exists(shared() / "Data" / "Compositions" / "Comune.xml"));
    EXPECT_FALSE(fs::exists(composition_file("Comune")));
    EXPECT_EQ(stored("SELECT COUNT(*) FROM {}.table_commands"), "3");
}

TEST_F(CompositionsOnDatabase, AFailedLockAfterTheFirstSaveHoldsNothing) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t sheet = open_composition(std::nullopt, anna)["Ok"]["sheet"];
    ASSERT_TRUE(parsed(edit(sheet, R"({"op": "command", "command": "WAIT", "at": 0})", anna)).contains("Ok"));
    schema_->run("CREATE TRIGGER refuse_lock BEFORE INSERT ON table_record_lock FOR EACH ROW "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'blocco rifiutato'");
    json saved = save_as(sheet, "Nuova", anna)["Ok"];
    ASSERT_TRUE(saved.contains("id")) << saved.dump();
    const std::int64_t id = saved["id"];
    EXPECT_TRUE(locks().empty());
    schema_->run("DROP TRIGGER refuse_lock");

    // The tab stays editable; another tab of this server then takes the lock, which the
    // first tab's closing leaves alone.
    EXPECT_TRUE(parsed(edit(sheet, R"({"op": "delete", "keys": [1]})", anna)).contains("Ok"));
    json second = open_composition(id, anna)["Ok"];
    ASSERT_FALSE(second["read_only"]) << second.dump();
    const std::vector<std::string> held = {fmt::format("zn_compositions/{}/REGIA", id)};
    EXPECT_EQ(locks(), held);
    EXPECT_EQ(close(sheet, anna), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(locks(), held);
    EXPECT_EQ(close(second["sheet"], anna), R"({"Ok":{"type":"done"}})");
    EXPECT_TRUE(locks().empty());
}

TEST_F(CompositionsOnDatabase, ASaveWithoutRowsOnlyRemovesItsFile) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t sheet = open_composition(std::nullopt, anna)["Ok"]["sheet"];
    fs::create_directories(composition_file("Vuota").parent_path());
    std::ofstream(composition_file("Vuota")) << "vecchio";
    json saved = save_as(sheet, "Vuota", anna)["Ok"];
    EXPECT_EQ(saved["count"], 0) << saved.dump();
    EXPECT_FALSE(fs::exists(composition_file("Vuota")));
    const std::string log = todays_log();
    EXPECT_NE(log.find("Remove file " + composition_file("Vuota").string()), std::string::npos) << log;
    EXPECT_EQ(log.find("Start export composition"), std::string::npos) << log;
}

TEST_F(CompositionsOnDatabase, ExportsTheStoredComposition) {
    // A composition of the common channel lies under Data without a channel folder.
    EXPECT_EQ(engine::export_composition_xml(*engine_, 2), std::nullopt);
    const fs::path common = shared() / "Data" / "Compositions" / "Comune.xml";
    EXPECT_NE(text_of(common).find("<Type>COMP</Type>"), std::string::npos) << text_of(common);
    EXPECT_NE(todays_log().find("End export composition " + common.string() + " (1)"), std::string::npos);
    // One the catalog no longer has writes nothing, not even a log line.
    const std::string before = todays_log();
    EXPECT_EQ(engine::export_composition_xml(*engine_, 99), std::nullopt);
    EXPECT_EQ(todays_log(), before);
    // A stored description that is no file name is neither written nor logged.
    schema_->run("UPDATE zn_compositions SET Description = '../Fuori' WHERE ID = 1");
    EXPECT_EQ(engine::export_composition_xml(*engine_, 1),
              "XML della composizione non scritto: il nome non è un nome di file");
    EXPECT_FALSE(fs::exists(shared() / "Data" / "Fuori.xml"));
    EXPECT_EQ(todays_log(), before);
}

TEST_F(CompositionsOnDatabase, TheTabsOfSessionsGoneCloseWithTheirLocks) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t sheet = open_composition(1, anna)["Ok"]["sheet"];
    ASSERT_EQ(locks().size(), 1u);
    engine_->sessions.erase(anna);
    engine::close_tabs_of_vanished_sessions(*engine_);
    EXPECT_FALSE(engine_->tabs.contains(sheet));
    EXPECT_TRUE(locks().empty());
}

}  // namespace composition_tabs_server_test
