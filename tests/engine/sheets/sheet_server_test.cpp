// The element sheets on the MySQL catalog of the harness's MariaDB: opening a song with its
// record lock, read-only sheets where the lock is taken, closing and every way a session ends
// giving the locks back, saves that refuse, that change nothing, and that write the files
// beside the tables (the events file, the engine log, ADD.xml, the automation lists), and the
// answers of the modules still to come.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "db/row_values.hpp"
#include "db/test_database.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"
#include "engine/core/tabs.hpp"
#include "engine/host/tick.hpp"
#include "engine/site/engine_log.hpp"
#include "engine_commands.hpp"
#include "engine_on_database.hpp"
#include "temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sheet_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;
using nuv::testing::ScratchSchema;
using nuv::testing::TempFolder;
namespace fs = std::filesystem;

// RDX is a radio channel in milliseconds; TVP a tv music channel in PAL frames that refreshes
// the daily playlists when media change. Song 5 has 3 artists and 5 events; program 20 has
// two segments; the clips hold split clips of the label Top and two labels that cannot name
// an XML section. Each channel has its properties (Estate on both), Comune is common.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, UpdatePlaylistsOnMediaModified) VALUES
  (1, 'RDX', 'Radio X', 0, 0, 0), (2, 'TVP', 'Tele P', 1, 1, 1);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M');
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Album, Year) VALUES
  (5, 'RDX', 'S5', 'Cinque', 'Cantante', 'Primo album', 1999), (6, 'RDX', 'S6', 'Sei', 'Altro', '', 2001),
  (7, 'TVP', 'S7', 'Sette', 'Video', '', 2010);
INSERT INTO zn_songs_artist (IdSong, Artist) VALUES (5, 'Primo'), (5, 'Secondo'), (5, 'Terzo');
INSERT INTO zn_events (Table_Element, ID_Element, Item, EventType, TimeStart, TimeEnd) VALUES
  ('zn_songs', 5, 'logo 1', 3, 0, 1000), ('zn_songs', 5, 'logo 2', 3, 1000, 2000),
  ('zn_songs', 5, 'logo 3', 3, 2000, 3000), ('zn_songs', 5, 'logo 4', 3, 3000, 4000),
  ('zn_songs', 5, 'logo 5', 3, 4000, 5000);
INSERT INTO zn_programs (ID, Channel, Code, Title, Filename) VALUES (20, 'TVP', 'P20', 'Rubrica', 'uno.mp4');
INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title, Filename) VALUES
  (1, 20, 1, 'Prima parte', 'uno.mp4'), (2, 20, 2, 'Seconda parte', 'due.mp4');
INSERT INTO zn_commercials (ID, Channel, Code, Title) VALUES (30, 'RDX', 'C30', 'Spot');
INSERT INTO zn_clips (ID, Channel, Code, Title, Artist, Filename, MarkIn, MarkOut, Volume) VALUES
  (40, 'RDX', 'K40', 'Alto', '#SPLIT:2:Top', '', 10, 20, -3), (41, 'RDX', 'K41', 'Basso', 'Nessuno', '', 0, 0, 0),
  (42, 'RDX', 'K42', 'Xml', '#SPLIT:1:xml1', '', 0, 0, 0), (43, 'RDX', 'K43', 'Cifra', '#SPLIT:3:1abc', '', 0, 0, 0);
INSERT INTO zn_automation (ID, Channel, Name) VALUES (50, 'RDX', 'Accendi'), (51, '', 'Comune');
INSERT INTO zn_properties (ID, Channel, Description, GroupType) VALUES
  (1, 'RDX', 'Estate', 0), (2, 'TVP', 'Estate', 0), (3, '', 'Comune', 0), (4, 'RDX', 'Lento', 0), (5, 'RDX', 'Sigla', 1);
)";

class SheetsOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override { start("engine_sheets", kData); }
};

