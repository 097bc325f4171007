// Every command that writes, sent straight to the engine by a user whose rights no longer let
// them write: the user opens what the command acts on while they may still do everything, the
// rights are then taken away (hidden, level 1) or made read-only (level 2) as an administrator
// does it, and the command is refused with its text, the database's tables and the shared
// folder's files left exactly as they were. The routes table marks which commands write; each
// of them has its case here.

#include "engine/core/sessions.hpp"
#include "engine/host/dispatch_forms.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace write_rights_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;
namespace fs = std::filesystem;

// R1 and R2 are radio channels, R2 the source of R1's copies. ugo runs every command; the
// day of 5 January 2024 of R1 is stored, with its status row.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, PathImportData, HosmerMode) VALUES
  (1, 'R1', 'Radio Uno', 0, 0, '', 1), (2, 'R2', 'Radio Due', 0, 0, '', 0);
INSERT INTO zn_users (ID, User, Pwd, UserType) VALUES (1, 'ugo', 'u', 'M'), (2, 'anna', 'a', 'M');
INSERT INTO zn_userrights (ID, User, Channel, Operation, Rights) VALUES (1, 'anna', NULL, 'MENU-DB-CLIPS', 2);
INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Archivio', 0, '');
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Source, Filename, Duration) VALUES
  (1, 'R1', 'S1', 'Uno', 'Vasco', '1', 'uno.mp3', 180000), (2, 'R1', 'S2', 'Due', 'Vasco', '1', 'due.mp3', 180000),
  (9, 'R2', 'S9', 'Nove', 'Mina', '1', 'nove.mp3', 180000);
INSERT INTO zn_programs (ID, Channel, Code, Title, Source) VALUES (5, 'R1', 'P5', 'Programma', '1');
INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title, Filename, Duration) VALUES
  (1, 5, 1, 'Parte uno', 'parte.mp3', 60000);
INSERT INTO zn_rules (ID, Channel, Description) VALUES (70, 'R1', 'Regola');
INSERT INTO zn_filters (ID, Channel, Description, Table_Element) VALUES (80, 'R1', 'Filtro', 'songs');
INSERT INTO zn_song_packet (ID, Channel, IdSongOrigin, IdSongSimilar) VALUES (1, 'R1', 1, 2);
INSERT INTO zn_artist_packet (ID, Channel, Artist, Value) VALUES (1, 'R1', 'Vasco', 'Mina');
INSERT INTO zn_clock_list (ID, Channel, Name, Duration) VALUES (1, 'R1', 'Mattina', 3600000), (9, 'R2', 'Sera', 3600000);
INSERT INTO zn_clock_element (ID_Clock, Channel, Position, Table_Element, ID_Element, Title, Duration) VALUES
  (1, 'R1', 1, 'zn_songs', 1, 'Uno', 180000), (1, 'R1', 2, 'zn_songs', 2, 'Due', 180000);
INSERT INTO zn_template (ID, Channel, Name) VALUES (1, 'R1', 'Settimana');
INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour) VALUES
  (1, 'R1', 1, 1, 1, 0), (2, 'R1', 1, 1, 2, 0);
INSERT INTO zn_compositions (ID, Channel, Description) VALUES (1, 'R1', 'Apertura');
INSERT INTO zn_compositions_detail (IDComposition, Position, Table_Element, ID_Element, Duration) VALUES
  (1, 1, 'zn_songs', 1, 180000), (1, 2, 'zn_songs', 2, 180000);
INSERT INTO zn_manual_playlist (ID, Channel, Description) VALUES (1, 'R1', 'Serata');
INSERT INTO zn_manual_playlist_detail (ID_Parent, Position, Table_Element, ID_Element, Title, Duration) VALUES
  (1, 1, 'zn_songs', 1, 'Uno', 180000), (1, 2, 'zn_songs', 2, 'Due', 180000);
INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Title, Note, Duration, Id_Id) VALUES
  ('R1', '2024-01-05', 1, 'zn_songs', 1, 'Uno', '', 180000, 'n1'),
  ('R1', '2024-01-05', 2, 'zn_songs', 2, 'Due', '', 180000, 'n2');
INSERT INTO zn_playlist_status (Channel, DT_Element, MissingTime) VALUES ('R1', '2024-01-05', 0);
INSERT INTO zn_recyclebin (ID, DateTimeUTC, Filename, Source, FilenameFrom) VALUES
  (1, '2024-01-01 00:00:00', 'RecycleBin/vecchio.mp3', '1', 'vecchio.mp3');
)";

