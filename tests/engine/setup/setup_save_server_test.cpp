// Saving the setup sheets on the MySQL catalog of the harness's MariaDB: the form's times
// and lengths, a save that changes nothing, the guards that keep a manager, the channel's
// folders and default graphics, and the table text files the desktop program reads, written
// whole or not at all.

#include "catalog/filters/filter_queries.hpp"
#include "engine/core/engine.hpp"
#include "engine/setup/channel_folders.hpp"
#include "engine/setup/setup_save.hpp"
#include "engine/setup/table_exports.hpp"
#include "engine/setup/user_guards.hpp"
#include "engine_on_database.hpp"
#include "fixtures.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace setup_save_test {

using namespace nuv;
using nlohmann::json;
namespace fs = std::filesystem;
using nuv::testing::invalid;
using nuv::testing::parsed;

// anna and bea manage; xena's type is neither I nor M: she may edit the users without
// counting as a manager. RDX is a radio channel, TVP and TVL television channels (TVL's
// graphics folder holds its logo), ODD has an acronym that is no folder name.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, ImportPlaylist_StopsetRange_From) VALUES
  (1, 'RDX', 'Radio X', 0, 0, 0), (2, 'TVP', 'Tele P', 2, 0, 0), (3, 'TVL', 'Tele L', 1, 0, 0), (4, '../ODD', 'Strano', 2, 0, 0);
INSERT INTO zn_users (ID, User, Pwd, UserType) VALUES (1, 'anna', 'a', 'M'), (2, 'bea', 'b', 'M'), (3, 'xena', 'x', 'X');
INSERT INTO zn_source (ID, Name, Type, Path, Path1, Path2, Path3, CommandIn) VALUES
  (1, 'Disco', 0, 'D:\\Media\\', '', '', '', '3+7'), (2, 'Diretta €', 1, '', '', '', '', '');
INSERT INTO zn_automation (ID, Channel, Name) VALUES (1, 'RDX', 'Luci');
INSERT INTO zn_settings (ID, Channel, Type, TableName, GroupName, Category, ID_Value, MixOut, ModeMixOut) VALUES
  (1, 'RDX', 1, 'songs', 'Pop', '', 0, 2000, 'Fade');
INSERT INTO zn_origin (ID, Description) VALUES (1, 'Italia');
)";

// A check's refusal in its debug form; empty when it passed.
std::string refusal_of(const engine::EngineResult<void>& checked) {
    // The error's debug text is compared as a whole, so a case checks both the kind of refusal and
    // its wording, against the string that refused() builds.
    return checked ? std::string() : protocol::debug_text(checked.error());
}
// A null reason gives the same empty string that refusal_of() returns for a passed check, so one
// comparison covers both allowed and refused cases.
std::string refused(const char* reason) {
    return reason ? fmt::format("Invalid {{ reason: \"{}\" }}", reason) : std::string();
}

// The helpers send JSON commands through run() as a client would. context_of() is for the tests
// that call the guards directly, without a login.
class SetupSaveOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override { start("engine_setup_save", kData); }

    // The values are pasted in unquoted, so they must already be the text of a JSON object. The
    // reply comes back as raw text: a refusal is compared with invalid() as it stands, a success
    // goes through parsed() first.
    std::string save_setup(std::uint64_t sheet, std::string_view values, const std::optional<std::string>& session) {
        return run(fmt::format(R"({{"cmd": "save_setup", "sheet": {}, "values": {}}})", sheet, values), session);
    }
    // Gives the sheet number that save_setup() and close() expect. A reply without Ok is recorded
    // here with its full text, next to the open that caused it.
    std::uint64_t open_sheet(std::uint64_t grid, std::int64_t id, const std::optional<std::string>& session) {
        json sheet = open(grid, id, session);
        EXPECT_TRUE(sheet.contains("Ok")) << sheet.dump();
        return sheet["Ok"].value("sheet", std::uint64_t{0});
    }
    // Names come in the order of the events and repeats are kept, so comparing the whole list also
    // catches a table announced twice or one too many. Events of other kinds are skipped.
    std::vector<std::string> changed_tables() const {
        std::vector<std::string> tables;
        for (const engine::SeqEvent& event : events_)
            if (const auto* changed = std::get_if<engine::TableChanged>(&event.event)) tables.emplace_back(changed->table.name());
        return tables;
    }
    fs::path database() const { return shared() / "Data" / "Database"; }
    // The channel and session are fixed; the caller's name is the one thing a case varies.
    engine::SessionContext context_of(std::optional<std::string> user) const {
        return engine::SessionContext{"RDX", std::string("s"), std::move(user)};
    }
};