TEST_F(SheetsOnDatabase, OpenASongWithItsLockAndCloseIt) {
    const std::string anna = login("anna");
    const std::uint64_t songs = grid("songs", anna);
    json sheet = open(songs, 5, anna)["Ok"];
    ASSERT_EQ(sheet.value("type", ""), "sheet") << sheet.dump();
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_songs/5/REGIA"}));
    EXPECT_EQ(sheet["id"], 5);
    EXPECT_FALSE(sheet["read_only"].get<bool>());
    EXPECT_FALSE(sheet.contains("locked_by"));

    std::vector<std::string> tabs;
    for (const json& tab : sheet["tabs"]) tabs.push_back(tab["tab"]);
    EXPECT_EQ(tabs, (std::vector<std::string>{"data", "mark", "log_register", "scheduling", "additional_info",
                                              "properties", "events", "packets"}));
    std::vector<std::string> keys;
    for (const auto& [key, value] : sheet["values"].items()) keys.push_back(key);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << sheet["values"].dump();
    EXPECT_EQ(sheet["values"]["Title"], "Cinque");
    EXPECT_EQ(sheet["values"]["Year"], 1999);
    EXPECT_EQ(sheet["artists"]["values"], json({"Primo", "Secondo", "Terzo"}));
    ASSERT_EQ(sheet["events"].size(), 5u);
    EXPECT_EQ(sheet["events"][1]["item"], "logo 2");
    EXPECT_EQ(sheet["event_types"].size(), 33u);
    EXPECT_EQ(sheet["event_types"][5], json({{"code", "CL_LOGO ON"}, {"text", "Logo ON"}}));
    EXPECT_EQ(sheet["length_example"], "00:03:35,400");
    EXPECT_EQ(sheet["media_edit"], json({{"radio", true}, {"audio", "none"}}));

    // The same song again in the same session: read-only, held by the server itself for
    // anna's other sheet, and closing that sheet gives back nothing; closing the first does.
    json again = open(songs, 5, anna)["Ok"];
    EXPECT_TRUE(again["read_only"].get<bool>());
    EXPECT_EQ(again["locked_by"], "REGIA (anna)");
    EXPECT_EQ(close(again["sheet"], anna), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_songs/5/REGIA"}));
    // Another session cannot close it, nor tell it from one that is not open.
    const std::string ivo = login("ivo");
    EXPECT_EQ(close(sheet["sheet"], ivo), invalid("scheda non aperta (chiusa o scaduta)"));
    EXPECT_EQ(close(sheet["sheet"], anna), R"({"Ok":{"type":"done"}})");
    EXPECT_TRUE(locks().empty());
    EXPECT_EQ(close(sheet["sheet"], anna), invalid("scheda non aperta (chiusa o scaduta)"));

    // Another computer's lock: read-only, and closing leaves that lock alone.
    schema_->run("INSERT INTO table_record_lock VALUES ('zn_songs', 6, 'PC2')");
    json locked = open(songs, 6, anna)["Ok"];
    EXPECT_TRUE(locked["read_only"].get<bool>());
    EXPECT_EQ(locked["locked_by"], "PC2");
    EXPECT_EQ(save(locked["sheet"], R"("values": {"Title": "No"})", anna), invalid("scheda di sola lettura"));
    EXPECT_EQ(close(locked["sheet"], anna), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_songs/6/PC2"}));

    // A PAL channel's grid writes lengths in frames.
    const std::string tv = login("ivo", "TVP");
    json pal = open(grid("songs", tv), 7, tv)["Ok"];
    EXPECT_EQ(pal["length_example"], "00:03:35,10");
    EXPECT_EQ(pal["media_edit"], json({{"radio", false}, {"audio", "always"}}));
}

TEST_F(SheetsOnDatabase, EveryWayASessionEndsGivesItsLocksBack) {
    struct Case {
        std::string name;
        std::function<void(const std::string& session)> end;
    };
    const std::vector<Case> cases = {
        {"logout", [&](const std::string& session) { run(R"({"cmd": "logout"})", session); }},
        {"expiry",
         [&](const std::string&) {
             engine_->now += engine::kSessionIdleLimit;
             (void)engine::tick(*engine_);
         }},
        {"password changed, read at another's login",
         [&](const std::string&) {
             schema_->run("UPDATE zn_users SET Pwd='nuova' WHERE User='ivo'");
             login("anna");
             schema_->run("UPDATE zn_users SET Pwd='i' WHERE User='ivo'");
         }},
        {"his logins past the bound of a user's sessions",
         [&](const std::string&) {
             for (std::size_t i = 0; i < engine::kMaxSessionsPerUser; ++i) {
                 engine_->now += std::chrono::seconds(1);
                 login("ivo");
             }
         }},
        {"user removed",
         [&](const std::string&) {
             schema_->run("DELETE FROM zn_users WHERE User='ivo'");
             engine_->now += engine::kRightsInterval;
             (void)engine::tick(*engine_);
         }},
    };
    for (const Case& way : cases) {
        const std::string ivo = login("ivo");
        ASSERT_FALSE(ivo.empty()) << way.name;
        const std::uint64_t songs = grid("songs", ivo);
        ASSERT_TRUE(open(songs, 5, ivo).contains("Ok")) << way.name;
        ASSERT_TRUE(open(songs, 6, ivo).contains("Ok")) << way.name;
        ASSERT_EQ(locks().size(), 2u) << way.name;
        way.end(ivo);
        EXPECT_TRUE(locks().empty()) << way.name;
    }
}

TEST_F(SheetsOnDatabase, SheetsWithoutASessionCloseWhenIdleAndStayBounded) {
    // Without users the engine answers requests without a session: their sheets have no owner.
    schema_->run("DELETE FROM zn_users");
    start_engine();
    schema_->run("INSERT INTO zn_songs (ID, Channel, Code, Title) SELECT seq, 'RDX', CONCAT('N', seq), "
                 "CONCAT('Brano ', seq) FROM seq_100_to_164");
    const std::uint64_t songs = grid("songs", std::nullopt);
    json first = open(songs, 5, std::nullopt)["Ok"];
    ASSERT_TRUE(first.contains("sheet")) << first.dump();
    // A later request without a session finds it.
    EXPECT_EQ(save(first["sheet"], R"("values": {"Title": "Cinque"})", std::nullopt),
              R"({"Ok":{"type":"saved","id":5,"inserted":false,"unchanged":true}})");
    EXPECT_TRUE(locks().empty());

    // Past the bound of tabs the least recently used gives its lock back.
    for (int id = 100; id < 100 + static_cast<int>(engine::kMaxTabsPerOwner); ++id) {
        engine_->now += std::chrono::seconds(1);
        ASSERT_TRUE(open(songs, id, std::nullopt).contains("Ok")) << id;
    }
    EXPECT_EQ(locks().size(), engine::kMaxTabsPerOwner);
    engine_->now += std::chrono::seconds(1);
    ASSERT_TRUE(open(songs, 164, std::nullopt).contains("Ok"));
    const std::vector<std::string> held = locks();
    EXPECT_EQ(held.size(), engine::kMaxTabsPerOwner);
    EXPECT_EQ(std::count(held.begin(), held.end(), "zn_songs/100/REGIA"), 0);

    // Idle past the session limit, they close with their locks.
    engine_->now += engine::kOwnerlessTabIdleLimit;
    (void)engine::tick(*engine_);
    EXPECT_TRUE(locks().empty());
    EXPECT_TRUE(engine_->tabs.empty());
}

TEST_F(SheetsOnDatabase, RefusedSavesWriteNothingAndKeepTheSheet) {
    const std::string anna = login("anna");
    json song = open(grid("songs", anna), 5, anna)["Ok"];
    const std::uint64_t sheet = song["sheet"];
    struct Case {
        std::string members;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {R"("values": {"Title": "   ", "Year": "anno"})", "Title: campo obbligatorio; Year: numero non valido"},
        {R"("values": {"Code": null})", "Code: campo obbligatorio"},
        {R"("values": {}, "events": [{"type": "x"}])", "Evento 1: tipo non valido"},
    };
    for (const Case& refused : cases) EXPECT_EQ(save(sheet, refused.members, anna), invalid(refused.reason)) << refused.members;
    EXPECT_EQ(close(sheet, anna), R"({"Ok":{"type":"done"}})");

    // An event past the program's segments.
    const std::string tv = login("anna", "TVP");
    json program = open(grid("programs", tv), 20, tv)["Ok"];
    EXPECT_EQ(save(program["sheet"], R"("values": {}, "events": [{"type": "3", "segment": 3}])", tv),
              invalid("Evento 1: il segmento 3 non c'è"));
    EXPECT_EQ(close(program["sheet"], tv), R"({"Ok":{"type":"done"}})");
    EXPECT_TRUE(locks().empty());
    // Nothing was written: no change stamp, no log line.
    auto conn = catalog_->backend().pool().acquire();
    ASSERT_TRUE(conn);
    EXPECT_EQ((*conn)->query_i64("SELECT COUNT(*) FROM " + schema_->name() + ".table_last_update").value(), 0);
    EXPECT_EQ(todays_log(), "");
}

// The songs table of an older desktop program: it lacks Note and Composer (taken away here),
// and has Label. The sheet of one song and the change of many offer only the fields the table
// can hold, with their lists; a save that names a missing one is refused by its caption and
// writes nothing, not even the fields that exist.
TEST_F(SheetsOnDatabase, FieldsWhoseColumnTheTableLacksAreNotOfferedAndTheirSaveIsRefused) {
    schema_->run("ALTER TABLE zn_songs DROP COLUMN Note, DROP COLUMN Composer");
    const std::string anna = login("anna");
    const std::uint64_t songs = grid("songs", anna);
    const auto names = [](const json& sheet) {
        std::vector<std::string> listed;
        for (const json& field : sheet["fields"]) listed.push_back(field["name"]);
        return listed;
    };
    const auto offers = [&](const json& sheet, std::string_view name) {
        const std::vector<std::string> listed = names(sheet);
        return std::find(listed.begin(), listed.end(), name) != listed.end();
    };
    const auto rows = [&] {
        return first_column("SELECT CONCAT_WS('|', ID, Title, Album, IFNULL(Label, '-'), IFNULL(ModifyDate, '-')) "
                            "FROM zn_songs ORDER BY ID");
    };
    const std::vector<std::string> before = rows();
    const std::string refusal = "Composer: la tabella songs non ha questo campo, riapri la scheda; "
                                "Note: la tabella songs non ha questo campo, riapri la scheda";

    json one = open(songs, 5, anna)["Ok"];
    ASSERT_EQ(one.value("type", ""), "sheet") << one.dump();
    for (const std::string_view name : {"Title", "Album", "Label", "Artist", "Category"}) EXPECT_TRUE(offers(one, name)) << name;
    for (const std::string_view name : {"Note", "Composer"}) {
        EXPECT_FALSE(offers(one, name)) << name;
        EXPECT_FALSE(one["values"].contains(name)) << name;
    }
    EXPECT_TRUE(one["choices"].contains("Category"));
    EXPECT_EQ(save(one["sheet"], R"("values": {"Title": "Nuovo", "Label": "Etichetta", "Note": "x", "Composer": "y"})", anna),
              invalid(refusal));
    EXPECT_EQ(rows(), before);
    // The sheet stays open: without the missing fields the same save goes through.
    EXPECT_EQ(parsed(save(one["sheet"], R"("values": {"Title": "Nuovo", "Label": "Etichetta"})", anna))["Ok"]["id"], 5);
    EXPECT_EQ(first_column("SELECT CONCAT(Title, '|', Label) FROM zn_songs WHERE ID=5"),
              std::vector<std::string>{"Nuovo|Etichetta"});

    const std::vector<std::string> saved = rows();
    json many = parsed(run(fmt::format(R"({{"cmd": "open_elements", "grid": {}, "ids": [5, 6]}})", songs), anna))["Ok"];
    ASSERT_EQ(many["ids"], json({5, 6})) << many.dump();
    EXPECT_TRUE(offers(many, "Label"));
    for (const std::string_view name : {"Note", "Composer"}) EXPECT_FALSE(offers(many, name)) << name;
    EXPECT_EQ(save(many["sheet"], R"("values": {"Album": "Raccolta", "Composer": "y", "Note": "x"})", anna), invalid(refusal));
    EXPECT_EQ(rows(), saved);
    EXPECT_EQ(close(many["sheet"], anna), R"({"Ok":{"type":"done"}})");
    EXPECT_TRUE(locks().empty());
}

TEST_F(SheetsOnDatabase, AnUnchangedSaveSendsNoStatement) {
    const std::string anna = login("anna");
    json song = open(grid("songs", anna), 5, anna)["Ok"];
    statements();
    const std::int64_t before = statements();
    const std::string saved = save(song["sheet"],
                                   R"("values": {"Title": "Cinque", "Year": "1999", "Album": "Primo album"},)"
                                   R"( "artists": [" Primo", "Secondo ", "Terzo"], "packets": [5])",
                                   anna);
    EXPECT_EQ(saved, R"({"Ok":{"type":"saved","id":5,"inserted":false,"unchanged":true}})");
    // Closing the sheet is the one statement: its lock goes.
    EXPECT_EQ(statements() - before, 1);
    EXPECT_TRUE(locks().empty());
}

TEST_F(SheetsOnDatabase, ASaveWritesTheEventsFileTheLogAndTellsOfTheMarkerUpdater) {
    const std::string anna = login("anna");
    json song = open(grid("songs", anna), 5, anna)["Ok"];
    const std::string saved = save(song["sheet"], R"("values": {"Title": "Cinque bis"})", anna);
    EXPECT_EQ(saved, R"({"Ok":{"type":"saved","id":5,"inserted":false,)"
                     R"("notes":["Mark cambiati: comando scritto per i playout, ma Faltrim.exe non parte senza --vb"]}})");
    EXPECT_TRUE(locks().empty());
    EXPECT_EQ(std::get<engine::TableChanged>(events_.at(0).event).table.name(), "songs");
    const std::string log = todays_log();
    EXPECT_NE(log.find("(Channel:RDX)(Type:4)(User=anna) Record modified : UPDATE `zn_songs` SET `Title`='Cinque bis'"),
              std::string::npos)
        << log;
    const fs::path events = shared() / "Data" / "RDX" / "Events" / "zn_songs" / "5.xml";
    EXPECT_NE(log.find("Begin save file Events " + events.string()), std::string::npos) << log;
    const std::string file = text_of(events);
    EXPECT_NE(file.find("<Description>Cinque bis</Description>"), std::string::npos) << file;
    EXPECT_NE(file.find("<Graphic-5>"), std::string::npos) << file;

    // An events file that cannot be written reaches the log and the user.
    fs::remove_all(shared() / "Data" / "RDX" / "Events");
    std::ofstream(shared() / "Data" / "RDX" / "Events") << "not a folder";
    json again = open(grid("songs", anna), 5, anna)["Ok"];
    json notes = parsed(save(again["sheet"], R"("values": {"Title": "Cinque ter"})", anna))["Ok"]["notes"];
    ASSERT_EQ(notes.size(), 2u) << notes.dump();
    EXPECT_EQ(notes[0].get<std::string>().rfind("File degli eventi non aggiornato: " + events.string() + ": ", 0), 0u)
        << notes.dump();
    EXPECT_NE(todays_log().find("Error during save file Events " + events.string() + " : "), std::string::npos);
}

TEST_F(SheetsOnDatabase, SplitClipsRewriteAddXml) {
    const std::string anna = login("anna");
    // The grid spells the table in capitals: the save's side effects still follow it.
    const std::uint64_t clips = grid("CLIPS", anna);
    json clip = open(clips, 41, anna)["Ok"];
    ASSERT_TRUE(clip.contains("sheet")) << clip.dump();
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_clips/41/REGIA"}));
    json saved = parsed(save(clip["sheet"], R"("values": {"Artist": "#SPLIT:1:Top"})", anna))["Ok"];
    EXPECT_EQ(saved["notes"], json({"ADD.xml: etichette non valide come nome XML, clip non esportate: 1abc, xml1"}))
        << saved.dump();
    const fs::path add = shared() / "Data" / "RDX" / "ADVBanner" / "ADD.xml";
    EXPECT_EQ(text_of(add), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Settings>\r\n   <Top>\r\n"
                            "      <code1>K41</code1>\r\n      <area1>1</area1>\r\n      <title1>Basso</title1>\r\n"
                            "      <markin1>0</markin1>\r\n      <markout1>0</markout1>\r\n"
                            "      <IgnoreMark1>0</IgnoreMark1>\r\n      <forcefield1>0</forcefield1>\r\n"
                            "      <volume1>0</volume1>\r\n      <code2>K40</code2>\r\n      <area2>2</area2>\r\n"
                            "      <title2>Alto</title2>\r\n      <markin2>10</markin2>\r\n"
                            "      <markout2>20</markout2>\r\n      <IgnoreMark2>0</IgnoreMark2>\r\n"
                            "      <forcefield2>0</forcefield2>\r\n      <volume2>-3</volume2>\r\n   </Top>\r\n"
                            "</Settings>");

    // Deleting split clips from the grid writes the file again, with its notes.
    const std::string deleted = run(fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": [40, 41]}})", clips), anna);
    EXPECT_EQ(deleted, R"({"Ok":{"type":"deleted","deleted":[40,41],"not_deleted":[],)"
                       R"("notes":["ADD.xml: etichette non valide come nome XML, clip non esportate: 1abc, xml1"]}})");
    EXPECT_EQ(text_of(add), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Settings>\r\n</Settings>");
}

// With the last split clip gone, an ADD.xml there is emptied and none is made. A link planted
// as the file or as its folder is as no file: nothing outside decides whether it is written.
TEST_F(SheetsOnDatabase, AddXmlIsEmptiedOnlyWhenItIsThereBeneathTheSharedFolder) {
    const std::string empty = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Settings>\r\n</Settings>";
    const fs::path outside = shared().parent_path() / "outside";
    const struct {
        std::string why;
        std::string link;  // beneath Data/RDX, to the same name outside; none for a plain file
        bool emptied;
    } cases[] = {
        {"a file", "", true},
        {"a link as the file", "ADVBanner/ADD.xml", false},
        {"a link as its folder", "ADVBanner", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        schema_->run("DELETE FROM zn_clips WHERE ID IN (40, 41, 42, 43);"
                     "INSERT INTO zn_clips (ID, Channel, Code, Title, Artist) VALUES (40, 'RDX', 'K40', 'Alto', '#SPLIT:2:Top')");
        fs::remove_all(shared() / "Data" / "RDX" / "ADVBanner");
        fs::remove_all(outside);
        fs::create_directories(shared() / "Data" / "RDX" / "ADVBanner");
        fs::create_directories(outside / "ADVBanner");
        std::ofstream(outside / "ADVBanner" / "ADD.xml") << "outside";
        if (c.link.empty()) std::ofstream(shared() / "Data" / "RDX" / "ADVBanner" / "ADD.xml") << "old";
        else {
            fs::remove_all(shared() / "Data" / "RDX" / c.link);
            fs::create_symlink(outside / c.link, shared() / "Data" / "RDX" / c.link);
        }
        const std::string anna = login("anna");
        const json deleted = parsed(run(fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": [40]}})", grid("clips", anna)), anna));
        ASSERT_EQ(deleted["Ok"]["deleted"], json({40})) << deleted.dump();
        EXPECT_EQ(deleted["Ok"].value("notes", json::array()), json::array()) << deleted.dump();
        const fs::path add = shared() / "Data" / "RDX" / "ADVBanner" / "ADD.xml";
        if (c.emptied) {
            EXPECT_EQ(text_of(add), empty);
        } else {
            EXPECT_TRUE(fs::is_symlink(shared() / "Data" / "RDX" / c.link));
        }
        EXPECT_EQ(text_of(outside / "ADVBanner" / "ADD.xml"), "outside");
    }
}

TEST_F(SheetsOnDatabase, AutomationListsAndChannelsThatNameNoFolder) {
    // A channel whose acronym cannot name a folder gets no list and no ADD.xml, and says so.
    schema_->run("INSERT INTO zn_channel (ID, Acronym, Name) VALUES (3, 'A/B', 'Barra');"
                 "INSERT INTO zn_clips (ID, Channel, Code, Title, Artist) VALUES (44, 'A/B', 'K44', 'Barra', '#SPLIT:1:Top')");
    start_engine();
    const std::string anna = login("anna");
    json automation = open(grid("automation", anna), 50, anna);
    ASSERT_TRUE(automation["Ok"].contains("sheet")) << automation.dump();
    json saved = parsed(save(automation["Ok"]["sheet"], R"("values": {"Name": "Accendi ora"})", anna))["Ok"];
    EXPECT_EQ(saved["notes"],
              json({"Lista delle automazioni non esportata: \"A/B/zn_automation\" non è un nome di cartella"}))
        << saved.dump();
    EXPECT_NE(text_of(shared() / "Data" / "RDX" / "Events" / "zn_automation" / "List.xml").find("<Name>Accendi ora</Name>"),
              std::string::npos);
    // The common channel's list lies under Data/Events, without a channel folder.
    EXPECT_EQ(text_of(shared() / "Data" / "Events" / "zn_automation" / "List.xml"),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Settings>\r\n   <Row1>\r\n"
              "      <ID>51</ID>\r\n      <Name>Comune</Name>\r\n   </Row1>\r\n</Settings>");
    const std::string slash = login("anna", "A/B");
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": [44]}})", grid("clips", slash)), slash),
              R"({"Ok":{"type":"deleted","deleted":[44],"not_deleted":[],)"
              R"("notes":["ADD.xml non esportato: il canale \"A/B\" non è un nome di cartella"]}})");
    EXPECT_FALSE(fs::exists(shared() / "Data" / "A"));
}