// The top keys under which every other key lies: a level on them is the level of every table.
constexpr const char* kTopKeys[] = {"MENU-DB", "MENU-SCHEDULE", "MENU-TOOLS", "MENU-DEVMGR", "MENU-SETUP"};

// Sends one writing command at a time to an engine on a test database and expects a refusal that
// leaves tables and files untouched. Each row of kCases has a prepare function that opens, through
// this fixture, what its command acts on and returns the command's text. The parameterised test
// calls it with full rights, lowers them, takes a snapshot, sends the command and compares.
// Further tests cover what a reader may still do and hold the table of cases against the routes.
// The base's members are made public because the prepare functions stand outside the class.
class WriteRights : public nuv::testing::EngineOnDatabase {
public:
    using EngineOnDatabase::folder_;
    using EngineOnDatabase::run;
    using EngineOnDatabase::schema_;
    using EngineOnDatabase::shared;

    void SetUp() override {
        start("engine_write_rights", kData);
        // The folders come before the files: an ofstream doesn't create missing folders, and the
        // writes below would fail without a word.
        fs::create_directories(media() / "RecycleBin");
        for (const char* name : {"uno.mp3", "due.mp3", "parte.mp3", "RecycleBin/vecchio.mp3"})
            std::ofstream(media() / name) << "audio";
        fs::create_directories(shared() / "in");
        std::ofstream(shared() / "in" / "nuovo.mp3") << "audio";
        // The rows of kData leave these paths empty because the test's folder is known only at run
        // time. Both point into that folder, so a file moved or written there shows up in
        // stored().
        schema_->run(fmt::format("UPDATE zn_source SET Path='{}' WHERE ID=1", media().string()));
        schema_->run(fmt::format("UPDATE zn_channel SET PathImportData='{}' WHERE ID=1", media().string()));
        // The refusal of external_import gives one text for three causes: no data folder, no
        // ImportDAT.txt, or no right. The folder set above and this file rule out the first two,
        // so the text expected later can come only from the right.
        write_file(shared() / "Data" / "R1" / "ImportDAT.txt", "[Song INS]\r\nTitle=CANZONE\r\n[Song UPD]\r\nTitle=CANZONE\r\n");
        // The same holds for external_export, whose text also covers a missing ExportDAT.txt. Its
        // output folder lies under the test's folder, where an export that got through would be
        // noticed.
        write_file(shared() / "Data" / "R1" / "ExportDAT.txt",
                   fmt::format("[Folder]\r\nSong={}\r\n[Song]\r\nTitle=#\r\n", (folder_.path() / "out").string()));
        write_file(shared() / "Config" / "DeviceManager" / "PC1" / "Device.xml",
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings><General><Port>29002</Port></General>"
                   "<Device_1><Type>0</Type><Key>ROUTER</Key><Description>Matrice</Description><Enabled>1</Enabled>"
                   "</Device_1></Settings>");
        // Gives the device manager's tag list one stored entry. The file lies under the test's
        // folder, so its bytes are part of the comparison when a command on the lists is refused.
        write_file(shared() / "Config" / "DeviceManager" / "Tag.xml",
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DeviceManagerSettings><Tag_1><Id>A</Id>"
                   "<Description>zeta</Description><Enabled>1</Enabled></Tag_1></DeviceManagerSettings>");
        engine_->start.site->db_settings = schema_->settings();
        // At this point ugo has no row in zn_userrights, so he may do everything until set_level
        // runs. A failed login stops the setup here, and GoogleTest then skips the test's body.
        ugo_ = login("ugo", "R1");
        ASSERT_FALSE(ugo_.empty());
    }

