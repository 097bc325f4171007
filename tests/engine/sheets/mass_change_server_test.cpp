// The change of many elements on the MySQL catalog of the harness's MariaDB: "open_elements"
// with the record lock of every chosen element or of none (held elsewhere, refused by the
// database part of the way), read-only tables, and saves that write only what was set,
// keep each element's own bits where the boxes were left alone, change nothing when nothing
// was set, and name the filters' archive by its SQL name.

#include "db/row_values.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/engine.hpp"
#include "engine/host/tick.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace mass_change_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;

// RDX is a radio channel; TVP refreshes its daily playlists when media change. Songs 11 and 12
// differ in their months, hours of Monday, properties and artists; ivo may only read songs.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, UpdatePlaylistsOnMediaModified) VALUES
  (1, 'RDX', 'Radio X', 0, 0, 0), (2, 'TVP', 'Tele P', 1, 1, 1);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES ('ivo', NULL, 'MENU-DB-SONGS', 2);
INSERT INTO zn_songs (ID, Channel, Code, Title, Category, Album, Validmonths, validhoursweekly1, validhoursweekly2,
  Props) VALUES
  (11, 'RDX', 'S11', 'Undici', 'Pop', 'Primo', '2', '1', '5', '3,7'),
  (12, 'RDX', 'S12', 'Dodici', 'Pop', 'Secondo', '8190', '16777215', '7', '7'),
  (13, 'RDX', 'S13', 'Tredici', 'Pop', '', '0', '0', '0', ''),
  (14, 'RDX', 'S14', 'Quattordici', 'Pop', '', '0', '0', '0', ''),
  (15, 'RDX', 'S15', 'Quindici', 'Pop', '', '0', '0', '0', ''),
  (17, 'TVP', 'S17', 'Diciassette', 'Pop', '', '0', '0', '0', ''),
  (18, 'TVP', 'S18', 'Diciotto', 'Pop', '', '0', '0', '0', '');
INSERT INTO zn_songs_artist (IdSong, Artist) VALUES (11, 'Primo'), (11, 'Secondo'), (12, 'Terzo'), (13, 'Quarto');
INSERT INTO zn_filters (ID, Channel, Description, Table_Element, Position, ShufflePerc) VALUES
  (1, 'RDX', 'Lenti', 'zn_songs', 3, 10), (2, 'RDX', 'Veloci', 'zn_songs', 4, 20);
INSERT INTO zn_commercials (ID, Channel, Code, Title) VALUES (30, 'RDX', 'C30', 'Spot'), (31, 'RDX', 'C31', 'Spot due');
)";

class MassChangeOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override { start("engine_mass_change", kData); }

    json open_many(std::uint64_t grid, std::string_view ids, const std::optional<std::string>& session) {
        return parsed(run(fmt::format(R"({{"cmd": "open_elements", "grid": {}, "ids": {}}})", grid, ids), session));
    }

    // The rows of a query on the scratch schema, each row's cells joined by "|".
    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> found;
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn);
        auto result = (*conn)->query(sql);
        EXPECT_TRUE(result) << sql;
        if (!result) return found;
        for (db::Row row : *result) {
            std::string line;
            for (std::size_t column = 0; column < result->columns().size(); ++column) {
                if (column > 0) line += "|";
                line += db::column_text(row, db::ColumnRef(column)).value_or("NULL");
            }
            found.push_back(line);
        }
        return found;
    }

    std::vector<std::string> changed_tables() const {
        std::vector<std::string> tables;
        for (const engine::SeqEvent& event : events_)
            if (const auto* changed = std::get_if<engine::TableChanged>(&event.event)) tables.emplace_back(changed->table.name());
        return tables;
    }
};

std::string nulls(std::size_t count) {
    std::string list = "[";
    for (std::size_t i = 0; i < count; ++i) list += i == 0 ? "null" : ", null";
    return list + "]";
}

TEST_F(MassChangeOnDatabase, OneRowOpensTheSheetOfThatElement) {
    const std::string anna = login("anna");
    json sheet = open_many(grid("songs", anna), "[11]", anna)["Ok"];
    ASSERT_EQ(sheet.value("type", ""), "sheet") << sheet.dump();
    EXPECT_EQ(sheet["id"], 11);
    EXPECT_EQ(sheet["values"]["Title"], "Undici");
    EXPECT_FALSE(sheet.contains("ids"));
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_songs/11/REGIA"}));
}