TEST_F(SheetsOnDatabase, WhatModulesToComeAnswer) {
    const std::string anna = login("anna");

    // After a committed save the commercial schedules are exported: RDX's commercial has no
    // scheduling period, so RDX gets no schedule list and nothing to note.
    json spot = open(grid("commercials", anna), 30, anna)["Ok"];
    json spot_saved = parsed(save(spot["sheet"], R"("values": {"Title": "Spot due"})", anna));
    ASSERT_TRUE(spot_saved.contains("Ok")) << spot_saved.dump();
    for (const json& note : spot_saved["Ok"].value("notes", json::array()))
        EXPECT_FALSE(note.get<std::string>().starts_with("Programmazione dei commercial")) << note;
    EXPECT_FALSE(fs::exists(shared() / "Data" / "RDX" / "ADVBanner" / "CommercialsSchedule.xml"));
    // On a channel that refreshes its daily playlists: the refresh after a song's change, and
    // after a program's changed segments the removal of those gone, find no stored day that
    // plays them; the released file is not on disk, so the recycle bin passes over it.
    const std::string tv = login("anna", "TVP");
    json song = open(grid("songs", tv), 7, tv)["Ok"];
    json saved = parsed(save(song["sheet"], R"("values": {"Title": "Sette bis"})", tv))["Ok"];
    EXPECT_FALSE(saved.contains("playlists")) << saved.dump();
    json program = open(grid("programs", tv), 20, tv)["Ok"];
    saved = parsed(save(program["sheet"], R"("values": {}, "segments": [{"row": 0, "Title": "Unica"}])", tv))["Ok"];
    EXPECT_EQ(saved.value("notes", json::array()), json::array()) << saved.dump();
    EXPECT_FALSE(saved.contains("playlists")) << saved.dump();
    EXPECT_TRUE(locks().empty());
}

