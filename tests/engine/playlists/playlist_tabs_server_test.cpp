// The manual playlist and Filler editor on the MySQL catalog of the harness's MariaDB: the
// open's refusals, the Filler found by its description, the reference channel and the record
// lock, the lists the editor offers, the grid's cells, the edits' refusals with their texts
// (a read-only tab, keys that name no row, the bound on the rows), the Filler's duplicates
// from the libraries and from copied rows,
// pastes of another channel's rows and past the end, intermissions on cinema channels, the
// refresh from the catalog, an open grid rebuilt with its own filter, and the tabs and copied
// rows of sessions gone.

#include "engine/core/engine.hpp"
#include "engine/core/tabs.hpp"
#include "engine/playlists/commands.hpp"
#include "engine/playlists/state.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace playlist_tabs_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;

// R1 and R3 are radio channels, R2 uses R1's playlists, C1 is a cinema channel. Playlist 1 of
// R1 holds song 7 (chained), a note and a song that is gone; R1's Filler (stored as "r1")
// holds songs 7 and 8; 3 is R3's, 4 the common channel's; 5 of C1 holds three clips, the
// second starting an intermission 10 minutes into the first, the third with the desktop
// program's IntermissionType 2; 6 of R1 holds two songs of R3 around one of R1. Ivo may only
// read playlists and the Filler; Pia may not see the playlists, but may edit the Filler.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, RefChannel_Playlist) VALUES
  (1, 'R1', 'Radio 1', 0, 0, NULL), (2, 'R2', 'Radio 2', 0, 0, 'R1'), (3, 'R3', 'Radio 3', 0, 0, NULL),
  (4, 'C1', 'Cinema 1', 3, 0, NULL);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M'), ('pia', 'p', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES
  ('ivo', NULL, 'MENU-SCHEDULE-MANUAL', 2), ('ivo', NULL, 'MENU-DB-FILLER', 2), ('pia', NULL, 'MENU-SCHEDULE-MANUAL', 1);
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Category, GroupName, Source, Filename, MarkIn, MarkOut,
    Duration, CropL) VALUES
  (7, 'R1', 'S7', 'Sette', 'Cantante', 'Pop', 'Gruppo A', 'CD', 'sette.mp3', 1000, 181000, 185000, 4),
  (8, 'R1', 'S8', 'Otto', 'Altro', 'Rock', NULL, NULL, 'otto.mp3', 0, 200000, 200000, 0),
  (9, 'R1', 'S9', 'Nove', 'Terzo', 'Rock', NULL, NULL, 'nove.mp3', 0, 100000, 100000, 0),
  (11, 'R3', 'S11', 'Undici', 'Lontano', NULL, NULL, NULL, 'undici.mp3', 0, 90000, 90000, 0),
  (12, 'R3', 'S12', 'Dodici', 'Lontano', NULL, NULL, NULL, 'dodici.mp3', 0, 90000, 90000, 0);
INSERT INTO zn_clips (ID, Channel, Code, Title, MarkIn, MarkOut, Duration) VALUES
  (30, 'C1', 'K30', 'Primo tempo', 0, 3600000, 3600000), (31, 'C1', 'K31', 'Intervallo', 0, 60000, 60000),
  (32, 'C1', 'K32', 'Secondo tempo', 0, 3000000, 3000000);
INSERT INTO zn_manual_playlist (ID, Channel, Description, CreationDate) VALUES
  (1, 'R1', 'Mattino', '2026-01-02 03:04:05'), (2, 'r1', '#FILL LIST#', NULL), (3, 'R3', 'Altrove', NULL),
  (4, '', 'Comune', NULL), (5, 'C1', 'Film', NULL), (6, 'R1', 'Misto', NULL);