TEST_F(MassChangeOnDatabase, TheSheetOfManyLocksEveryElementOnceAndShowsNoValues) {
    const std::string anna = login("anna");
    const std::uint64_t songs = grid("songs", anna);
    json sheet = open_many(songs, "[12, 11, 12]", anna)["Ok"];
    ASSERT_EQ(sheet.value("type", ""), "sheet") << sheet.dump();
    EXPECT_EQ(sheet["ids"], json({12, 11}));
    EXPECT_TRUE(sheet["id"].is_null());
    EXPECT_TRUE(sheet["values"].empty());
    EXPECT_FALSE(sheet["read_only"].get<bool>());
    EXPECT_FALSE(sheet.contains("locked_by"));
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_songs/11/REGIA", "zn_songs/12/REGIA"}));
    // What a change of many offers: no title or code, no lengths, no stamps; artists to
    // replace, without any element's own.
    std::vector<std::string> names;
    for (const json& field : sheet["fields"]) names.push_back(field["name"]);
    for (const char* offered : {"Category", "Album", "ValidMonths", "ValidHoursWeekly", "Props"})
        EXPECT_NE(std::find(names.begin(), names.end(), offered), names.end()) << offered;
    for (const char* never : {"Title", "Code", "MarkIn", "CreationDate", "String20"})
        EXPECT_EQ(std::find(names.begin(), names.end(), never), names.end()) << never;
    EXPECT_EQ(sheet["artists"]["values"], json::array());
    EXPECT_FALSE(sheet.contains("events"));
    EXPECT_EQ(sheet["length_example"], "00:03:35,400");

    // Saved once per element: the catalog's id is the first chosen.
    json saved = parsed(save(sheet["sheet"], R"("values": {"Album": "Doppio"})", anna))["Ok"];
    EXPECT_EQ(saved["id"], 12) << saved.dump();
    EXPECT_EQ(saved["notes"][0], "Modificati 2 elementi");
    EXPECT_EQ(rows("SELECT ID, Album FROM zn_songs WHERE ID IN (11, 12, 13) ORDER BY ID"),
              (std::vector<std::string>{"11|Doppio", "12|Doppio", "13|"}));
    EXPECT_TRUE(locks().empty());
    EXPECT_EQ(changed_tables(), (std::vector<std::string>{"songs"}));
    EXPECT_NE(todays_log().find("ID IN (12,11)"), std::string::npos) << todays_log();
}

