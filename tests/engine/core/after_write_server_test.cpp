// What follows a write, path by path, on the MySQL catalog of the harness's MariaDB: every
// path that writes a table (a sheet's save, a change of many, a grid's deletion, a setup save,
// a send, a channel copy, a document's save) leaves behind the files that mirror that table for
// the playout system and the desktop program, and the users and rights read again, whichever
// path it was; and a document's save tells the grids of the tables it wrote.

#include "engine/core/change_events.hpp"
#include "engine/core/engine.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace after_write_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::parsed;
namespace fs = std::filesystem;

// RDX sends to TVX and copies tables from RDY. Clips 40 and 42 are split clips, 41 is not;
// commercial 30 plays today; bea is a second manager. The documents of RDX: clock 60 holds song
// 10, template 61 runs it on Mondays at 06:00, composition 62 plays it too; manual playlist 63,
// rule 70 and the day of 5 January 2024 with one note.
constexpr const char* kData = R"(
INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Disco', 0, ''), (2, 'Diretta', 1, '');
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES
  (1, 'RDX', 'Radio X', 0, 0), (2, 'TVX', 'Tele X', 1, 0), (3, 'RDY', 'Radio Y', 0, 0);
INSERT INTO zn_users (ID, User, Pwd, UserType) VALUES (1, 'anna', 'a', 'M'), (2, 'bea', 'b', 'M');
INSERT INTO zn_clips (ID, Channel, Code, Title, Artist) VALUES
  (40, 'RDX', 'K40', 'Alto', '#SPLIT:2:Top'), (41, 'RDX', 'K41', 'Basso', 'Nessuno'),
  (42, 'RDY', 'K42', 'Copia', '#SPLIT:3:Top');
INSERT INTO zn_automation (ID, Channel, Name) VALUES (50, 'RDX', 'Accendi'), (51, 'RDX', 'Spegni');
INSERT INTO zn_commercials (ID, Channel, Code, Title) VALUES (30, 'RDX', 'C30', 'Spot'), (31, 'RDX', 'C31', 'Altro');
INSERT INTO zn_commercials_scheduling (ID, IDCommercial, DateStart, DateEnd, Days, TimeList, Priority) VALUES
  (1, 30, CURDATE(), CURDATE(), '1111111', '930', 1);
INSERT INTO zn_settings (ID, Channel, Type, TableName, GroupName, Category, ID_Value, MixOut, ModeMixOut) VALUES
  (1, 'RDX', 1, 'songs', 'Pop', '', 0, 2000, 'Fade'), (2, 'RDX', 1, 'songs', 'Rock', '', 0, 1000, 'Fade');
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Duration) VALUES
  (10, 'RDX', 'S10', 'Dieci', 'Uno', 180000), (11, 'RDX', 'S11', 'Undici', 'Due', 200000);
INSERT INTO zn_clock_list (ID, Channel, Name, Duration) VALUES (60, 'RDX', 'Mattina', 3600000);
INSERT INTO zn_clock_element (ID_Clock, Channel, Position, Table_Element, ID_Element, Title, Duration) VALUES
  (60, 'RDX', 0, 'zn_songs', 10, 'Dieci', 180000);
INSERT INTO zn_template (ID, Channel, Name, Type) VALUES (61, 'RDX', 'Settimana', 0);
INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour) VALUES
  (101, 'RDX', 61, 60, 1, 21600000);
INSERT INTO zn_compositions (ID, Channel, Description) VALUES (62, 'RDX', 'Mattino');
INSERT INTO zn_compositions_detail (IDComposition, Position, Table_Element, ID_Element, Duration, Mode, Command,
    ValidityTime, Chain, ValidityDayOfWeek, ValidityGroup, GainDB, Agc) VALUES
  (62, 1, 'zn_songs', 10, 180000, 'F', '', 0, 0, 255, 0, 0, 0);
INSERT INTO zn_manual_playlist (ID, Channel, Description, Duration) VALUES (63, 'RDX', 'Estate', 0);
INSERT INTO zn_rules (ID, Channel, Description) VALUES (70, 'RDX', 'Niente doppioni');
INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Title, Note, Duration, Id_Id) VALUES
  ('RDX', '2024-01-05', 1, 'NOTE', 0, 'Buongiorno', 'Buongiorno', 5000, 'n1');
)";