INSERT INTO zn_manual_playlist_detail (ID_Parent, Position, Table_Element, ID_Element, Title, Note, Category,
    Duration, MarkIn, MarkOut, Chain, IntermissionType, IntermissionStartAt) VALUES
  (1, 1, 'zn_songs', 7, '', '', '', 0, 1000, 181000, 1, 0, 0),
  (1, 2, 'NOTE', 0, 'Buongiorno a tutti', 'nota', 'Parlato', 15000, 0, 15000, 0, 0, 0),
  (1, 3, 'zn_songs', 404, 'Perduta', '', '', 0, 0, 0, 0, 0, 0),
  (2, 1, 'zn_songs', 7, '', '', '', 0, 0, 0, 0, 0, 0),
  (2, 2, 'zn_songs', 8, '', '', '', 0, 0, 0, 0, 0, 0),
  (5, 1, 'zn_clips', 30, '', '', '', 0, 0, 0, 0, 0, 0),
  (5, 2, 'zn_clips', 31, '', '', '', 0, 0, 0, 0, 1, 600000),
  (5, 3, 'zn_clips', 32, '', '', '', 0, 0, 0, 0, 2, 5000),
  (6, 1, 'zn_songs', 11, '', '', '', 0, 0, 0, 0, 0, 0),
  (6, 2, 'zn_songs', 7, '', '', '', 0, 0, 0, 0, 0, 0),
  (6, 3, 'zn_songs', 12, '', '', '', 0, 0, 0, 0, 0, 0);
)";

class PlaylistsOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override { start("engine_playlists", kData); }

    json open_playlist(std::optional<std::int64_t> id, const std::string& session, bool filler = false) {
        json command = {{"cmd", "open_playlist"}, {"filler", filler}};
        if (id) command["id"] = *id;
        return parsed(run(command.dump(), session));
    }
    std::uint64_t sheet_of(const json& opened) {
        EXPECT_TRUE(opened.contains("Ok")) << opened.dump();
        return opened["Ok"].value("sheet", std::uint64_t{0});
    }
    std::string edit(std::uint64_t sheet, std::string_view op, const std::string& session) {
        return run(fmt::format(R"({{"cmd": "playlist_edit", "sheet": {}, "edit": {}}})", sheet, op), session);
    }
    json edited(std::uint64_t sheet, std::string_view op, const std::string& session) {
        json answer = parsed(edit(sheet, op, session));
        EXPECT_TRUE(answer.contains("Ok")) << op << answer.dump();
        return answer["Ok"];
    }
    // The tab's grid, opened on its rows.
    std::uint64_t tab_grid(std::uint64_t sheet, const std::string& session) {
        json opened =
            parsed(run(fmt::format(R"({{"cmd": "open_grid", "table": "MANUALPLAYLIST", "parent": {}}})", sheet), session));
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
    const grid::Column& column(std::uint64_t grid, std::string_view name) {
        const grid::GridData& data = *engine_->open_grids.at(grid).data;
        return data.schema.columns.at(*data.column_index(name));
    }
};

TEST_F(PlaylistsOnDatabase, OpenRefusesWithItsTextsAndTakesNoTab) {
    struct Case {
        std::string user;
        std::string channel;
        std::optional<std::int64_t> id;
        bool filler;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"pia", "R1", 1, false, "playlist manuali non permesse"},
        {"ivo", "R1", std::nullopt, false, "playlist manuali: sola lettura"},
        {"anna", "ALL", 1, false, "scegli un canale: le playlist sono di un canale"},
        {"anna", "CMN", 4, false, "scegli un canale: le playlist sono di un canale"},
        {"anna", "CMN", std::nullopt, true, "scegli un canale: le playlist sono di un canale"},
        {"anna", "R1", 3, false, "la playlist è di un altro canale"},
        {"anna", "R2", 3, false, "la playlist è di un altro canale"},
        {"anna", "R1", 99, false, "elemento non trovato (forse cancellato)"},
    };
    const std::uint64_t next_tab = engine_->next_tab_id;
    for (const Case& refused : cases) {
        const engine::SessionContext context{refused.channel, std::nullopt, refused.user};
        auto opened = engine::open_playlist(*engine_, context, refused.id, refused.filler);
        ASSERT_FALSE(opened) << refused.reason;
        const auto* reason = std::get_if<protocol::CommandError::Invalid>(&opened.error().form);
        ASSERT_NE(reason, nullptr) << refused.reason;
        EXPECT_EQ(reason->reason, refused.reason);
    }
    EXPECT_TRUE(engine_->tabs.empty());
    EXPECT_EQ(engine_->next_tab_id, next_tab);
    EXPECT_TRUE(locks().empty());

    // The Filler has a menu entry of its own: Pia edits it.
    const std::string pia = login("pia", "R1");
    json filler = open_playlist(std::nullopt, pia, true)["Ok"];
    EXPECT_EQ(filler["id"], 2) << filler.dump();
    EXPECT_FALSE(filler["read_only"]);
}