    fs::path media() const { return folder_.path() / "media"; }
    // Makes the parent folders first, then writes in binary mode so that the \r\n of the texts
    // reaches the disk unchanged on every platform.
    static void write_file(const fs::path& file, std::string_view text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    // What the user opens while they still may; each fails the test when it is refused.
    json ok(const std::string& reply) {
        // The check is an EXPECT because an ASSERT can't be used in a function that returns a
        // value. A refused opening gives a null json, and value() throws on that: the helpers that
        // read a sheet from it end the test there and don't go on with sheet 0.
        json value = parsed(reply);
        EXPECT_TRUE(value.contains("Ok")) << reply;
        return value.contains("Ok") ? value["Ok"] : json();
    }
    std::uint64_t table_grid(std::string_view table) { return grid(table, ugo_); }
    // Opens a record in two steps, the table's grid and then the element from that grid. Both need
    // the right to read the table, so this must run before set_level(1).
    std::uint64_t sheet_of(std::string_view table, std::int64_t id) {
        return ok(run(fmt::format(R"({{"cmd": "open_element", "grid": {}, "id": {}}})", table_grid(table), id), ugo_))
            .value("sheet", std::uint64_t{0});
    }
    std::uint64_t opened(std::string_view command) { return ok(run(command, ugo_)).value("sheet", std::uint64_t{0}); }
    std::uint64_t clock() { return opened(R"({"cmd": "open_clock", "id": 1})"); }
    std::uint64_t template_tab() { return opened(R"({"cmd": "open_template", "id": 1})"); }
    // A composition is opened from its table's grid like a plain record, while clocks, templates,
    // playlists and days have opening commands of their own.
    std::uint64_t composition() { return sheet_of("compositions", 1); }
    std::uint64_t playlist() { return opened(R"({"cmd": "open_playlist", "id": 1})"); }
    std::uint64_t day() { return opened(R"({"cmd": "open_schedule", "date": "2024-01-05"})"); }
    // Deletes the row with key 1 of the two stored for the day and leaves the sheet unsaved. The
    // commands that write a changed day then have something to write, so a right that wasn't
    // checked would show in the tables.
    std::uint64_t changed_day() {
        const std::uint64_t sheet = day();
        ok(run(fmt::format(R"({{"cmd": "schedule_edit", "sheet": {}, "edit": {{"op": "delete", "keys": [1]}}}})", sheet),
               ugo_));
        return sheet;
    }

    // Takes the rights away, or leaves them read-only, as a save of the rights does: the rows
    // in the database and the engine's users and rights read again.
    void set_level(int level) {
        // The five top keys spare a row for each table's own key. Level 2, for example, adds
        // ('ugo', NULL, 'MENU-DB', 2) and four more like it.
        for (const char* key : kTopKeys)
            schema_->run(fmt::format("INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES "
                                     "('ugo', NULL, '{}', {})",
                                     key, level));
        // The inserted rows take effect once the engine reads them again. The list of users is
        // read too, but ugo and his password are unchanged, so his session and the tabs opened by
        // prepare stay.
        ASSERT_TRUE(engine::reload_rights(*engine_));
    }

    // Every table's checksum and every file under the test's folder with its bytes: what a
    // refused command must leave as it was.
    std::map<std::string, std::string> stored() {
        // The keys begin with "table " or "file ", which keeps the two kinds apart in one map.
        // Comparing two maps finds changed contents as well as tables and files that were added or
        // removed.
        std::map<std::string, std::string> found;
        // The names are read from the server, not listed here, so a table added to the schema is
        // compared without a change to this test. Views are left out: they hold no rows of their
        // own.
        const std::vector<std::string> tables = first_column(fmt::format(
            "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA='{}' AND TABLE_TYPE='BASE TABLE'",
            schema_->name()));
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn);
        for (const std::string& table : tables) {
            // CHECKSUM TABLE answers with one row, the table's name and then a checksum over its
            // contents. The second column is kept, so a changed value is noticed even when the
            // number of rows stays the same.
            auto rows = (*conn)->query(fmt::format("CHECKSUM TABLE `{}`.`{}`", schema_->name(), table));
            EXPECT_TRUE(rows) << table;
            for (db::Row row : *rows) found["table " + table] = db::column_text(row, db::ColumnRef(1)).value_or("NULL");
        }
        // Folders are entered too, with a fixed mark in place of bytes, so that a refused command
        // which had already created an empty output folder would still fail the comparison.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder_.path()))
            found["file " + entry.path().string()] = entry.is_regular_file() ? text_of(entry.path()) : "<folder>";
        return found;
    }

    // The session's id as login returned it, not the user's name; each command is run under it.
    std::string ugo_;
};