TEST_F(SetupSaveOnDatabase, ASaveThatChangesNothingClosesTheSheetAndAnnouncesNothing) {
    const std::string anna = login("anna");
    const std::uint64_t users = grid("users", anna);
    const std::uint64_t sheet = open_sheet(users, 2, anna);
    // User and UserType repeat what row 2 holds, and an empty Pwd means "keep the stored one", so
    // none of the three counts as a change.
    EXPECT_EQ(parsed(save_setup(sheet, R"({"User": "bea", "Pwd": "", "UserType": "M"})", anna)),
              json::parse(R"({"Ok": {"type": "saved", "id": 2, "inserted": false, "unchanged": true}})"));
    EXPECT_TRUE(changed_tables().empty());
    // Opening took the record's lock; it must be given back even though nothing was written.
    EXPECT_TRUE(locks().empty());
    // The first save closed the sheet, so its number is now refused like that of a sheet that is
    // not open.
    EXPECT_EQ(save_setup(sheet, "{}", anna), invalid("scheda non aperta (chiusa o scaduta)"));
}

TEST_F(SetupSaveOnDatabase, ASavedUserKeepsItsPasswordWhenLeftEmptyAndIsLoggedWithoutIt) {
    const std::string anna = login("anna");
    const std::uint64_t users = grid("users", anna);
    // The type goes in as a small i and must be stored as a capital I; this is the change that
    // makes the save a real one, while the empty password leaves "b" in place.
    json saved = parsed(save_setup(open_sheet(users, 2, anna), R"({"User": "bea", "Pwd": "", "UserType": "i"})", anna));
    // A missing key reads as null here, so this checks that a save which wrote something leaves
    // the flag out of its reply.
    EXPECT_EQ(saved["Ok"]["unchanged"], nullptr) << saved.dump();
    EXPECT_EQ(first_column("SELECT CONCAT(Pwd, '/', UserType) FROM zn_users WHERE ID=2"), (std::vector<std::string>{"b/I"}));
    EXPECT_EQ(changed_tables(), (std::vector<std::string>{"userrights", "users"}));  // the rights read again
    EXPECT_TRUE(locks().empty());

    // A new user: the password goes to the table, the log shows stars.
    json fresh = parsed(run(fmt::format(R"({{"cmd": "open_element", "grid": {}, "id": null}})", users), anna))["Ok"];
    // The sheet was opened with a null id, so the save inserts a row instead of updating one.
    json inserted = parsed(save_setup(fresh["sheet"], R"({"User": "carlo", "Pwd": "segreto", "UserType": "I"})", anna));
    EXPECT_TRUE(inserted["Ok"]["inserted"].get<bool>()) << inserted.dump();
    EXPECT_EQ(first_column("SELECT Pwd FROM zn_users WHERE User='carlo'"), (std::vector<std::string>{"segreto"}));
    // The log must still name the column: stars prove that the statement was logged with its
    // password masked, and the next check that the plain text appears nowhere else in the log.
    EXPECT_NE(todays_log().find("`Pwd`='***'"), std::string::npos) << todays_log();
    EXPECT_EQ(todays_log().find("segreto"), std::string::npos);
    // The rights of the open sessions follow at once.
    EXPECT_EQ(engine_->rights.users.size(), 4u);
}