TEST_F(PlaylistsOnDatabase, TheFillerIsFoundByItsDescriptionWhateverTheId) {
    const std::string anna = login("anna", "R1");
    json filler = open_playlist(1, anna, true)["Ok"];
    ASSERT_EQ(filler.value("type", ""), "playlist") << filler.dump();
    EXPECT_EQ(filler["id"], 2);
    EXPECT_EQ(filler["description"], "#FILL LIST#");
    EXPECT_TRUE(filler["filler"]);
    EXPECT_FALSE(filler["read_only"]);
    EXPECT_EQ(filler["state"]["count"], 2);
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_manual_playlist/2/REGIA"}));

    // R2 uses R1's playlists: the same Filler, held by the first tab, opens read-only.
    const std::string r2 = login("anna", "R2");
    json held = open_playlist(std::nullopt, r2, true)["Ok"];
    EXPECT_EQ(held["id"], 2);
    EXPECT_TRUE(held["read_only"]);
    EXPECT_EQ(held["locked_by"], "REGIA (anna)");

    // R3 has no Filler yet: a new one, without id or lock; so for a user who may only read it.
    const std::string r3 = login("anna", "R3");
    json created = open_playlist(2, r3, true)["Ok"];
    EXPECT_TRUE(created["id"].is_null()) << created.dump();
    EXPECT_EQ(created["description"], "#FILL LIST#");
    EXPECT_EQ(created["state"]["count"], 0);
    const std::string ivo = login("ivo", "R3");
    json read_only = open_playlist(std::nullopt, ivo, true)["Ok"];
    EXPECT_TRUE(read_only["read_only"]) << read_only.dump();
    EXPECT_TRUE(read_only["id"].is_null());
    EXPECT_EQ(locks().size(), 1u);

    // Closing the tab that does not hold the lock leaves it; the holder's closing gives it back.
    EXPECT_EQ(close(held["sheet"], r2), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(locks().size(), 1u);
    EXPECT_EQ(close(filler["sheet"], anna), R"({"Ok":{"type":"done"}})");
    EXPECT_TRUE(locks().empty());

    // Asked for by its id as a manual playlist, the Filler opens as the Filler.
    json by_id = open_playlist(2, anna)["Ok"];
    EXPECT_TRUE(by_id["filler"]) << by_id.dump();
    EXPECT_EQ(by_id["id"], 2);
}

TEST_F(PlaylistsOnDatabase, OpensFromItsGridWithModesTablesAndState) {
    const std::string anna = login("anna", "R1");
    json opened = open(grid("manual_playlist", anna), 1, anna)["Ok"];
    ASSERT_EQ(opened.value("type", ""), "playlist") << opened.dump();
    EXPECT_EQ(opened["id"], 1);
    EXPECT_EQ(opened["description"], "Mattino");
    EXPECT_FALSE(opened["filler"]);
    EXPECT_FALSE(opened["cinema"]);
    EXPECT_NE(opened["creation"].dump().find("2026-01-02"), std::string::npos) << opened["creation"].dump();
    std::vector<std::int64_t> modes;
    for (const json& mode : opened["modes"]) modes.push_back(mode["code"]);
    EXPECT_EQ(modes, (std::vector<std::int64_t>{0, 1, 2, 4, 3, 5, 6, 7, 8, 9}));
    EXPECT_EQ(opened["modes"][3]["text"], "Liner : Begin or Intro without overwrite");

    // The libraries by their names, the modes by the tables' SQL names, in the same order.
    ASSERT_FALSE(opened["libraries"].empty());
    ASSERT_EQ(opened["table_modes"].size(), opened["libraries"].size());
    for (std::size_t i = 0; i < opened["libraries"].size(); ++i)
        EXPECT_EQ(opened["table_modes"][i][0], "zn_" + opened["libraries"][i]["name"].get<std::string>());
    EXPECT_EQ(opened["table_modes"][0], json({"zn_songs", {0, 8, 9}}));

    const json& state = opened["state"];
    EXPECT_EQ(state["id"], 1);
    EXPECT_EQ(state["count"], 3);
    EXPECT_EQ(state["start"], 0);
    EXPECT_EQ(state["clipboard"], 0);
    EXPECT_FALSE(state["modified"]);
    EXPECT_FALSE(state.contains("keys"));
    EXPECT_FALSE(state.contains("ask_start"));
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_manual_playlist/1/REGIA"}));
}

TEST_F(PlaylistsOnDatabase, TheGridShowsSongNoteAndIntermissionRows) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t sheet = sheet_of(open_playlist(1, anna));
    const std::uint64_t rows = tab_grid(sheet, anna);
    EXPECT_EQ(engine_->open_grids.at(rows).data->schema.id, "MNL_idstr");
    EXPECT_EQ(engine_->open_grids.at(rows).data->schema.columns.size(), 45u);
    struct Expected {
        std::string column;
        std::vector<std::string> cells;  // song 7, the note, the song that is gone
    };
    const std::vector<Expected> expected = {
        {"MNL_adjustable", {"0", "null", "0"}},
        {"MNL_chain", {"1", "3", "0"}},
        {"MNL_artist", {"Cantante", "null", ""}},
        {"MNL_title", {"Sette", "Buongiorno a tutti", "Perduta"}},
        {"MNL_filename", {"sette.mp3", "null", ""}},
        {"MNL_markin", {"1000", "null", "0"}},
        {"MNL_markout", {"181000", "null", "0"}},
        {"MNL_length", {"180000", "15000", "0"}},
        {"MNL_cropL", {"4", "null", "0"}},
        {"MNL_source", {"CD", "null", ""}},
        {"MNL_category", {"Pop", "Parlato", ""}},
        {"MNL_groupname", {"Gruppo A", "null", ""}},
        {"MNL_table_element", {"zn_songs", "Note", "zn_songs"}},
        {"MNL_id_element", {"7", "0", "404"}},
        {"MNL_channel", {"R1", "", ""}},
        {"MNL_fileduration", {"185000", "null", "0"}},
        {"MNL_SHOW_ADJUSTABLE", {"1", "0", "1"}},
        {"MNL_idstr", {"1", "2", "3"}},
        {"MNL_position", {"1", "2", "3"}},
        {"MNL_note", {"", "nota", ""}},
        {"MNL_executionmode", {"0", "null", "0"}},
        {"MNL_intermissiontype", {"0", "0", "0"}},
        {"MNL_modifiedbyuser", {"0", "0", "0"}},
    };
    for (const Expected& column : expected) EXPECT_EQ(column_of(rows, column.column), column.cells) << column.column;
    EXPECT_EQ(column_of(rows, "MNL_runtime").front(), "0");
    const grid::Column& table = column(rows, "MNL_table_element");
    ASSERT_EQ(table.items.size(), 1u);
    EXPECT_EQ(table.items[0].code, domain::Value::text("zn_songs"));
    EXPECT_EQ(table.items[0].description, "Song");
    EXPECT_EQ(column(rows, "MNL_executionmode").items.size(), 11u);
    EXPECT_FALSE(column(rows, "MNL_title").sortable);

    // On the cinema channel: the second clip starts an intermission 10 minutes into the first;
    // the third, stored with the desktop program's 2, is none.
    const std::string cinema = login("anna", "C1");
    json film = open_playlist(5, cinema)["Ok"];
    EXPECT_TRUE(film["cinema"]) << film.dump();
    const std::uint64_t film_rows = tab_grid(film["sheet"], cinema);
    EXPECT_EQ(column_of(film_rows, "MNL_intermissiontype"), (std::vector<std::string>{"0", "1", "0"}));
    EXPECT_EQ(column_of(film_rows, "MNL_intermissionstartat"), (std::vector<std::string>{"0", "600000", "0"}));
    EXPECT_EQ(column_of(film_rows, "MNL_title"), (std::vector<std::string>{"Primo tempo", "Intervallo", "Secondo tempo"}));
}