// Works as a toolbox for the cases: each helper sends the commands of one way of writing and
// checks the replies as it goes. Everything is public because the writes are free lambdas that get
// the fixture by reference; they call these helpers and read anna_ from outside the class.
class AfterWriteOnDatabase : public nuv::testing::EngineOnDatabase {
public:
    using EngineOnDatabase::run;

    // Runs before each case. The order matters: the login needs anna's account, which is one of
    // the rows kData puts in zn_users.
    void SetUp() override {
        start("engine_after_write", kData);
        anna_ = login("anna");
    }

    // An error reply fails the test with its full text but does not stop it here: the caller gets
    // a null json. Reading a member of that with value() throws, so no command goes out with an
    // invented sheet number.
    json ok(const std::string& reply) {
        json value = parsed(reply);
        EXPECT_TRUE(value.contains("Ok")) << reply;
        return value.contains("Ok") ? value["Ok"] : json();
    }
    // The default is an unsigned 64-bit zero so that value() returns that type and not an int; an
    // Ok reply without a sheet gives 0.
    std::uint64_t sheet_of(const json& opened) { return opened.value("sheet", std::uint64_t{0}); }

    // The writes, each through its command as a client sends it.
    void save(std::string_view table, std::int64_t id, std::string_view values) {
        // The grid is opened first, since its number goes into the command; the doubled braces are
        // fmt's escape for single ones. With grid 7 and id 41 the text sent is {"cmd":
        // "open_element", "grid": 7, "id": 41}.
        const json sheet =
            ok(run(fmt::format(R"({{"cmd": "open_element", "grid": {}, "id": {}}})", grid(table, anna_), id), anna_));
        // The base must be named: the save declared here hides the one of EngineOnDatabase, which
        // takes a sheet number, the members as text and the session.
        ok(EngineOnDatabase::save(sheet_of(sheet), fmt::format(R"("values": {})", values), anna_));
    }
    // Takes the ids as the text of a JSON array, such as "[40, 41]". One sheet is opened for all
    // of them and saved as a single record's is; only the opening command differs from save.
    void change_many(std::string_view table, std::string_view ids, std::string_view values) {
        const json sheet =
            ok(run(fmt::format(R"({{"cmd": "open_elements", "grid": {}, "ids": {}}})", grid(table, anna_), ids),
                   anna_));
        ok(EngineOnDatabase::save(sheet_of(sheet), fmt::format(R"("values": {})", values), anna_));
    }
    void remove(std::string_view table, std::string_view ids) {
        const json deleted =
            ok(run(fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": {}}})", grid(table, anna_), ids), anna_));
        // An Ok alone is not enough: with an empty "deleted" list no row would have gone, and the
        // case would then judge files after a write that never took place.
        EXPECT_FALSE(deleted["deleted"].empty()) << deleted.dump();
    }
    // Takes a grid already open, so that a caller can prepare it first, as the settings case does
    // with mixes(). The sheet opens as for a plain save, but the values go through "save_setup",
    // and they are a whole JSON object.
    void save_setup(std::uint64_t grid, std::int64_t id, std::string_view values) {
        const json sheet = ok(run(fmt::format(R"({{"cmd": "open_element", "grid": {}, "id": {}}})", grid, id), anna_));
        ok(run(fmt::format(R"({{"cmd": "save_setup", "sheet": {}, "values": {}}})", sheet_of(sheet), values), anna_));
    }
    // For tables whose grid needs no preparation. The type of the first argument picks the
    // overload: a number is an open grid, a text is a table to open one on.
    void save_setup(std::string_view table, std::int64_t id, std::string_view values) {
        save_setup(grid(table, anna_), id, values);
    }
    // The grid of the settings' mixes, whose rows are those of settings 1's kind.
    std::uint64_t mixes() {
        const std::uint64_t mixes = grid("settings", anna_);
        // The parent is written straight into the engine's state, not sent by a command. at()
        // throws when the grid is not open, where operator[] would quietly add an entry.
        engine_->open_grids.at(mixes).parent = std::pair{nuv::catalog::TableRef("settings"), std::int64_t{1}};
        return mixes;
    }
    // Sends one row to TVX, so the files such a case expects lie under Data/TVX and not under the
    // RDX folder.
    void send(std::string_view table, std::int64_t id) {
        ok(run(fmt::format(R"({{"cmd": "send", "grid": {}, "ids": [{}], "table": "{}", "channels": ["TVX"]}})",
                           grid(table, anna_), id, table),
               anna_));
        // One id was sent, so exactly one row must have been imported. The wait also keeps the
        // case from looking for files while the job still runs.
        EXPECT_EQ(wait_for_the_job().value("imported", 0), 1);
    }
    // The job's status once it ended.
    json wait_for_the_job() {
        json status;
        // Asks up to 2000 times with 5 ms between, so it gives up after about 10 seconds of
        // sleeping. A status without "running" counts as ended.
        for (int i = 0; i < 2000; ++i) {
            status = ok(run(R"({"cmd": "import_status"})", anna_));
            if (!status.value("running", false)) return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The failure is recorded without ending the test; the caller goes on with the last
        // status, which the message shows too.
        ADD_FAILURE() << "the job did not end: " << status.dump();
        return status;
    }

    void copy_from_rdy(std::string_view table) {
        // The command names only the channel copied from. The clips case looks for its file under
        // Data/RDX, the channel copied to, where clip 42 of RDY arrives as a split clip.
        ok(run(fmt::format(R"({{"cmd": "channel_copy", "source": "RDY", "tables": ["{}"]}})", table), anna_));
        wait_for_the_job();
    }

    // A document's tab opened by its command, and a command on it.
    std::uint64_t tab(std::string_view open) { return sheet_of(ok(run(open, anna_))); }
    // The members are JSON text without braces, put after the sheet's number. The comma is added
    // only when there are some, since a trailing one would break the JSON: on(5, "save_schedule")
    // sends {"cmd": "save_schedule", "sheet": 5}.
    void on(std::uint64_t sheet, std::string_view command, std::string_view members = "") {
        ok(run(fmt::format(R"({{"cmd": "{}", "sheet": {}{}{}}})", command, sheet, members.empty() ? "" : ", ", members),
               anna_));
    }
    // Here id is not a number but the rest of the command's members, leading comma included: ",
    // "id": 62" opens that record, and an empty text sends no id at all, as the rules case does.
    std::uint64_t element_tab(std::string_view table, std::string_view id) {
        return tab(fmt::format(R"({{"cmd": "open_element", "grid": {}{}}})", grid(table, anna_), id));
    }

    // The tables the last command told changed, in order.
    std::vector<std::string> announced() const {
        // Other kinds of event are passed over. Order and repeats are kept, so a table told twice
        // stands here twice and fails a comparison that expects it once.
        std::vector<std::string> tables;
        for (const engine::SeqEvent& event : events_)
            if (const auto* changed = std::get_if<engine::TableChanged>(&event.event))
                tables.emplace_back(changed->table.name());
        return tables;
    }

    // bea's user type as the engine holds it; none when the engine knows no bea.
    std::string bea() const {
        // Looks at the accounts in the engine's memory, not at the database: a row changed in
        // zn_users shows here only once the engine has read its users again.
        for (const catalog::UserAccount& account : engine_->rights.users)
            if (account.user == "bea") return account.user_type;
        return "none";
    }

    // The session the login gave, sent with each command of the helpers; empty until SetUp has
    // run.
    std::string anna_;
};