TEST_F(SetupSaveOnDatabase, ARecordDeletedMeanwhileIsReportedNotTakenAsUnchanged) {
    const std::string anna = login("anna");
    const std::uint64_t sheet = open_sheet(grid("origin", anna), 1, anna);
    // The row goes away by direct SQL while the sheet is still open, so the engine can learn of it
    // only from the database when the save comes.
    schema_->run("DELETE FROM zn_origin WHERE ID=1");
    // The value sent equals the one the sheet was opened with. Without a look at the row itself,
    // the save could pass for one that changes nothing.
    EXPECT_EQ(save_setup(sheet, R"({"Description": "Italia"})", anna), invalid("elemento non trovato (forse cancellato)"));
}

TEST_F(SetupSaveOnDatabase, TimesAndLengthsAreReadOrRefusedWithTheirExample) {
    const std::string anna = login("anna");
    const std::uint64_t channels = grid("channel", anna);
    // A format string with two gaps, the stopset flag and the start of its range. The outer braces
    // of the JSON object are added at the call, since here they would be read as format
    // placeholders.
    const std::string channel = R"("Name": "Radio X", "Type": 0, "ImportPlaylist_Stopset": {}, "ImportPlaylist_StopsetRange_From": "{}",
        "ImportPlaylist_StopsetRange_To": "23:00:00")";
    struct Case {
        const char* stopset;
        const char* from;
        const char* stored;  // none: refused
    };
    // Times are stored in milliseconds with their sign: 30 minutes are 1800 s, so -1800000, and
    // 01:02:03 is 3600 + 120 + 3 = 3723 s. Sixty minutes are refused while the stopset is on; with
    // it off the text is not judged and 0 is stored. Blanks count as 0.
    const Case cases[] = {
        {"true", "-00:30:00", "-1800000"},
        {"true", "01:02:03", "3723000"},
        {"false", "00:60:00", "0"},
        {"true", "00:60:00", nullptr},
        {"true", "  ", "0"},
    };
    for (const Case& c : cases) {
        // A successful save closes its sheet, so each case opens the channel again.
        const std::uint64_t sheet = open_sheet(channels, 1, anna);
        const std::string reply = save_setup(sheet, "{" + fmt::format(fmt::runtime(channel), c.stopset, c.from) + "}", anna);
        if (!c.stored) {
            EXPECT_EQ(reply, invalid("Stopset range format must be HH:MM:SS")) << c.from;
            // A refused save leaves the sheet open with its lock. Left so, the next case would
            // find channel 1 locked and get a read-only sheet.
            close(sheet, anna);
            continue;
        }
        EXPECT_TRUE(parsed(reply).contains("Ok")) << c.from << ": " << reply;
        EXPECT_EQ(first_column("SELECT ImportPlaylist_StopsetRange_From FROM zn_channel WHERE ID=1"),
                  (std::vector<std::string>{c.stored}))
            << c.from;
    }

    // A default mix's transition time, in the channel's length format.
    const std::uint64_t mixes = grid("settings", anna);
    // The grid is opened straight by its table name, so the test gives it its parent by hand,
    // before a sheet is opened from it.
    engine_->open_grids.at(mixes).parent = std::pair{nuv::catalog::TableRef("settings"), std::int64_t{1}};
    const std::uint64_t mix = open_sheet(mixes, 1, anna);
    // A percent sign marks the gap, as the braces of the JSON would clash with a format string. It
    // has no quotes around it, so a case can put in a JSON null as well as a quoted text.
    const std::string values = R"({"TableName": "songs", "GroupName": "Pop", "Category": "", "MixOut": %, "ModeMixOut": "Fade"})";
    const auto with = [&](std::string_view length) {
        std::string text = values;
        text.replace(text.find('%'), 1, length);
        return text;
    };
    // Null is refused like a bad text, not taken as "leave the length alone". Neither refusal
    // closes the sheet, so the good value below is saved through the same one.
    for (const char* refused : {R"("abc")", "null"})
        EXPECT_EQ(save_setup(mix, with(refused), anna), invalid("Transition Time: valore non valido (per esempio 00:03:35,400)"))
            << refused;
    EXPECT_TRUE(parsed(save_setup(mix, with(R"("00:00:03,500")"), anna)).contains("Ok"));
    // Three seconds and 500 ms after the comma make 3500.
    EXPECT_EQ(first_column("SELECT MixOut FROM zn_settings WHERE ID=1"), (std::vector<std::string>{"3500"}));
}