TEST_F(PlaylistsOnDatabase, AReadOnlyTabTakesCopyAndStartOnly) {
    const std::string ivo = login("ivo", "R1");
    json opened = open_playlist(1, ivo)["Ok"];
    ASSERT_TRUE(opened["read_only"]) << opened.dump();
    EXPECT_FALSE(opened.contains("locked_by"));
    EXPECT_TRUE(locks().empty());
    const std::uint64_t sheet = opened["sheet"];
    const std::vector<std::string> refused = {
        R"({"op": "insert", "table": "songs", "ids": [7], "at": 0})",
        R"({"op": "replace", "key": 1, "table": "songs", "id": 7})",
        R"({"op": "move", "keys": [1], "at": 3})",
        R"({"op": "delete", "keys": [1]})",
        R"({"op": "cut", "keys": [1]})",
        R"({"op": "paste", "at": 0})",
        R"({"op": "adjustable", "key": 1})",
        R"({"op": "chain", "key": 1})",
        R"({"op": "modified_by_user", "key": 1})",
        R"({"op": "execution_mode", "key": 1, "mode": 8})",
        R"({"op": "intermission", "key": 2})",
        R"({"op": "intermission_start", "key": 2, "start": 0})",
        R"({"op": "refresh"})",
    };
    for (const std::string& op : refused) EXPECT_EQ(edit(sheet, op, ivo), invalid("playlist in sola lettura")) << op;
    json copied = edited(sheet, R"({"op": "copy", "keys": [1, 2]})", ivo);
    EXPECT_EQ(copied["clipboard"], 2);
    json started = edited(sheet, R"({"op": "start", "start": 3600000})", ivo);
    EXPECT_EQ(started["start"], 3600000);
    EXPECT_FALSE(started["modified"]);
    EXPECT_EQ(started["count"], 3);
}