// One command to be refused. The prepare member is a plain function pointer, so its lambdas
// capture nothing and reach the fixture through their parameter. That lets the table exist, and be
// copied into the test parameters, before any fixture does.
struct Case {
    const char* command;  // its wire name
    // Empty when the command has a single case. Otherwise it tells the cases of one command apart
    // in the tests' names, which have to be unique.
    const char* what;     // what of it the case sends, when the command has more than one case
    // Opens what the command acts on while the user may still do everything; the command.
    std::string (*prepare)(WriteRights&);
    // Hidden and read-only are separate texts because some commands word them differently:
    // save_song_packet speaks of a table not permitted at level 1 and of read only at level 2.
    // Most rows repeat the same text.
    const char* refused_hidden;     // the refusal once the user has no right (level 1)
    const char* refused_read_only;  // and once the right is read only (level 2); null where a
                                    // reader may run the command
};

// GoogleTest finds this by argument-dependent lookup. Without it a failing parameter would be
// printed as raw bytes, mostly pointers.
void PrintTo(const Case& c, std::ostream* out) { *out << c.command << (*c.what ? " " : "") << c.what; }

using T = WriteRights;

// The commands carry ids that exist in kData, and the files they need are made by SetUp, so that
// the lack of a right is what stops them. The wire names must match the writing routes exactly;
// the last test compares the two sets.
const Case kCases[] = {
    // Grids: shared views, deletions.
    {"save_view", "named", [](T& t) {
         // The name is what makes this a write. Without one the same command stores the user's own
         // last layout, which a reader may do, as a later test shows.
         return fmt::format(R"({{"cmd": "save_view", "grid": {}, "name": "v1", "view": {{}}}})", t.table_grid("songs"));
     }, "songs: sola lettura", "songs: sola lettura"},
    {"delete_view", "", [](T& t) {
         const std::uint64_t grid = t.table_grid("songs");
         // The view is saved while that is still allowed, so there is one to delete and the
         // refusal can't be about an unknown name.
         t.ok(t.run(fmt::format(R"({{"cmd": "save_view", "grid": {}, "name": "v1", "view": {{}}}})", grid), t.ugo_));
         return fmt::format(R"({{"cmd": "delete_view", "grid": {}, "name": "v1"}})", grid);
     }, "songs: sola lettura", "songs: sola lettura"},
    {"delete", "", [](T& t) {
         return fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": [2]}})", t.table_grid("songs"));
     }, "songs: sola lettura", "songs: sola lettura"},
    // Sheets: a record, a change of many, a segment's file, the media editor.
    {"save_element", "", [](T& t) {
         return fmt::format(R"({{"cmd": "save_element", "sheet": {}, "values": {{"Title": "Altro"}}}})", t.sheet_of("songs", 1));
     }, "songs: sola lettura", "songs: sola lettura"},
    {"save_element", "of many", [](T& t) {
         // Two ids opened together give a single sheet, so this goes through the saving of many
         // records at once and not the saving of one.
         const json sheet = t.ok(t.run(
             fmt::format(R"({{"cmd": "open_elements", "grid": {}, "ids": [1, 2]}})", t.table_grid("songs")), t.ugo_));
         return fmt::format(R"({{"cmd": "save_element", "sheet": {}, "values": {{"Category": "Pop"}}}})",
                            sheet.value("sheet", std::uint64_t{0}));
     }, "songs: sola lettura", "songs: sola lettura"},
    {"recycle_segment_file", "", [](T& t) {
         // Program 5 has one segment in kData, with parte.mp3 as its file. The command counts
         // segments from 0, while the Segment column of that row holds 1.
         return fmt::format(R"({{"cmd": "recycle_segment_file", "sheet": {}, "segment": 0}})", t.sheet_of("programs", 5));
     }, "programs: sola lettura", "programs: sola lettura"},
    {"media_edit", "", [](T& t) {
         // No value is changed, yet the refusal is expected: it depends on the right to the table
         // and not on what was sent.
         return fmt::format(R"({{"cmd": "media_edit", "sheet": {}, "values": {{}}}})", t.sheet_of("songs", 1));
     }, "songs: sola lettura", "songs: sola lettura"},
    // Imports: media files, commercial lists, external data.
    {"import", "", [](T& t) {
         return fmt::format(R"({{"cmd": "import", "grid": {}, "files": ["{}"], "source": 1}})", t.table_grid("songs"),
                            (t.shared() / "in" / "nuovo.mp3").string());
     }, "songs: sola lettura", "songs: sola lettura"},
    {"external_import", "", [](T&) { return std::string(R"({"cmd": "external_import"})"); },
     "il canale non ha la cartella dei dati esterni né ImportDAT.txt, o l'utente non può importare",
     "il canale non ha la cartella dei dati esterni né ImportDAT.txt, o l'utente non può importare"},
    {"external_export", "", [](T&) { return std::string(R"({"cmd": "external_export"})"); },
     "il canale non ha ExportDAT.txt, o l'utente non può esportare",
     "il canale non ha ExportDAT.txt, o l'utente non può esportare"},
    // Transfers and the recycle bin.
    {"channel_copy", "", [](T&) { return std::string(R"({"cmd": "channel_copy", "source": "R2", "tables": ["clock_list"]})"); },
     "clock_list: sola lettura", "clock_list: sola lettura"},
    {"send", "", [](T& t) {
         return fmt::format(R"({{"cmd": "send", "grid": {}, "ids": [1], "table": "songs", "channels": ["R2"]}})",
                            t.table_grid("songs"));
     }, "songs: sola lettura", "songs: sola lettura"},
    {"recycle_file", "", [](T& t) {
         // Song 2 plays due.mp3, which SetUp wrote into the media folder. Had the command gone
         // through, the moved file would change the snapshot along with the tables.
         return fmt::format(R"({{"cmd": "recycle_file", "grid": {}, "id": 2}})", t.table_grid("songs"));
     }, "songs: sola lettura", "songs: sola lettura"},
    {"recycle_restore", "", [](T& t) {
         // Row 1 of the bin stands for RecycleBin/vecchio.mp3, which exists. With overwrite set, a
         // file already in its old place couldn't be the reason for a refusal either.
         return fmt::format(R"({{"cmd": "recycle_restore", "grid": {}, "ids": [1], "overwrite": true}})",
                            t.table_grid("recyclebin"));
     }, "cestino: sola lettura", "cestino: sola lettura"},
    // Packets.
    {"save_song_packet", "", [](T&) { return std::string(R"({"cmd": "save_song_packet", "song": 1, "similar": [9]})"); },
     "tabella song_packet non permessa", "song_packet: sola lettura"},
    {"save_artist_packet", "", [](T&) {
         // A packet is saved without a grid or a sheet, so nothing is opened beforehand. At level
         // 1 the refusal says that the table isn't permitted at all, at level 2 that it is read
         // only.
         return std::string(R"({"cmd": "save_artist_packet", "packet": {"id": null, "artist": "Dalla", "values": ["Mina"]}})");
     }, "tabella artist_packet non permessa", "artist_packet: sola lettura"},
    // The device manager's lists.
    {"save_dev_tag", "", [](T& t) {
         return fmt::format(R"({{"cmd": "save_dev_tag", "grid": {}, "tag": {{"description": "Nuovo"}}}})", t.table_grid("tag"));
     }, "lista in sola lettura", "lista in sola lettura"},
    {"paste_dev_tags", "", [](T& t) {
         return fmt::format(R"({{"cmd": "paste_dev_tags", "grid": {}, "items": [{{"tag": {{"description": "Nuovo"}}}}]}})",
                            t.table_grid("tag"));
     }, "lista in sola lettura", "lista in sola lettura"},
    {"save_dev_schedule", "", [](T& t) {
         return fmt::format(R"({{"cmd": "save_dev_schedule", "grid": {}, "row": {{"description": "Sera"}}}})",
                            t.table_grid("tag_schedule"));
     }, "lista in sola lettura", "lista in sola lettura"},
    // Rules and filters.
    {"save_filter", "", [](T& t) {
         return fmt::format(R"({{"cmd": "save_filter", "sheet": {}, "filter": {{"description": "Altro", "table_element": "songs"}}}})",
                            t.sheet_of("filters", 80));
     }, "filters: sola lettura", "filters: sola lettura"},
    {"save_rule", "", [](T& t) {
         return fmt::format(R"({{"cmd": "save_rule", "sheet": {}, "rule": {{"description": "Altra", "details": []}}}})",
                            t.sheet_of("rules", 70));
     }, "rules: sola lettura", "rules: sola lettura"},
    // Manual playlists, clocks, templates, compositions.
    {"save_playlist", "", [](T& t) {
         return fmt::format(R"({{"cmd": "save_playlist", "sheet": {}, "description": "Altra"}})", t.playlist());
     }, "playlist in sola lettura", "playlist in sola lettura"},
    {"clock_edit", "", [](T& t) {
         // A Clock's edit counts as a write by itself, and so does a template's below. The edits
         // of days, compositions and playlists have no case here: for those, the save is the
         // command marked as writing.
         return fmt::format(R"({{"cmd": "clock_edit", "sheet": {}, "edit": {{"op": "delete", "keys": [1]}}}})", t.clock());
     }, "Clock in sola lettura", "Clock in sola lettura"},
    {"save_clock_head", "", [](T& t) {
         return fmt::format(R"({{"cmd": "save_clock_head", "sheet": {}, "head": {{"name": "Sera"}}}})", t.clock());
     }, "Clock in sola lettura", "Clock in sola lettura"},
    {"clone_clock", "", [](T& t) {
         return fmt::format(R"({{"cmd": "clone_clock", "grid": {}, "id": 1}})", t.table_grid("clock_list"));
     }, "Clock: sola lettura", "Clock: sola lettura"},
    {"export_clock", "", [](T&) { return std::string(R"({"cmd": "export_clock", "id": 1})"); },
     "esportazione non permessa", "esportazione non permessa"},
    {"template_edit", "", [](T& t) {
         return fmt::format(R"({{"cmd": "template_edit", "sheet": {}, "edit": {{"op": "delete", "keys": [1]}}}})",
                            t.template_tab());
     }, "template in sola lettura", "template in sola lettura"},
    {"save_template_head", "", [](T& t) {
         return fmt::format(R"({{"cmd": "save_template_head", "sheet": {}, "head": {{"name": "Altra"}}}})", t.template_tab());
     }, "template in sola lettura", "template in sola lettura"},
    {"export_template", "", [](T&) { return std::string(R"({"cmd": "export_template", "id": 1})"); },
     "esportazione non permessa", "esportazione non permessa"},
    {"save_composition", "", [](T& t) {
         return fmt::format(R"({{"cmd": "save_composition", "sheet": {}, "description": "Chiusura"}})", t.composition());
     }, "composizione in sola lettura", "composizione in sola lettura"},
    // Days: saves, moves, deletions, imports, generation and exports.
    {"schedule_day", "with changes", [](T& t) {
         // Moving to another date is refused here because the sheet holds an unsaved deletion. The
         // case is named for that condition, which changed_day sets up.
         return fmt::format(R"({{"cmd": "schedule_day", "sheet": {}, "date": "2024-01-06"}})", t.changed_day());
     }, "palinsesto in sola lettura", "palinsesto in sola lettura"},
    {"save_schedule", "", [](T& t) {
         return fmt::format(R"({{"cmd": "save_schedule", "sheet": {}}})", t.changed_day());
     }, "palinsesto in sola lettura", "palinsesto in sola lettura"},
    {"delete_schedule_day", "", [](T& t) {
         return fmt::format(R"({{"cmd": "delete_schedule_day", "sheet": {}}})", t.day());
     }, "palinsesto in sola lettura", "palinsesto in sola lettura"},
    {"schedule_import", "", [](T& t) {
         return fmt::format(R"({{"cmd": "schedule_import", "sheet": {}, "mode": "add"}})", t.day());
     }, "palinsesto in sola lettura", "palinsesto in sola lettura"},
    {"schedule_import_adv", "", [](T& t) {
         return fmt::format(R"({{"cmd": "schedule_import_adv", "sheet": {}}})", t.day());
     }, "palinsesto in sola lettura", "palinsesto in sola lettura"},
    {"generate_day", "", [](T& t) {
         // Asks for the day that is already stored, with template 1, which places clock 1 on two
         // weekdays. A generation that got through would have stored rows to replace.
         return fmt::format(R"({{"cmd": "generate_day", "sheet": {}, "date": "2024-01-05", "template": 1}})", t.day());
     }, "palinsesto in sola lettura", "palinsesto in sola lettura"},
    {"save_generate_view", "", [](T& t) {
         // Filter 80 is the one kData stores for R1. This command names it by id, while the next
         // one names it by its description, Filtro.
         return fmt::format(R"({{"cmd": "save_generate_view", "sheet": {}, "filters": {{"shown": [80], "checked": [80]}}}})",
                            t.day());
     }, "palinsesto in sola lettura", "palinsesto in sola lettura"},
    {"save_filter_selection", "", [](T& t) {
         return fmt::format(R"({{"cmd": "save_filter_selection", "sheet": {}, "name": "Sera", "filters": ["Filtro"]}})", t.day());
     }, "palinsesto in sola lettura", "palinsesto in sola lettura"},
    {"export_schedule", "", [](T& t) {
         // With overwrite set, a file left by an earlier export can't be what stops the command.
         return fmt::format(R"({{"cmd": "export_schedule", "sheet": {}, "overwrite": true}})", t.day());
     }, "esportazione non permessa", "esportazione non permessa"},
    {"schedule_export_aux", "", [](T& t) {
         // The channel's auxiliary path is set here and not in SetUp, as this is the case that
         // uses it. The update runs before the snapshot, so it doesn't count as a change made by
         // the command.
         t.schema_->run(fmt::format("UPDATE zn_channel SET ExportPlaylist_AuxPath='{}' WHERE ID=1",
                                    (t.folder_.path() / "aux").string()));
         return fmt::format(R"({{"cmd": "schedule_export_aux", "sheet": {}}})", t.day());
     }, "esportazione non permessa", "esportazione non permessa"},
    {"export_playlists", "", [](T&) {
         return std::string(R"({"cmd": "export_playlists", "days": [{"channel": "R1", "date": "2024-01-05"}]})");
     }, "esportazione non permessa", "esportazione non permessa"},
    // The tools: the files' check (which writes the flags of what it finds missing; a reader
    // may run it), the offline export, backup and restore.
    {"check_files", "", [](T&) { return std::string(R"({"cmd": "check_files"})"); },
     "controllo dei file non permesso", nullptr},
    {"export_database", "", [](T&) { return std::string(R"({"cmd": "export_database"})"); },
     "esportazione non permessa", "esportazione non permessa"},
    {"database_backup", "", [](T&) { return std::string(R"({"cmd": "database_backup"})"); },
     "backup del database non permesso", "backup del database non permesso"},
    {"database_restore", "", [](T& t) {
         // The confirmation carries the schema's real name, so a wrong confirmation can't be the
         // cause of the refusal.
         return fmt::format(R"({{"cmd": "database_restore", "confirm": "{}"}})", t.schema_->name());
     }, "backup del database non permesso", "backup del database non permesso"},
    // Setup: a setup sheet, the general settings, users and their rights.
    {"save_setup", "of a setup table", [](T& t) {
         return fmt::format(R"({{"cmd": "save_setup", "sheet": {}, "values": {{"Name": "Disco"}}}})", t.sheet_of("source", 1));
     }, "source: sola lettura", "source: sola lettura"},
    {"save_setup", "of the users", [](T& t) {
         // User 2 is anna, not the user who sends the command, so the case is about changing
         // somebody else's account.
         return fmt::format(R"({{"cmd": "save_setup", "sheet": {}, "values": {{"UserType": "I"}}}})", t.sheet_of("users", 2));
     }, "users: sola lettura", "users: sola lettura"},
    {"save_setup", "of the general settings", [](T& t) {
         return fmt::format(R"({{"cmd": "save_setup", "sheet": {}, "values": {{}}}})",
                            t.opened(R"({"cmd": "open_general_settings"})"));
     }, "impostazioni generali non permesse", "impostazioni generali non permesse"},
    {"send_rights", "", [](T& t) {
         // Right 1 is anna's row for MENU-DB-CLIPS, and the command would copy it to ugo himself.
         // Its refusal shows that users whose rights were lowered can't write rights rows for
         // themselves.
         return fmt::format(R"({{"cmd": "send_rights", "grid": {}, "ids": [1], "user": "ugo", "channels": ["R1"]}})",
                            t.table_grid("userrights"));
     }, "diritti in sola lettura", "diritti in sola lettura"},
};