TEST_F(SetupSaveOnDatabase, TheUserGuardsKeepTheCallersUserAndAManager) {
    using Values = std::vector<std::pair<std::string, domain::Value>>;
    // The record's name is "x" whatever the row, so the guard can recognise the caller's own user
    // only by the name stored under the id, not by the one being saved.
    const auto typed = [](const char* type) { return Values{{"User", domain::Value::text("x")}, {"UserType", domain::Value::text(type)}}; };
    struct Change {
        const char* caller;
        std::optional<std::int64_t> id;
        Values values;
        const char* refusal;  // none: allowed
    };
    // The caller's name matches in any letter case, and an empty type is no manager either.
    // Demoting bea passes because anna remains. Without an id the record is a new user, which
    // takes no manager away.
    const Change changes[] = {
        {"anna", 1, typed("I"), "il tuo utente non può smettere di essere di gestione"},
        {"ANNA", 1, typed(""), "il tuo utente non può smettere di essere di gestione"},
        {"anna", 1, typed("M"), nullptr},
        {"anna", 2, typed("I"), nullptr},  // anna stays a manager
        {"xena", 2, typed("I"), nullptr},  // anna stays a manager
        {"anna", std::nullopt, typed("I"), nullptr},
        {"anna", 99, typed("I"), nullptr},  // a row that is gone has no name
    };
    // The guard is asked directly and nothing is saved, so each case is judged on the same
    // starting rows, with both anna and bea as managers.
    for (const Change& c : changes)
        EXPECT_EQ(refusal_of(engine::check_user_change(*engine_, context_of(c.caller), c.id, c.values)), refused(c.refusal))
            << c.caller << " " << c.id.value_or(0);
    struct Deletion {
        const char* caller;
        std::vector<std::int64_t> ids;
        const char* refusal;
    };
    // Anna's list would also remove both managers, yet she is told about her own user: that check
    // comes first, wherever her id stands in the list. For xena the same two ids leave no manager,
    // while 1 with the unknown 77 still leaves bea.
    const Deletion deletions[] = {
        {"Anna", {2, 1}, "il tuo utente non si può cancellare"},
        {"xena", {1, 2}, "deve restare almeno un utente di gestione"},
        {"xena", {1, 77}, nullptr},
        {"anna", {2, 3}, nullptr},
    };
    for (const Deletion& d : deletions)
        EXPECT_EQ(refusal_of(engine::check_users_delete(*engine_, context_of(d.caller), d.ids)), refused(d.refusal))
            << d.caller;

    // Through the commands: xena demotes the last manager but one, then the last; deleting
    // one's own user from the grid is refused and deletes nothing.
    const std::string xena = login("xena");
    const std::uint64_t users = grid("users", xena);
    // After this save anna is the last manager, which the next refusal depends on.
    EXPECT_TRUE(parsed(save_setup(open_sheet(users, 2, xena), R"({"User": "bea", "UserType": "I"})", xena)).contains("Ok"));
    const std::uint64_t sheet = open_sheet(users, 1, xena);
    // Xena is changing someone else's user, so the refusal comes from the rule about the last
    // manager, not from the one about the caller's own.
    EXPECT_EQ(save_setup(sheet, R"({"User": "anna", "UserType": "I"})", xena),
              invalid("deve restare almeno un utente di gestione"));
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_users/1/REGIA"}));  // refused: the sheet stays open
    close(sheet, xena);
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": [3]}})", users), xena),
              invalid("il tuo utente non si può cancellare"));
    // A grid opened under the table's name in other letters is the same table and meets the
    // same guard (it once compared the name byte for byte, and such a grid deleted anyway).
    const std::uint64_t shouted = grid("USERS", xena);
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": [3]}})", shouted), xena),
              invalid("il tuo utente non si può cancellare"));
    // Still the three starting users: neither refused deletion removed a row.
    EXPECT_EQ(first_column("SELECT COUNT(*) FROM zn_users"), (std::vector<std::string>{"3"}));
}