TEST_F(PlaylistsOnDatabase, EditsRefuseBeforeAnyChange) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t sheet = sheet_of(open_playlist(1, anna));
    grid("songs", anna);
    // Rows 1 (song 7), 2 (a note) and 3 (a song that is gone).
    struct Case {
        std::string op;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {R"({"op": "paste", "at": 0})", "niente da incollare"},
        {R"({"op": "copy", "keys": [99, -1]})", "nessuna riga da copiare"},
        {R"({"op": "cut", "keys": [99]})", "nessuna riga da copiare"},
        {R"({"op": "replace", "key": 99, "table": "songs", "id": 8})", "riga non trovata"},
        {R"({"op": "replace", "key": 1, "table": "songs", "id": 404})", "riga non trovata"},
        {R"({"op": "chain", "key": 0})", "riga non trovata"},
        {R"({"op": "adjustable", "key": -1})", "riga non trovata"},
        {R"({"op": "modified_by_user", "key": 99})", "riga non trovata"},
        {R"({"op": "execution_mode", "key": 99, "mode": 0})", "riga non trovata"},
        {R"({"op": "execution_mode", "key": 1, "mode": 5})", "modalità di esecuzione non permessa per questa riga"},
        // Beyond 9 a mode is the default, which a note does not take either.
        {R"({"op": "execution_mode", "key": 2, "mode": 10})", "modalità di esecuzione non permessa per questa riga"},
        {R"({"op": "intermission", "key": 3})", "gli intervalli sono dei canali cinema"},
        {R"({"op": "intermission_start", "key": 3, "start": 0})", "gli intervalli sono dei canali cinema"},
        {R"({"op": "insert", "table": "filters", "ids": [1], "at": 0})", "filters: non si aggiunge qui"},
        {R"({"op": "insert", "table": "songs", "ids": [7, 404], "at": 0})", "riga non trovata"},
    };
    for (const Case& tried : cases) EXPECT_EQ(parsed(edit(sheet, tried.op, anna)), parsed(invalid(tried.reason))) << tried.op;
    // An id picked over and over would make the playlist grow without end.
    std::string many = R"({"op": "insert", "table": "songs", "ids": [7)";
    for (int i = 0; i < 10'000; ++i) many += ", 7";
    EXPECT_EQ(edit(sheet, many + R"(], "at": 0})", anna), invalid("troppe righe: una playlist ne tiene al più 10000"));

    // The start time is held within the day, and is no change of the rows.
    json early = edited(sheet, R"({"op": "start", "start": -5})", anna);
    EXPECT_EQ(early["start"], 0);
    EXPECT_EQ(early["count"], 3);
    EXPECT_FALSE(early["modified"]);
    json late = edited(sheet, R"({"op": "start", "start": 90000000})", anna);
    EXPECT_EQ(late["start"], 86399999);
    EXPECT_FALSE(late["modified"]);
    // A move answers the keys of the rows it names, each once.
    json moved = edited(sheet, R"({"op": "move", "keys": [3, 3, 99, -4], "at": 0})", anna);
    EXPECT_EQ(moved["keys"], json({3}));
    EXPECT_TRUE(moved["modified"]);
    // A mode beyond 9 is the default.
    EXPECT_TRUE(parsed(edit(sheet, R"({"op": "execution_mode", "key": 1, "mode": 12})", anna)).contains("Ok"));

    // Another session's tab is not open to this one, for edits, its grid and its closing.
    const std::string other = login("anna", "R1");
    const std::string not_open = invalid("playlist non aperta (chiusa o scaduta)");
    EXPECT_EQ(edit(sheet, R"({"op": "refresh"})", other), not_open);
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "open_grid", "table": "MANUALPLAYLIST", "parent": {}}})", sheet), other), not_open);
    EXPECT_EQ(close(sheet, other), not_open);
    EXPECT_EQ(close(sheet, anna), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(edit(sheet, R"({"op": "refresh"})", anna), not_open);
}