// Months and hours left blank are valid everywhere for generation and insertion: the sheet
// shows them all ticked and keeps them blank through a save that leaves them as shown; what
// the user changes is stored as bits, also a month or hour of a blank column taken away, and
// explicit bits show as they are.
TEST_F(SheetsOnDatabase, BlankValidityShowsEveryMonthAndHourAndStaysBlankUntilChanged) {
    const std::string anna = login("anna");
    const std::uint64_t songs = grid("songs", anna);
    const auto flags = [](std::size_t count, std::vector<std::size_t> off) {
        std::vector<bool> on(count, true);
        for (const std::size_t index : off) on[index] = false;
        return json(on);
    };
    const json every_month = flags(12, {});
    const json every_hour = flags(24, {});
    const auto validity = [&](std::int64_t id) {
        return first_column(fmt::format(
            "SELECT CONCAT_WS('|', IFNULL(ValidMonths, 'NULL'), IFNULL(ValidHoursWeekly1, 'NULL'), "
            "IFNULL(ValidHoursWeekly2, 'NULL'), IFNULL(ValidHoursWeekly3, 'NULL'), IFNULL(ValidHoursWeekly4, 'NULL'), "
            "IFNULL(ValidHoursWeekly5, 'NULL'), IFNULL(ValidHoursWeekly6, 'NULL'), IFNULL(ValidHoursWeekly7, 'NULL')) "
            "FROM zn_songs WHERE ID={}",
            id));
    };

    struct Case {
        std::string name;
        std::string blank;  // the SQL of the blank columns before the save
        json months;
        json tuesday;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {"as shown", "NULL", every_month, every_hour, "NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL"},
        {"as shown, blank texts", "''", every_month, every_hour, "|||||||"},
        {"January taken away", "NULL", flags(12, {0}), every_hour, "8188|NULL|NULL|NULL|NULL|NULL|NULL|NULL"},
        {"every month taken away", "NULL", flags(12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), every_hour,
         "0|NULL|NULL|NULL|NULL|NULL|NULL|NULL"},
        {"Tuesday's midnight taken away", "NULL", every_month, flags(24, {0}),
         "NULL|NULL|16777214|NULL|NULL|NULL|NULL|NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        schema_->run(fmt::format("UPDATE zn_songs SET Title='Cinque', ValidMonths={0}, ValidHoursWeekly1={0}, "
                                 "ValidHoursWeekly2={0}, ValidHoursWeekly3={0}, ValidHoursWeekly4={0}, "
                                 "ValidHoursWeekly5={0}, ValidHoursWeekly6={0}, ValidHoursWeekly7={0} WHERE ID=5",
                                 c.blank));
        const json song = open(songs, 5, anna)["Ok"];
        ASSERT_EQ(song.value("type", ""), "sheet") << song.dump();
        EXPECT_EQ(song["values"]["ValidMonths"], every_month);
        EXPECT_EQ(song["values"]["ValidHoursWeekly"], json(std::vector<json>(7, every_hour)));
        json hours = json(std::vector<json>(7, every_hour));
        hours[1] = c.tuesday;
        const json values = {{"Title", "Cinque bis"}, {"ValidMonths", c.months}, {"ValidHoursWeekly", hours}};
        const json saved = parsed(save(song["sheet"], "\"values\": " + values.dump(), anna));
        EXPECT_EQ(saved["Ok"]["id"], 5) << saved.dump();
        EXPECT_EQ(first_column("SELECT Title FROM zn_songs WHERE ID=5"), std::vector<std::string>{"Cinque bis"});
        EXPECT_EQ(validity(5), std::vector<std::string>{c.stored});
    }

    // Explicit bits show as they are (January and February; Monday at midnight), the blank
    // columns beside them as every hour, and a save as shown keeps both.
    schema_->run("UPDATE zn_songs SET ValidMonths='6', ValidHoursWeekly1='1' WHERE ID=6");
    const json song = open(songs, 6, anna)["Ok"];
    EXPECT_EQ(song["values"]["ValidMonths"], flags(12, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    json shown = json(std::vector<json>(7, every_hour));
    shown[0] = flags(24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23});
    EXPECT_EQ(song["values"]["ValidHoursWeekly"], shown);
    const json values = {{"Title", "Sei bis"}, {"ValidMonths", song["values"]["ValidMonths"]}, {"ValidHoursWeekly", shown}};
    EXPECT_EQ(parsed(save(song["sheet"], "\"values\": " + values.dump(), anna))["Ok"]["id"], 6);
    EXPECT_EQ(validity(6), std::vector<std::string>{"6|1|NULL|NULL|NULL|NULL|NULL|NULL"});
}