TEST_F(SetupSaveOnDatabase, ChannelFoldersAndTheDefaultGraphics) {
    // TVL's folder must hold its logo before the folders are prepared, as a folder with something
    // in it gets no default graphics.
    fs::create_directories(shared() / "Graphics" / "TVL");
    std::ofstream(shared() / "Graphics" / "TVL" / "Logo.png") << "png";
    // Paths are taken relative to the folder and sorted, because a directory iterator gives its
    // entries in no fixed order.
    const auto files_under = [&](const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            names.push_back(fs::relative(entry.path(), folder).generic_string());
        std::sort(names.begin(), names.end());
        return names;
    };
    struct Case {
        std::int64_t id;
        std::vector<std::string> notes;
    };
    // Trouble with a channel comes back as a note, not as a failure. An acronym that would lead
    // out of the folder is noted and skipped; an id without a row gives no note.
    const Case cases[] = {
        {1, {}},
        {2, {}},
        {3, {}},
        {4, {"../ODD: sigla del canale non valida come nome di cartella"}},
        {99, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::prepare_channel_folders(*engine_, c.id), c.notes) << c.id;
    EXPECT_EQ(files_under(shared() / "Config"), (std::vector<std::string>{"RDX", "TVL", "TVP"}));
    // Radio channel RDX gets no graphics folder, TVL keeps just its logo, and TVP, which had no
    // folder, receives both default files.
    EXPECT_EQ(files_under(shared() / "Graphics"),
              (std::vector<std::string>{"TVL", "TVL/Logo.png", "TVP", "TVP/default-mixer.ml-cgc", "TVP/default-stream.ml-cgc"}));
    // The expected mixer is the fixture with its six-character {LOGO} mark replaced by the path of
    // TVP's logo. The path is written although no such file is there, as the listing above shows.
    std::string mixer = text_of(nuv::testing::fixture_path("setup/default-mixer.ml-cgc"));
    mixer.replace(mixer.find("{LOGO}"), 6, (shared() / "Graphics" / "TVP" / "Logo.png").generic_string());
    EXPECT_EQ(text_of(shared() / "Graphics" / "TVP" / "default-mixer.ml-cgc"), mixer);
    EXPECT_EQ(text_of(shared() / "Graphics" / "TVP" / "default-stream.ml-cgc"),
              text_of(nuv::testing::fixture_path("setup/default-stream.ml-cgc")));
    // A stream composition alone keeps the folder as it is.
    fs::remove(shared() / "Graphics" / "TVP" / "default-mixer.ml-cgc");
    EXPECT_TRUE(engine::prepare_channel_folders(*engine_, 2).empty());
    EXPECT_FALSE(fs::exists(shared() / "Graphics" / "TVP" / "default-mixer.ml-cgc"));

    // A saved channel's reply carries the notes of its folders; a Config that cannot be made
    // does not stop the graphics.
    std::ofstream(shared() / "Config" / "Blocca") << "a file where a folder belongs";
    // The row is added by SQL, so its folders are first attempted by the save below. The plain
    // file just made has the name its Config folder would need.
    schema_->run("INSERT INTO zn_channel (ID, Acronym, Name, Type) VALUES (5, 'Blocca', 'Bloccato', 2)");
    const std::string anna = login("anna");
    // The name differs from the stored one, so this is a real save and not one that changes
    // nothing.
    json saved = parsed(save_setup(open_sheet(grid("channel", anna), 5, anna), R"({"Name": "Bloccato due", "Type": 2})", anna));
    ASSERT_TRUE(saved.contains("Ok")) << saved.dump();
    ASSERT_EQ(saved["Ok"]["notes"].size(), 1u) << saved.dump();
    // The note starts with the path that could not be made; the text after the colon is left
    // unchecked.
    EXPECT_TRUE(saved["Ok"]["notes"][0].get<std::string>().starts_with((shared() / "Config" / "Blocca").string() + ": "));
    EXPECT_TRUE(fs::exists(shared() / "Graphics" / "Blocca" / "default-stream.ml-cgc"));
}

TEST_F(SetupSaveOnDatabase, TheTableFilesAreRewrittenWholeAndSchemaIniOnlyWhenItChanged) {
    EXPECT_TRUE(engine::export_setup_table(*engine_, "source").empty());
    const std::string table = text_of(database() / "zn_source.txt");
    // One line per row, without a heading, with tabs between columns and CRLF at the end. Empty
    // columns keep their tabs, so row 2 ends in five of them. The euro sign is the single byte
    // 0x80 of Windows-1252, not UTF-8.
    EXPECT_EQ(table, "1\tDisco\t0\tD:\\Media\\\t\t\t\t3+7\r\n2\tDiretta \x80\t1\t\t\t\t\t\r\n");
    const std::string schema = text_of(database() / "Schema.ini");
    EXPECT_NE(schema.find("[zn_source.txt]\r\nFormat=TabDelimited\r\n"), std::string::npos) << schema;
    const std::string sources = text_of(shared() / "Config" / "Source_Configuration.xml");
    EXPECT_NE(sources.find("<Row1>"), std::string::npos) << sources;
    EXPECT_NE(sources.find("<CommandIN>3+7</CommandIN>"), std::string::npos) << sources;

    // Another program's Schema.ini with other letter case and blanks: the same section, left
    // byte for byte; the table file follows the rows.
    std::string other = schema;
    // Runs at most once, as the step sets the position to the end value. The 19 characters
    // replaced are the length of "Format=TabDelimited"; the new text differs in letter case and
    // blanks alone.
    for (std::size_t at = other.find("Format=TabDelimited"); at != std::string::npos; at = std::string::npos)
        other.replace(at, 19, "FORMAT= tabdelimited ");
    // A foreign section goes in front, so the comparison below also shows that other programs'
    // entries survive. The stream is a temporary, closed at the end of the statement and so
    // flushed before the file is read back.
    std::ofstream(database() / "Schema.ini", std::ios::binary) << "[other.txt]\r\nCol1=A Long\r\n" << other;
    const std::string kept = text_of(database() / "Schema.ini");
    schema_->run("UPDATE zn_source SET Name='Disco due' WHERE ID=1");
    EXPECT_TRUE(engine::export_setup_table(*engine_, "source").empty());
    EXPECT_EQ(text_of(database() / "Schema.ini"), kept);
    EXPECT_NE(text_of(database() / "zn_source.txt").find("Disco due"), std::string::npos);

    // A full disk: the new files cannot be written, and both old ones stay whole.
    schema_->run("ALTER TABLE zn_source ADD COLUMN Extra varchar(10) DEFAULT 'e'");
    // The column just added changes the table's description, so this export has to write a new
    // Schema.ini too, and its failure can be tested along with the table file's.
    const std::string old_table = text_of(database() / "zn_source.txt");
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
    // write fail with an error, which the export can report.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = before;
    // Sixteen bytes are fewer than these files need. Only the soft limit is lowered, so the old
    // value can be set again without privileges.
    tiny.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    // The limit holds for the whole process, so no assertion stands between setting and restoring
    // it: a fatal one would return early and leave the later tests unable to write files.
    const std::vector<std::string> notes = engine::export_setup_table(*engine_, "source");
    // The limit goes back before the signal handler; the other way round, a write in between could
    // end the process.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, old_handler);
    // Two notes for three files: Schema.ini has none of its own, as it is written together with
    // the table file.
    ASSERT_EQ(notes.size(), 2u) << ::testing::PrintToString(notes);
    EXPECT_TRUE(notes[0].starts_with("zn_source.txt: ")) << notes[0];
    EXPECT_TRUE(notes[1].starts_with("Source_Configuration.xml: ")) << notes[1];
    EXPECT_EQ(text_of(database() / "Schema.ini"), kept);
    EXPECT_EQ(text_of(database() / "zn_source.txt"), old_table);
    // The folder's full listing shows that the failed attempt left no partial or temporary file
    // behind.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(database())) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Schema.ini", "zn_source.txt"}));
}

TEST_F(SetupSaveOnDatabase, SavedSettingsAreWrittenForTheirChannel) {
    const std::string anna = login("anna");
    const std::uint64_t mixes = grid("settings", anna);
    // As in the test of the lengths, the parent must be set before the sheet is opened.
    engine_->open_grids.at(mixes).parent = std::pair{nuv::catalog::TableRef("settings"), std::int64_t{1}};
    json saved = parsed(save_setup(open_sheet(mixes, 1, anna),
                                   R"({"TableName": "songs", "GroupName": "Rock", "Category": "", "MixOut": "2", "ModeMixOut": "Fade"})",
                                   anna));
    ASSERT_TRUE(saved.contains("Ok")) << saved.dump();
    // Settings belong to a channel, so their file lies in that channel's folder, unlike
    // zn_source.txt, which lies directly in the database folder.
    EXPECT_NE(text_of(database() / "RDX" / "zn_settings.txt").find("Rock"), std::string::npos);
    EXPECT_EQ(changed_tables(), (std::vector<std::string>{"settings"}));
}

TEST_F(SetupSaveOnDatabase, GridDeletionsPassTheGuardsAndRewriteTheTableFiles) {
    const std::string anna = login("anna");
    // Anna deletes bea, which the guards allow: it is not her own user, and she remains as a
    // manager.
    json deleted = parsed(run(fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": [2]}})", grid("users", anna)), anna));
    EXPECT_EQ(deleted["Ok"]["deleted"], json::parse("[2]")) << deleted.dump();
    // The rights in memory follow the deletion at once, from three users to two.
    EXPECT_EQ(engine_->rights.users.size(), 2u);

    deleted = parsed(run(fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": [2]}})", grid("source", anna)), anna));
    EXPECT_EQ(deleted["Ok"]["deleted"], json::parse("[2]")) << deleted.dump();
    EXPECT_EQ(text_of(database() / "zn_source.txt"), "1\tDisco\t0\tD:\\Media\\\t\t\t\t3+7\r\n");
    // The XML numbers its rows, so with one source left there must be no second row element.
    EXPECT_EQ(text_of(shared() / "Config" / "Source_Configuration.xml").find("Row2"), std::string::npos);

    // A channel is never deleted from its grid: its folders and its rows of every table go with
    // it, which the desktop program removes. Nothing is written, and no table is told changed.
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": [2]}})", grid("channel", anna)), anna),
              invalid("la cancellazione da channel non è prevista"));
    EXPECT_EQ(first_column(fmt::format("SELECT COUNT(*) FROM {}.zn_channel WHERE ID=2", schema_->name())),
              (std::vector<std::string>{"1"}));
    // No event of any kind is expected here, which is stricter than an empty changed_tables().
    EXPECT_TRUE(events_.empty());
}