TEST_F(PlaylistsOnDatabase, TheFillerTakesAnElementOnce) {
    const std::string anna = login("anna", "R1");
    grid("songs", anna);
    const std::uint64_t filler = sheet_of(open_playlist(std::nullopt, anna, true));
    json added = edited(filler, R"({"op": "insert", "table": "songs", "ids": [7, 9, 8], "at": 0})", anna);
    EXPECT_EQ(added["keys"], json({3}));
    EXPECT_EQ(added["count"], 3);
    EXPECT_EQ(added["notes"], json({"2 elementi già nel Filler: non aggiunti"}));
    EXPECT_EQ(edit(filler, R"({"op": "replace", "key": 1, "table": "songs", "id": 9})", anna),
              invalid("il Filler non ha la modifica di una riga"));
    // The Filler's media rows are adjustable.
    EXPECT_EQ(column_of(tab_grid(filler, anna), "MNL_adjustable").front(), "1");
    // Nor do its own rows, copied, go in twice.
    edited(filler, R"({"op": "copy", "keys": [1, 3]})", anna);
    json pasted = edited(filler, R"({"op": "paste", "at": 0})", anna);
    EXPECT_FALSE(pasted.contains("keys")) << pasted.dump();
    EXPECT_EQ(pasted["count"], 3);
    EXPECT_EQ(pasted["notes"], json({"2 elementi già nel Filler: non aggiunti"}));

    // A manual playlist takes them all, and again.
    const std::uint64_t playlist = sheet_of(open_playlist(std::nullopt, anna));
    json all = edited(playlist, R"({"op": "insert", "table": "songs", "ids": [7, 9, 8, 7], "at": 0})", anna);
    EXPECT_EQ(all["keys"], json({1, 2, 3, 4}));
    EXPECT_FALSE(all.contains("notes"));
    json replaced = edited(playlist, R"({"op": "replace", "key": 2, "table": "songs", "id": 8})", anna);
    EXPECT_EQ(replaced["keys"], json({2}));
}