// Takes the parameter through WithParamInterface because the fixture already derives from a
// GoogleTest fixture. The int is the level, 1 or 2.
class EveryWrite : public WriteRights, public ::testing::WithParamInterface<std::tuple<Case, int>> {};

TEST_P(EveryWrite, IsRefusedWithNothingChanged) {
    const auto& [c, level] = GetParam();
    // Runs with full rights, since at level 1 the grids and sheets it needs could not be opened.
    // The text it returns already holds their ids, so the command later meets a tab that is open.
    const std::string command = c.prepare(*this);
    set_level(level);
    // Taken after set_level, which itself adds five rows to zn_userrights, and after prepare,
    // which may save a view or set a path. Taken earlier, it would report those as changes by the
    // refused command.
    const std::map<std::string, std::string> before = stored();
    // The whole reply is compared, so a refusal for another reason, such as a tab that is no
    // longer open, fails the test too.
    EXPECT_EQ(run(command, ugo_), invalid(level == 1 ? c.refused_hidden : c.refused_read_only)) << command;
    EXPECT_EQ(stored(), before);
}

// Pairs each case with the levels at which it must be refused. A case with both texts gives two
// tests; check_files, whose second text is null, gives one.
std::vector<std::tuple<Case, int>> cases_and_levels() {
    std::vector<std::tuple<Case, int>> all;
    for (const Case& c : kCases) {
        all.emplace_back(c, 1);
        // A null text means that a reader may run the command, so there is no refusal to compare
        // with at level 2.
        if (c.refused_read_only) all.emplace_back(c, 2);
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Commands, EveryWrite, ::testing::ValuesIn(cases_and_levels()),
                         [](const ::testing::TestParamInfo<EveryWrite::ParamType>& info) {
                             const Case& c = std::get<0>(info.param);
                             // Gives, for example, save_element_of_many_level2, and delete__level1
                             // for a case without a second part. The level at the end keeps the
                             // two tests of one case apart.
                             std::string name = std::string(c.command) + "_" + c.what;
                             // GoogleTest takes letters, digits and underscores in these names, so
                             // the spaces become underscores. The cast is needed because isalnum
                             // is undefined for a negative char.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name + "_level" + std::to_string(std::get<1>(info.param));
                         });

// What a reader keeps: their own last layout of a grid, and the database tools' information,
// which the page shows read-only.
TEST_F(WriteRights, AReaderKeepsTheirOwnLayoutAndSeesTheDatabaseTools) {
    // The grid is opened first and the rights lowered afterwards, as in the cases above, so both
    // parts of the test run on a session that became a reader while at work.
    const std::uint64_t songs = table_grid("songs");
    set_level(2);
    // This save_view has no name, unlike the refused one in kCases, and so it must succeed at
    // level 2.
    const json layout = parsed(run(fmt::format(R"({{"cmd": "save_view", "grid": {}, "view": {{}}}})", songs), ugo_));
    EXPECT_TRUE(layout.contains("Ok")) << layout.dump();
    const json tools = parsed(run(R"({"cmd": "database_info"})", ugo_));
    // An ASSERT, because the lines below read fields inside Ok and would mean nothing on a
    // refusal.
    ASSERT_TRUE(tools.contains("Ok")) << tools.dump();
    EXPECT_EQ(tools["Ok"]["database"], schema_->name());
    // The information is given, but it marks backup and export as not available to this user. The
    // reason for the export is the same text with which export_database is refused.
    EXPECT_FALSE(tools["Ok"]["backup"].get<bool>());
    EXPECT_FALSE(tools["Ok"]["export"].get<bool>());
    EXPECT_EQ(tools["Ok"].value("export_reason", ""), "esportazione non permessa");
}

// The routes table marks the commands that write; each has its case above, and no case sends
// a command the table says only reads.
TEST(WriteRightsCases, EveryWritingCommandOfTheRoutesHasItsCase) {
    // A set, because save_element and save_setup have several cases but are one command each.
    std::set<std::string> covered;
    for (const Case& c : kCases) covered.insert(c.command);
    // Builds the list of wire names by expanding each NUV_COMMAND entry of commands.def to its
    // first argument. The names keep the order of that file, and the loop below relies on it.
    constexpr const char* wire_names[] = {
#define NUV_COMMAND(wire_name, Variant, shape) wire_name,
#include "protocol/commands/commands.def"
    };
    std::set<std::string> writing;
    // Entry i of the routes is taken to be command i of commands.def. If the two orders differed,
    // a writing route would be reported under another command's name.
    for (std::size_t i = 0; i < std::size(engine::dispatching::kRoutes); ++i)
        if (engine::dispatching::kRoutes[i].effect == engine::dispatching::Effect::writes) writing.insert(wire_names[i]);
    // Equality works both ways: a newly added writing command without a case fails here, and so
    // does a case whose command the routes mark as reading.
    EXPECT_EQ(covered, writing);
}

}  // namespace write_rights_server_test