TEST(SetupRecordUnchanged, ComparesTextsThenEmptyOverNullThenIntegers) {
    using domain::Value;
    // No engine or database is needed: the comparison works on a record and the stored values
    // alone.
    const std::map<std::string, Value> stored{{"Name", Value::text("Disco")}, {"Type", Value::integer(5)},
                                              {"Path", Value::null()}, {"Note", Value::text("a")}};
    struct Case {
        const char* column;
        Value value;
        bool unchanged;
    };
    // Column names match in any letter case, texts do not. "05" and the real 5.0 both equal the
    // stored integer 5, and an empty text equals NULL. A column missing from the stored row counts
    // as unchanged, so it cannot cause a write by itself.
    const Case cases[] = {
        {"name", Value::text("Disco"), true},  {"Name", Value::text("disco"), false}, {"Type", Value::text("05"), true},
        {"Type", Value::integer(6), false},    {"Path", Value::text(""), true},       {"Path", Value::text("x"), false},
        {"Missing", Value::text("x"), true},   {"Note", Value::text("b"), false},     {"Type", Value::real(5.0), true},
    };
    for (const Case& c : cases) {
        // The record holds a single column, so the answer for the whole record is the answer for
        // that column.
        const std::pair<std::string, Value> record[] = {{c.column, c.value}};
        EXPECT_EQ(engine::setup_record_unchanged(record, stored), c.unchanged) << c.column << " " << c.value.to_text();
    }
}

}  // namespace setup_save_test