TEST_F(PlaylistsOnDatabase, PastesLeaveOutRowsOfAnotherChannel) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t mixed = sheet_of(open_playlist(6, anna));
    EXPECT_EQ(edited(mixed, R"({"op": "copy", "keys": [1, 2, 3]})", anna)["clipboard"], 3);
    // Another tab of the session sees the copied rows; the paste past the end lands at the end.
    json morning = open_playlist(1, anna)["Ok"];
    EXPECT_EQ(morning["state"]["clipboard"], 3);
    const std::uint64_t sheet = morning["sheet"];
    json pasted = edited(sheet, R"({"op": "paste", "at": 1000000})", anna);
    EXPECT_EQ(pasted["keys"], json({4}));
    EXPECT_EQ(pasted["count"], 4);
    EXPECT_EQ(pasted["notes"], json({"2 righe di un altro canale: non incollate"}));
    const std::uint64_t rows = tab_grid(sheet, anna);
    EXPECT_EQ(column_of(rows, "MNL_idstr").back(), "4");
    EXPECT_EQ(column_of(rows, "MNL_title").back(), "Sette");
    // Cut takes the rows out and replaces the copied ones.
    json cut = edited(sheet, R"({"op": "cut", "keys": [4, 2]})", anna);
    EXPECT_EQ(cut["count"], 2);
    EXPECT_EQ(cut["clipboard"], 2);
    EXPECT_EQ(column_of(rows, "MNL_title"), (std::vector<std::string>{"Sette", "Perduta"}));
}

TEST_F(PlaylistsOnDatabase, IntermissionsBelongToCinemaChannels) {
    const std::string anna = login("anna", "C1");
    const std::uint64_t sheet = sheet_of(open_playlist(5, anna));
    const std::uint64_t rows = tab_grid(sheet, anna);
    EXPECT_EQ(edit(sheet, R"({"op": "intermission", "key": 1})", anna),
              invalid("la prima riga non può essere un intervallo"));
    // The third clip joins the run before it, and leaves it: no question either way.
    EXPECT_FALSE(edited(sheet, R"({"op": "intermission", "key": 3})", anna).contains("ask_start"));
    EXPECT_EQ(column_of(rows, "MNL_intermissionstartat"), (std::vector<std::string>{"0", "600000", "600000"}));
    EXPECT_FALSE(edited(sheet, R"({"op": "intermission", "key": 3})", anna).contains("ask_start"));
    // The second leaves its run; marked again it starts one, and the browser asks where.
    EXPECT_FALSE(edited(sheet, R"({"op": "intermission", "key": 2})", anna).contains("ask_start"));
    json marked = edited(sheet, R"({"op": "intermission", "key": 2})", anna);
    ASSERT_TRUE(marked.contains("ask_start")) << marked.dump();
    const std::vector<std::string> runtimes = column_of(rows, "MNL_runtime");
    const std::int64_t span = std::stoll(runtimes[1]) - std::stoll(runtimes[0]);
    EXPECT_GT(span, 0);
    EXPECT_EQ(marked["ask_start"], json({{"key", 2}, {"start", 0}, {"max", span}}));
    // Its start is held within the row it interrupts.
    edited(sheet, fmt::format(R"({{"op": "intermission_start", "key": 2, "start": {}}})", span + 1), anna);
    EXPECT_EQ(column_of(rows, "MNL_intermissionstartat")[1], std::to_string(span));
    edited(sheet, R"({"op": "intermission_start", "key": 2, "start": -5})", anna);
    EXPECT_EQ(column_of(rows, "MNL_intermissionstartat")[1], "0");
}