// A property belongs to a channel, and a name such as Estate stands once for each. A sheet
// offers the properties of its element's channel, also to a session on every channel, so
// that each name is there once: on one channel those its channel rules give, on every channel
// those of the element's channel (of the chosen elements', for many) and the common ones.
TEST_F(SheetsOnDatabase, ASheetOffersThePropertiesOfItsElementsChannel) {
    const auto offered = [](const json& sheet) {
        std::vector<std::string> listed;
        for (const json& property : sheet["properties"])
            listed.push_back(fmt::format("{} {}", property["id"].get<std::int64_t>(), property["text"].get<std::string>()));
        return listed;
    };
    struct Case {
        std::string channel;
        std::vector<std::int64_t> songs;
        std::vector<std::string> offered;
    };
    const std::vector<Case> cases = {
        {"RDX", {5}, {"1 Estate", "4 Lento"}},
        {"TVP", {7}, {"2 Estate"}},
        {"ALL", {5}, {"3 Comune", "1 Estate", "4 Lento"}},
        {"ALL", {7}, {"3 Comune", "2 Estate"}},
        {"ALL", {5, 6}, {"3 Comune", "1 Estate", "4 Lento"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.channel, json(c.songs).dump()));
        const std::string session = login("anna", c.channel);
        const std::uint64_t songs = grid("songs", session);
        const json sheet =
            c.songs.size() == 1
                ? open(songs, c.songs.front(), session)["Ok"]
                : parsed(run(fmt::format(R"({{"cmd": "open_elements", "grid": {}, "ids": {}}})", songs, json(c.songs).dump()),
                             session))["Ok"];
        EXPECT_EQ(offered(sheet), c.offered) << sheet.dump();
        EXPECT_EQ(close(sheet["sheet"], session), R"({"Ok":{"type":"done"}})");
    }
}