TEST_F(MassChangeOnDatabase, ALockHeldElsewhereOrRefusedLeavesNoLockOfThisServer) {
    const std::string anna = login("anna");
    const std::uint64_t songs = grid("songs", anna);

    // Another computer edits song 12: read-only, named, and the lock of 11 given back.
    schema_->run("INSERT INTO table_record_lock VALUES ('zn_songs', 12, 'PC2')");
    json held = open_many(songs, "[11, 12]", anna)["Ok"];
    EXPECT_TRUE(held["read_only"].get<bool>()) << held.dump();
    EXPECT_EQ(held["locked_by"], "PC2");
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_songs/12/PC2"}));
    EXPECT_EQ(save(held["sheet"], R"("values": {"Album": "No"})", anna), invalid("scheda di sola lettura"));
    EXPECT_EQ(close(held["sheet"], anna), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_songs/12/PC2"}));
    schema_->run("DELETE FROM table_record_lock");

    // The database refuses the lock of the third of five: the answer is its failure, and the
    // two locks taken before it are gone.
    schema_->run("CREATE TRIGGER refuse_13 BEFORE INSERT ON table_record_lock FOR EACH ROW "
                 "BEGIN IF NEW.ID_ELEMENT = 13 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'blocco rifiutato'; "
                 "END IF; END");
    json refused = open_many(songs, "[11, 12, 13, 14, 15]", anna);
    ASSERT_TRUE(refused.contains("Err")) << refused.dump();
    EXPECT_EQ(refused["Err"]["type"], "invalid");
    EXPECT_NE(refused["Err"]["reason"].get<std::string>().find("blocco rifiutato"), std::string::npos) << refused.dump();
    EXPECT_TRUE(locks().empty());
    EXPECT_TRUE(engine_->tabs.empty());
}

TEST_F(MassChangeOnDatabase, ASaveWritesOnlyWhatWasSet) {
    const std::string anna = login("anna");
    json sheet = open_many(grid("songs", anna), "[11, 12]", anna)["Ok"];
    // Months: March on, May off; Monday: midnight off, 23:00 on; property 9 added and 7
    // removed; every other box left as each song has it; no artist any more.
    std::string hours = "[[false";
    for (int hour = 1; hour < 23; ++hour) hours += ", null";
    hours += ", true]";
    for (int day = 2; day <= 7; ++day) hours += ", " + nulls(24);
    hours += "]";
    const std::string values = fmt::format(
        R"("values": {{"Category": "Rock", "ValidMonths": [null, null, true, null, false, null, null, null, null, null, )"
        R"(null, null], "ValidHoursWeekly": {}, "Props": {{"add": [9], "remove": [7]}}}}, "artists": [])",
        hours);
    json saved = parsed(save(sheet["sheet"], values, anna))["Ok"];
    ASSERT_EQ(saved.value("type", ""), "saved") << saved.dump();
    EXPECT_EQ(saved["id"], 11);
    EXPECT_EQ(saved["notes"][0], "Modificati 2 elementi") << saved.dump();
    EXPECT_FALSE(saved.contains("unchanged"));

    EXPECT_EQ(rows("SELECT ID, Category, Album, Validmonths, validhoursweekly1, validhoursweekly2, Props FROM zn_songs "
                   "WHERE ID IN (11, 12, 13) ORDER BY ID"),
              (std::vector<std::string>{"11|Rock|Primo|10|8388608|5|3,9", "12|Rock|Secondo|8158|16777214|7|9",
                                        "13|Pop||0|0|0|"}));
    EXPECT_EQ(rows("SELECT IdSong, Artist FROM zn_songs_artist ORDER BY IdSong"), (std::vector<std::string>{"13|Quarto"}));
    EXPECT_TRUE(locks().empty());
    EXPECT_EQ(close(sheet["sheet"], anna), invalid("scheda non aperta (chiusa o scaduta)"));
}

TEST_F(MassChangeOnDatabase, NothingSetChangesNothingAndClosesTheSheet) {
    const std::string anna = login("anna");
    json sheet = open_many(grid("songs", anna), "[11, 12]", anna)["Ok"];
    // The lists always come, every box left alone; a field sent as null is not set.
    const std::string values = fmt::format(R"("values": {{"ValidMonths": {}, "IgnoreMark": [null, null], )"
                                           R"("Props": {{}}, "Category": null}})",
                                           nulls(12));
    statements();
    const std::int64_t before = statements();
    EXPECT_EQ(save(sheet["sheet"], values, anna), R"({"Ok":{"type":"saved","id":11,"inserted":false,"unchanged":true}})");
    // The one statement gives back every lock of the sheet.
    EXPECT_EQ(statements() - before, 1);
    EXPECT_TRUE(locks().empty());
    EXPECT_EQ(close(sheet["sheet"], anna), invalid("scheda non aperta (chiusa o scaduta)"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM table_last_update"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM zn_songs_artist"), (std::vector<std::string>{"4"}));
    EXPECT_TRUE(changed_tables().empty());
}

TEST_F(MassChangeOnDatabase, FiltersGetTheArchiveBySqlNameAndANoteAboutTheirConditions) {
    const std::string anna = login("anna");
    json sheet = open_many(grid("filters", anna), "[1, 2]", anna)["Ok"];
    ASSERT_EQ(sheet.value("type", ""), "sheet") << sheet.dump();
    std::vector<std::string> names;
    for (const json& field : sheet["fields"]) names.push_back(field["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"Position", "ShufflePerc", "Table_Element"}));
    EXPECT_EQ(sheet["options"]["archive"][1], json({{"code", "clips"}, {"text", "Clips"}})) << sheet["options"].dump();
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_filters/1/REGIA", "zn_filters/2/REGIA"}));

    // Only an archive the channel offers: the filters' counts read that table.
    EXPECT_EQ(save(sheet["sheet"], R"("values": {"Table_Element": "users", "Position": -1})", anna),
              invalid("Position: deve essere tra 0 e 99999; archivio users non valido"));
    json saved = parsed(save(sheet["sheet"], R"("values": {"Table_Element": " CLIPS ", "ShufflePerc": 30})", anna))["Ok"];
    EXPECT_EQ(saved["notes"], json({"Modificati 2 elementi",
                                    "Archivio cambiato: le condizioni dei filtri restano quelle di prima, controllale"}))
        << saved.dump();
    EXPECT_EQ(rows("SELECT ID, Table_Element, Position, ShufflePerc FROM zn_filters ORDER BY ID"),
              (std::vector<std::string>{"1|zn_clips|3|30", "2|zn_clips|4|30"}));
    EXPECT_EQ(changed_tables(), (std::vector<std::string>{"filters", "filters_detail"}));
    EXPECT_TRUE(locks().empty());
}

TEST_F(MassChangeOnDatabase, ATableTheUserMayOnlyReadOpensReadOnlyWithoutLocks) {
    const std::string ivo = login("ivo");
    json sheet = open_many(grid("songs", ivo), "[11, 12]", ivo)["Ok"];
    EXPECT_TRUE(sheet["read_only"].get<bool>()) << sheet.dump();
    EXPECT_FALSE(sheet.contains("locked_by"));
    EXPECT_TRUE(locks().empty());
    EXPECT_EQ(save(sheet["sheet"], R"("values": {"Album": "No"})", ivo), invalid("songs: sola lettura"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM zn_songs WHERE Album = 'No'"), (std::vector<std::string>{"0"}));
}

TEST_F(MassChangeOnDatabase, RefusalsOfOpeningAndSaving) {
    const std::string anna = login("anna");
    const std::uint64_t songs = grid("songs", anna);
    struct Opening {
        std::uint64_t grid;
        std::string ids;
        std::string reason;
    };
    const std::vector<Opening> openings = {
        {songs, "[]", "nessuna riga selezionata"},
        {songs, "[11, 99]", "riga non trovata"},
        {songs, R"([11, "12"])", "riga non trovata"},  // a text is not the number of the id cell
        {grid("users", anna), R"(["anna", "ivo"])", "la modifica multipla di users non è prevista"},
        {grid("userrights", anna), "[1, 2]", "riga non trovata"},  // the rights grid holds only row 1
    };
    for (const Opening& opening : openings)
        EXPECT_EQ(run(fmt::format(R"({{"cmd": "open_elements", "grid": {}, "ids": {}}})", opening.grid, opening.ids),
                      anna),
                  invalid(opening.reason))
            << opening.ids;
    EXPECT_TRUE(engine_->tabs.empty());
    EXPECT_TRUE(locks().empty());

    // Every message of the fields at once; nothing is written and the sheet stays open.
    engine_->general.required_fields = {"category"};
    json sheet = open_many(songs, "[11, 12]", anna)["Ok"];
    EXPECT_EQ(save(sheet["sheet"], R"("values": {"Category": "  ", "Year": "anno", "ValidMonths": [true]})", anna),
              invalid("Year: numero non valido; Category: campo obbligatorio; Months enabled: valore non valido"));
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_songs/11/REGIA", "zn_songs/12/REGIA"}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM table_last_update"), (std::vector<std::string>{"0"}));

    // Rights taken away while the grid is open.
    schema_->run("INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES ('anna', NULL, 'MENU-DB-SONGS', 1)");
    engine_->now += engine::kRightsInterval;
    (void)engine::tick(*engine_);
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "open_elements", "grid": {}, "ids": [11, 12]}})", songs), anna),
              invalid("tabella songs non permessa"));
}