// One write and what must hold after it. The path is only a label and does not choose how the
// write is done; path and table together form the test's name, so each pair must be unique and
// made of letters, digits and underscores.
struct Case {
    const char* path;
    const char* table;
    // A plain function pointer, so a lambda given here can capture nothing: whatever it needs
    // comes through the fixture or stands in its own text.
    void (*write)(AfterWriteOnDatabase&);
    // Under the shared folder, each there after the write and none before it.
    std::vector<const char*> files;
    // bea's user type as the engine holds it after the write.
    const char* bea;
    // The tables the write's last command told changed, in order; not looked at when empty (a
    // job's end tells them on a later turn).
    std::vector<const char*> announced = {};
};

// GoogleTest finds this by the argument's namespace and prints a failing parameter as "save of
// clips" instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.path << " of " << c.table; }

class AfterEveryWrite : public AfterWriteOnDatabase, public ::testing::WithParamInterface<Case> {};

TEST_P(AfterEveryWrite, LeavesTheTablesFilesAndRightsInStep) {
    const Case& c = GetParam();
    // A file already there would let the check after the write pass whatever the write did, so the
    // test stops here, before writing.
    for (const char* file : c.files) ASSERT_FALSE(fs::exists(shared() / file)) << file;
    c.write(*this);
    // Expected, not asserted, so that one run names each missing file and still checks the rights
    // and the announcements.
    for (const char* file : c.files) EXPECT_TRUE(fs::exists(shared() / file)) << file;
    // Checked for writes of other tables too: there bea must still be "M", as kData made her. Only
    // the two users cases expect something else, "I" after the setup save and "none" after the
    // deletion.
    EXPECT_EQ(bea(), c.bea);
    if (!c.announced.empty()) {
        // The case holds C strings; they become std::string so that texts are compared and not
        // pointers. The order counts as well.
        EXPECT_EQ(announced(), std::vector<std::string>(c.announced.begin(), c.announced.end()));
    }
}