TEST_F(PlaylistsOnDatabase, AnEditRebuildsTheOpenGridWithItsOwnFilter) {
    const std::string anna = login("anna", "R1");
    grid("songs", anna);
    const std::uint64_t sheet = sheet_of(open_playlist(1, anna));
    const std::uint64_t rows = tab_grid(sheet, anna);
    ASSERT_TRUE(parsed(run(fmt::format(R"({{"cmd": "query", "grid": {}, "query": {{"fixed": [{{"op": "like", "column": "MNL_title", "pattern": "sette*"}}]}}}})", rows), anna))
                    .contains("Ok"));
    EXPECT_EQ(column_of(rows, "MNL_title"), (std::vector<std::string>{"Sette"}));
    edited(sheet, R"({"op": "insert", "table": "songs", "ids": [8, 7], "at": 3})", anna);
    EXPECT_EQ(column_of(rows, "MNL_title"), (std::vector<std::string>{"Sette", "Sette"}));
    EXPECT_EQ(column_of(rows, "MNL_position"), (std::vector<std::string>{"1", "5"}));

    // A refresh reads the elements again and keeps the modified flag; an element gone shows
    // the row's own title.
    schema_->run("UPDATE zn_songs SET Title = 'Sette bis' WHERE ID = 7; DELETE FROM zn_songs WHERE ID = 8");
    json refreshed = edited(sheet, R"({"op": "refresh"})", anna);
    EXPECT_TRUE(refreshed["modified"]);
    ASSERT_TRUE(parsed(run(fmt::format(R"({{"cmd": "query", "grid": {}, "query": {{}}}})", rows), anna)).contains("Ok"));
    EXPECT_EQ(column_of(rows, "MNL_title"),
              (std::vector<std::string>{"Sette bis", "Buongiorno a tutti", "Perduta", "", "Sette bis"}));
    EXPECT_EQ(column_of(rows, "MNL_artist")[3], "");

    // A second grid on the tab closes the first; closing the tab closes the second.
    const std::uint64_t again = tab_grid(sheet, anna);
    EXPECT_FALSE(engine_->open_grids.contains(rows));
    EXPECT_EQ(close(sheet, anna), R"({"Ok":{"type":"done"}})");
    EXPECT_FALSE(engine_->open_grids.contains(again));
}

TEST_F(PlaylistsOnDatabase, AnotherHolderOfTheLockMakesTheTabReadOnly) {
    schema_->run("INSERT INTO table_record_lock (TABLE_NAME, ID_ELEMENT, LOCK_NAME) VALUES ('zn_manual_playlist', 1, 'ALTRO')");
    const std::string anna = login("anna", "R1");
    json opened = open_playlist(1, anna)["Ok"];
    EXPECT_TRUE(opened["read_only"]) << opened.dump();
    EXPECT_EQ(opened["locked_by"], "ALTRO");
    EXPECT_EQ(close(opened["sheet"], anna), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_manual_playlist/1/ALTRO"}));
}

TEST_F(PlaylistsOnDatabase, TheTabsAndCopiedRowsOfSessionsGoneGo) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t sheet = sheet_of(open_playlist(1, anna));
    edited(sheet, R"({"op": "copy", "keys": [1]})", anna);
    ASSERT_EQ(locks().size(), 1u);
    EXPECT_EQ(engine_->clipboards.of<engine::OpenPlaylist>().size(), 1u);
    engine_->sessions.erase(anna);
    engine::close_tabs_of_vanished_sessions(*engine_);
    engine::drop_copies_of_vanished_sessions(*engine_);
    EXPECT_FALSE(engine_->tabs.contains(sheet));
    EXPECT_TRUE(locks().empty());
    EXPECT_EQ(engine_->clipboards.of<engine::OpenPlaylist>().size(), 0u);
}

}  // namespace playlist_tabs_server_test