TEST_F(MassChangeOnDatabase, WhatComesAfterTheSaveOfModulesToCome) {
    // Commercials: their schedules' export, which for commercials without scheduling periods
    // has nothing to write or note; a channel that refreshes its daily playlists: the refresh
    // of all chosen songs, which no stored day plays.
    const std::string anna = login("anna");
    json spots = open_many(grid("commercials", anna), "[30, 31]", anna)["Ok"];
    json saved = parsed(save(spots["sheet"], R"("values": {"Category": "Spot"})", anna))["Ok"];
    EXPECT_EQ(saved["notes"].front(), "Modificati 2 elementi") << saved.dump();
    for (const json& note : saved["notes"])
        EXPECT_FALSE(note.get<std::string>().starts_with("Programmazione dei commercial")) << note;
    EXPECT_FALSE(std::filesystem::exists(shared() / "Data" / "RDX" / "ADVBanner" / "CommercialsSchedule.xml"));

    const std::string tv = login("anna", "TVP");
    json songs = open_many(grid("songs", tv), "[17, 18]", tv)["Ok"];
    saved = parsed(save(songs["sheet"], R"("values": {"Album": "Video"})", tv))["Ok"];
    EXPECT_FALSE(saved.contains("playlists")) << saved.dump();
}

}  // namespace mass_change_server_test