// Paths below the shared folder, named here because several cases expect them. A channel's files
// carry its acronym, so the send cases spell out the same paths with TVX in place of RDX.
constexpr const char* kAddXml = "Data/RDX/ADVBanner/ADD.xml";
constexpr const char* kAutomations = "Data/RDX/Events/zn_automation/List.xml";
constexpr const char* kSchedule = "Data/RDX/ADVBanner/CommercialsSchedule.xml";
constexpr const char* kSources = "Data/Database/zn_source.txt";
constexpr const char* kSourceConfiguration = "Config/Source_Configuration.xml";
constexpr const char* kSettings = "Data/Database/RDX/zn_settings.txt";

using T = AfterWriteOnDatabase;

// The ids in the cases are those of the rows in kData, so a change there must be followed here.
// The last argument names the tests, for instance save_clips or document_rules.
INSTANTIATE_TEST_SUITE_P(
    PathsAndTables, AfterEveryWrite,
    ::testing::Values(
        Case{"save", "clips", [](T& t) { t.save("clips", 41, R"({"Artist": "#SPLIT:1:Top"})"); }, {kAddXml}, "M"},
        Case{"change_of_many", "clips", [](T& t) { t.change_many("clips", "[40, 41]", R"({"Category": "Jingle"})"); },
             {kAddXml}, "M"},
        Case{"deletion", "clips", [](T& t) { t.remove("clips", "[41]"); }, {kAddXml}, "M"},
        // The copy of a split clip is a split clip of the channel it went to.
        Case{"send", "clips", [](T& t) { t.send("clips", 40); }, {"Data/TVX/ADVBanner/ADD.xml"}, "M"},
        Case{"channel_copy", "clips", [](T& t) { t.copy_from_rdy("clips"); }, {kAddXml}, "M"},
        Case{"save", "automation", [](T& t) { t.save("automation", 50, R"({"Name": "Accendi ora"})"); }, {kAutomations},
             "M"},
        Case{"change_of_many", "automation",
             [](T& t) { t.change_many("automation", "[50, 51]", R"({"Category": "Luci"})"); }, {kAutomations}, "M"},
        Case{"deletion", "automation", [](T& t) { t.remove("automation", "[51]"); }, {kAutomations}, "M"},
        Case{"send", "automation", [](T& t) { t.send("automation", 50); }, {"Data/TVX/Events/zn_automation/List.xml"},
             "M"},
        Case{"save", "commercials", [](T& t) { t.save("commercials", 30, R"({"Title": "Spot due"})"); }, {kSchedule},
             "M"},
        Case{"change_of_many", "commercials",
             [](T& t) { t.change_many("commercials", "[30, 31]", R"({"Category": "Spot"})"); }, {kSchedule}, "M"},
        Case{"deletion", "commercials", [](T& t) { t.remove("commercials", "[31]"); }, {kSchedule}, "M"},
        Case{"send", "commercials", [](T& t) { t.send("commercials", 30); },
             {"Data/TVX/ADVBanner/CommercialsSchedule.xml"}, "M"},
        Case{"setup_save", "source", [](T& t) { t.save_setup("source", 2, R"({"Name": "Diretta due", "Type": 1})"); },
             {kSources, kSourceConfiguration}, "M"},
        Case{"deletion", "source", [](T& t) { t.remove("source", "[2]"); }, {kSources, kSourceConfiguration}, "M"},
        Case{"setup_save", "channel",
             [](T& t) { t.save_setup("channel", 2, R"({"Name": "Tele X due", "Type": 1})"); },
             {"Data/Database/zn_channel.txt", "Config/TVX"}, "M"},
        Case{"setup_save", "settings",
             [](T& t) {
                 // Two raw strings that the compiler joins into one JSON object. The sheet is
                 // opened on the grid of mixes(), and the save moves setting 1 from the group Pop
                 // to Jazz.
                 t.save_setup(t.mixes(), 1, R"({"TableName": "songs", "GroupName": "Jazz", "Category": "", )"
                                            R"("MixOut": "2", "ModeMixOut": "Fade"})");
             },
             {kSettings}, "M"},
        Case{"deletion", "settings",
             [](T& t) {
                 // remove() would open a settings grid of its own without the parent, so the
                 // command is written out here on the grid of mixes().
                 const std::string command = fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": [2]}})", t.mixes());
                 const json deleted = t.ok(t.run(command, t.anna_));
                 // Stricter than remove(): exactly row 2 must have gone, leaving setting 1 in
                 // place.
                 EXPECT_EQ(deleted["deleted"], json::parse("[2]")) << deleted.dump();
             },
             {kSettings}, "M"},
        Case{"setup_save", "users",
             [](T& t) { t.save_setup("users", 2, R"({"User": "bea", "Pwd": "", "UserType": "I"})"); }, {}, "I"},
        Case{"deletion", "users", [](T& t) { t.remove("users", "[2]"); }, {}, "none"},
        // The documents, each saved by its editor.
        Case{"document", "clock_list",
             [](T& t) { t.on(t.tab(R"({"cmd": "open_clock", "id": 60})"), "save_clock_head", R"("head": {"name": "Sera"})"); },
             {}, "M", {"clock_list"}},
        Case{"document", "clock_element",
             [](T& t) { t.on(t.tab(R"({"cmd": "open_clock", "id": 60})"), "clock_edit", R"("edit": {"op": "delete", "keys": [1]})"); },
             {}, "M", {"clock_element", "clock_list"}},
        Case{"document", "template",
             [](T& t) {
                 // Only the head changes, so template alone is expected and not template_week,
                 // whose rows the next case edits.
                 t.on(t.tab(R"({"cmd": "open_template", "id": 61})"), "save_template_head", R"("head": {"name": "Estate"})");
             },
             {}, "M", {"template"}},
        Case{"document", "template_week",
             [](T& t) {
                 // The key is the row's place in the open document, not its ID 101 in the table.
                 // The edit moves the start from 21600000 ms (06:00) to 07:00, and no save
                 // follows: the edit itself must write and tell template_week.
                 t.on(t.tab(R"({"cmd": "open_template", "id": 61})"), "template_edit",
                      R"("edit": {"op": "begin", "key": 1, "text": "07:00:00"})");
             },
             {}, "M", {"template_week"}},
        Case{"document", "compositions",
             [](T& t) { t.on(t.element_tab("compositions", R"(, "id": 62)"), "save_composition", R"("description": "Sera")"); },
             {"Data/RDX/Compositions/Sera.xml"}, "M", {"compositions"}},
        Case{"document", "manual_playlist",
             [](T& t) {
                 // The export is declined and the case lists no file, so it checks the new
                 // description's announcement and the rights only.
                 t.on(t.tab(R"({"cmd": "open_playlist", "id": 63})"), "save_playlist", R"("description": "Inverno", "export": false)");
             },
             {}, "M", {"manual_playlist"}},
        Case{"document", "playlist",
             [](T& t) { t.on(t.tab(R"({"cmd": "open_schedule", "date": "2024-01-05"})"), "save_schedule"); },
             {}, "M", {"playlist"}},
        Case{"document", "song_packet", [](T& t) { t.ok(t.run(R"({"cmd": "save_song_packet", "song": 10, "similar": [11]})", t.anna_)); },
             {}, "M", {"song_packet"}},
        Case{"document", "artist_packet",
             [](T& t) {
                 // Saved by a single command with no tab opened first. The id is null because
                 // kData holds no artist packet to name.
                 t.ok(t.run(R"({"cmd": "save_artist_packet", "packet": {"id": null, "artist": "Uno", "values": ["Due"]}})",
                            t.anna_));
             },
             {}, "M", {"artist_packet"}},
        Case{"document", "rules",
             [](T& t) {
                 // The tab is opened without an id, so rule 70 is not the one named. The rule goes
                 // with one detail, yet only the table rules is expected to be told.
                 t.on(t.element_tab("rules", ""), "save_rule",
                      R"("rule": {"description": "Artisti", "details": [{"rule_type": 0, "fieldname": "artist", "distance": 3600000}]})");
             },
             {}, "M", {"rules"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.path) + "_" + info.param.table; });

}  // namespace after_write_server_test