// Every session of this server writes the computer's name in the lock rows, as the other
// programs read them. A sheet of a record that another session of this server holds names
// that session's user as well, for as long as it holds it; a lock another program left under
// this computer's name stays the name alone.
TEST_F(SheetsOnDatabase, ALockOfAnotherSessionNamesItsUser) {
    const std::string anna = login("anna");
    const std::string ivo = login("ivo");
    const std::uint64_t annas = grid("songs", anna);
    const std::uint64_t ivos = grid("songs", ivo);
    const json held = open(annas, 5, anna)["Ok"];
    EXPECT_FALSE(held.contains("locked_by"));
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_songs/5/REGIA"}));

    const json seen = open(ivos, 5, ivo)["Ok"];
    EXPECT_TRUE(seen["read_only"].get<bool>());
    EXPECT_EQ(seen["locked_by"], "REGIA (anna)");
    const json many = parsed(run(fmt::format(R"({{"cmd": "open_elements", "grid": {}, "ids": [6, 5]}})", ivos), ivo))["Ok"];
    EXPECT_TRUE(many["read_only"].get<bool>());
    EXPECT_EQ(many["locked_by"], "REGIA (anna)");
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_songs/5/REGIA"}));
    for (const json& sheet : {seen, many}) EXPECT_EQ(close(sheet["sheet"], ivo), R"({"Ok":{"type":"done"}})");

    // Given back and taken by ivo: now anna reads his name.
    EXPECT_EQ(close(held["sheet"], anna), R"({"Ok":{"type":"done"}})");
    const json his = open(ivos, 5, ivo)["Ok"];
    EXPECT_FALSE(his["read_only"].get<bool>());
    EXPECT_EQ(open(annas, 5, anna)["Ok"]["locked_by"], "REGIA (ivo)");
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_songs/5/REGIA"}));

    schema_->run("INSERT INTO table_record_lock VALUES ('zn_songs', 6, 'REGIA')");
    EXPECT_EQ(open(annas, 6, anna)["Ok"]["locked_by"], "REGIA");
}

}  // namespace sheet_server_test
