// "schedule_import" into a day open in a schedule tab, on the MySQL catalog of the harness's
// MariaDB and a temporary import folder: the day's file found by the channel's folder setting
// and import kind, the questions before rows are replaced or added to and before hours changed
// by hand are overwritten, the import left in the tab (modified, one "Imported" undo step, not
// saved), its engine-log lines, a Latin-1 file, a missing or oversized file, the refusals.

#include "engine/core/engine.hpp"
#include "engine/core/tabs.hpp"
#include "engine/schedule/schedule_tabs.hpp"
#include "engine/schedule/state.hpp"
#include "schedule/daily/daily_model.hpp"
#include "fixtures.hpp"

#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace schedule_import_server_test {
namespace {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;
namespace fs = std::filesystem;

constexpr std::int64_t kHour = 3'600'000;

// RDX's day of Friday 5 January 2024 holds two songs; Saturday 6 January holds four notes, the
// third changed by hand in the clock of 10:00; Sunday 7 January holds notes changed by hand in
// the clocks of 10:00 and 11:00; Monday 8 January has no rows. The songs and clips are those
// the fixture files name (L'ETE equals L'ÉTÉ under the collation: only the named code counts).
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, UseCommonChannel) VALUES
  (1, 'RDX', 'Radio X', 0, 0, 1), (2, 'RDZ', 'Radio Z', 0, 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('bruno', 'b', 'M');
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Category, Track, Duration, MarkOut)
VALUES (1, 'RDX', 'S100', 'Blue Hour', 'Quartet', 'ROCK', 0, 180000, 180000),
       (2, 'RDX', 'L''ÉTÉ', 'L''été indien', '', 'POP', 0, 200000, 200000),
       (3, 'RDX', 'L''ETE', 'Lete plain', '', 'POP', 0, 200000, 200000),
       (4, 'RDX', '0012345', 'Track Song', '', 'ROCK', 3, 150000, 150000),
       (5, 'RDX', 'S200', 'Second Rock', '', 'ROCK', 0, 160000, 160000),
       (6, 'RDX', '000AB12', 'Tempn Song', '', 'ROCK', 2, 170000, 170000);
INSERT INTO zn_clips (ID, Channel, Code, Title, Category)
VALUES (1, 'RDX', 'J1', 'Jingle One', 'JINGLE'), (2, 'RDX', 'J2', 'Jingle Two', 'JINGLE'),
       (3, 'RDX', 'N1', 'NEWS FLASH', 'NEWS'), (4, 'RDX', 'C"Q', 'Quote clip', 'SPOT');
INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Id_Id, ChannelDB, Title, Note,
    Duration, MarkOut, ClockBeginHour, RunTime, RunTimeEnd, ModifiedByUser) VALUES
  ('RDX', '2024-01-05', 1, 'zn_songs', 1, 'k1', 'RDX', 'Blue Hour', '', 180000, 180000, 0, 0, 180000, 0),
  ('RDX', '2024-01-05', 2, 'zn_songs', 5, 'k2', 'RDX', 'Second Rock', '', 160000, 160000, 0, 180000, 340000, 0),
  ('RDX', '2024-01-06', 1, 'NOTE', 0, 'd1', '', 'Nine', 'Nine', 0, 0, 32400000, 32400000, 32400000, 0),
  ('RDX', '2024-01-06', 2, 'NOTE', 0, 'd2', '', 'Ten', 'Ten', 0, 0, 36000000, 36000000, 36000000, 0),
  ('RDX', '2024-01-06', 3, 'NOTE', 0, 'd3', '', 'Ten more', 'Ten more', 0, 0, 36000000, 36000000, 36000000, 1),
  ('RDX', '2024-01-06', 4, 'NOTE', 0, 'd4', '', 'Noon', 'Noon', 0, 0, 43200000, 43200000, 43200000, 0),
  ('RDX', '2024-01-07', 1, 'NOTE', 0, 'e1', '', 'Ten', 'Ten', 0, 0, 36000000, 36000000, 36000000, 1),
  ('RDX', '2024-01-07', 2, 'NOTE', 0, 'e2', '', 'Eleven', 'Eleven', 0, 0, 39600000, 39600000, 39600000, 1);
)";

std::string fixture_text(const std::string& name) {
    std::ifstream in(nuv::testing::fixture_path("schedule/playlist_import") / name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ScheduleImportOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override {
        start("engine_schedule_import", kData);
        anna_ = login("anna");
    }

    // The channel's import folder setting and kind; the stop-set options of the fixture files'
    // reviewed expectations.
    void import_settings(const std::string& folder, std::string_view type, bool stopset = false,
                         std::int64_t stopset_to = 30000) {
        schema_->run(fmt::format("UPDATE zn_channel SET PathImportPlaylist='{}', ImportPlaylist_Type='{}', "
                                 "ImportPlaylist_Stopset={}, ImportPlaylist_StopsetRange_From=-300000, "
                                 "ImportPlaylist_StopsetRange_To={} WHERE Acronym='RDX'",
                                 folder, type, stopset ? 1 : 0, stopset_to));
    }
    // The import folder, ending with its separator as the setting is written.
    std::string import_folder() const { return (folder_.path() / "import").string() + "/"; }
    fs::path put_file(const std::string& name, std::string_view bytes) { return folder_.write(fs::path("import") / name, bytes); }

    json open_day(const std::string& date, const std::string& session) {
        json opened = parsed(run(json{{"cmd", "open_schedule"}, {"date", date}}.dump(), session));
        EXPECT_TRUE(opened.contains("Ok")) << opened.dump();
        return opened["Ok"];
    }
    std::uint64_t sheet_of(const std::string& date) { return open_day(date, anna_).value("sheet", std::uint64_t{0}); }

    std::string import(std::uint64_t sheet, std::string_view members = "", const std::string* session = nullptr) {
        return run(fmt::format(R"({{"cmd": "schedule_import", "sheet": {}{}}})", sheet, members), session ? *session : anna_);
    }
    json imported(std::uint64_t sheet, std::string_view members = "") {
        json answer = parsed(import(sheet, members));
        EXPECT_TRUE(answer.contains("Ok")) << answer.dump();
        return answer["Ok"];
    }

    engine::OpenSchedule& tab(std::uint64_t sheet) {
        return static_cast<engine::OpenSchedule&>(*engine_->tabs.at(sheet).state);
    }
    std::vector<std::string> titles(std::uint64_t sheet) {
        std::vector<std::string> found;
        for (const catalog::DailyRow& row : tab(sheet).day.rows.rows()) found.push_back(row.title);
        return found;
    }
    std::string stored_rows(const std::string& date) {
        return first_column("SELECT COUNT(*) FROM " + schema_->name() + ".zn_playlist WHERE DT_Element='" + date + "'")
            .at(0);
    }

    std::string anna_;
};

// The day's file: the folder setting as written, the name of the kind and the date right after
// it, "\" read as "/"; no file for a type that names no kind.
TEST(ImportFilePath, FollowsTheFolderSettingAndTheKind) {
    struct Case {
        std::string folder;
        std::string type;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"/data/pl", "", "/data/pl05-01-24.txt"},
        {"/data/pl/", "1", "/data/pl/2024-01-05.txt"},
        {"/data/pl/", "TEMP", "/data/pl/2024-01-05.txt"},
        {"/data/pl/", "TEMPN", "/data/pl/050124.out"},
        {"/data/pl/", "ONLYSONG", "/data/pl/20240105.sch"},
        {"/data/pl/", "COMPLETE", "/data/pl/20240105.sch"},
        {"\\\\regia\\pl\\", "", "//regia/pl/05-01-24.txt"},
        {"/data/pl/", "complete", std::nullopt},
        {"/data/pl/", "XML", std::nullopt},
    };
    for (const Case& c : cases) {
        catalog::PlaylistImportSettings settings;
        settings.path = c.folder;
        settings.import_type = c.type;
        const std::optional<fs::path> path = engine::import_file_path(settings, domain::Date{2024, 1, 5});
        ASSERT_EQ(path.has_value(), c.path.has_value()) << c.folder << " " << c.type;
        if (path) {
            EXPECT_EQ(path->string(), *c.path) << c.type;
        }
    }
}

// Kind 1 into a day with rows: asked first, nothing imported or logged; "replace" replaces the
// rows in the tab only (modified, "Imported", the stored day untouched, the lines logged);
// "add" appends without asking. Rows that came in carry new row ids and keys of their own.
TEST_F(ScheduleImportOnDatabase, ReplaceQuestionThenReplaceAndAdd) {
    import_settings(import_folder(), "1", true, 600000);
    const fs::path file = put_file("2024-01-05.txt", fixture_text("kind1.txt"));
    const json opened = open_day("2024-01-05", anna_);
    EXPECT_EQ(opened["import_playlist"], true);
    EXPECT_EQ(opened["state"]["import_ready"], true);
    const std::uint64_t sheet = opened["sheet"];

    const json asked = imported(sheet);
    EXPECT_EQ(asked["import_ask"], json({{"kind", "replace"}}));
    EXPECT_EQ(asked["count"], 2);
    EXPECT_EQ(asked["modified"], false);
    EXPECT_EQ(todays_log().find("Import Playlist"), std::string::npos);

    const json replaced = imported(sheet, R"(, "mode": "replace")");
    EXPECT_FALSE(replaced.contains("import_ask"));
    EXPECT_EQ(replaced["count"], 12);  // the reviewed rows of kind1.txt
    EXPECT_EQ(replaced["modified"], true);
    EXPECT_EQ(replaced["undo"].at(0), "Imported");
    EXPECT_FALSE(replaced.contains("notes"));
    EXPECT_EQ(stored_rows("2024-01-05"), "2");
    const std::string log = todays_log();
    const std::string path = file.generic_string();
    for (const std::string& line : std::vector<std::string>{
             "(Channel:RDX)(User=anna) Start Import Playlist from file " + path + "\r\n",
          "(Channel:RDX)(User=anna) Remove playlist already exist. Rows removed 2\r\n",
          "(Channel:RDX)(User=anna) End Import Playlist from file " + path + " Rows imported 12 / 13\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_LT(log.find("Start Import"), log.find("Remove playlist"));
    EXPECT_LT(log.find("Remove playlist"), log.find("End Import"));

    const json added = imported(sheet, R"(, "mode": "add")");
    EXPECT_FALSE(added.contains("import_ask"));
    EXPECT_EQ(added["count"], 24);
    EXPECT_EQ(added["undo"].at(0), "Imported");
    EXPECT_EQ(added["undo"].at(1), "Imported");

    std::set<std::uint64_t> row_ids;
    std::set<std::string> keys;
    for (const catalog::DailyRow& row : tab(sheet).day.rows.rows()) {
        EXPECT_EQ(row.id, 0);
        EXPECT_FALSE(row.key.empty());
        row_ids.insert(row.row_id);
        keys.insert(row.key);
    }
    EXPECT_EQ(row_ids.size(), 24u);
    EXPECT_EQ(keys.size(), 24u);
    EXPECT_FALSE(row_ids.contains(0));
}

// COMPLETE over a day whose 10:00 clock holds a row changed by hand: the hour is asked about;
// an empty answer keeps it (its rows cancelled and logged), an answer naming it replaces it.
TEST_F(ScheduleImportOnDatabase, LockedHoursAskedThenAnswered) {
    import_settings(import_folder(), "COMPLETE");
    const fs::path file = put_file("20240106.sch", fixture_text("kind5_complete.sch"));
    const std::uint64_t sheet = sheet_of("2024-01-06");

    const json asked = imported(sheet, R"(, "mode": "replace")");
    EXPECT_EQ(asked["import_ask"], json({{"kind", "locked"}, {"hours", {10 * kHour}}}));
    EXPECT_EQ(asked["modified"], false);
    EXPECT_EQ(titles(sheet), (std::vector<std::string>{"Nine", "Ten", "Ten more", "Noon"}));

    const json kept = imported(sheet, R"(, "replace_locked": [])");
    EXPECT_FALSE(kept.contains("import_ask"));
    EXPECT_EQ(kept["modified"], true);
    EXPECT_EQ(kept["undo"].at(0), "Imported");
    EXPECT_EQ(kept["count"], 6);  // the reviewed day of kind5_complete.locked
    const std::vector<std::string> after = titles(sheet);
    EXPECT_EQ(std::count(after.begin(), after.end(), "Ten more"), 1);
    const std::string log = todays_log();
    const std::string path = file.generic_string();
    for (const std::string& line : std::vector<std::string>{
             "Playlist Import cancelled by user due to locked elements. [Hour=10:00:00]  [File=" + path + "]\r\n",
          "End Import Playlist from file " + path + " Rows imported 8 / 9 (Canceled by user 6 rows)\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

    // Closed unsaved, the day opens as it was stored; the hour allowed this time.
    EXPECT_EQ(parsed(close(sheet, anna_)).contains("Ok"), true);
    const std::uint64_t again = sheet_of("2024-01-06");
    EXPECT_EQ(titles(again), (std::vector<std::string>{"Nine", "Ten", "Ten more", "Noon"}));
    const json replaced = imported(again, R"(, "replace_locked": [36000000])");
    EXPECT_FALSE(replaced.contains("import_ask"));
    EXPECT_EQ(replaced["count"], 10);  // the reviewed day of kind5_complete.allowed
    const std::vector<std::string> allowed = titles(again);
    EXPECT_EQ(std::count(allowed.begin(), allowed.end(), "Ten more"), 0);
}

// Every hour of the file held by rows changed by hand and none allowed: nothing changes, the
// note says so, no undo step; the cancelled hours are still logged.
TEST_F(ScheduleImportOnDatabase, AllRowsRejectedNotesNothingImported) {
    import_settings(import_folder(), "COMPLETE");
    put_file("20240107.sch", fixture_text("kind5_complete.sch"));
    const std::uint64_t sheet = sheet_of("2024-01-07");
    const json state = imported(sheet, R"(, "replace_locked": [])");
    EXPECT_EQ(state["notes"], json({"Nessuna riga importata"}));
    EXPECT_EQ(state["modified"], false);
    EXPECT_EQ(state["undo"], json::array());
    EXPECT_EQ(titles(sheet), (std::vector<std::string>{"Ten", "Eleven"}));
    EXPECT_NE(todays_log().find("[Hour=11:00:00]"), std::string::npos);
}

// ONLYSONG into an empty day: no placeholder to fill, so no Start and End lines, and the note.
TEST_F(ScheduleImportOnDatabase, OnlySongIntoAnEmptyDayWritesNoFrame) {
    import_settings(import_folder(), "ONLYSONG");
    put_file("20240108.sch", fixture_text("kind4_onlysong.sch"));
    const std::uint64_t sheet = sheet_of("2024-01-08");
    const json state = imported(sheet);
    EXPECT_FALSE(state.contains("import_ask"));
    EXPECT_EQ(state["notes"], json({"Nessuna riga importata"}));
    EXPECT_EQ(todays_log().find("Import Playlist"), std::string::npos) << todays_log();
}

// The refresh after an import fails (the voice-over table of a row of the day can no longer be
// read): the import is undone whole, the day as it was, unmodified, without an undo step or a
// line in the log; with the table readable again the same import is one step.
TEST_F(ScheduleImportOnDatabase, AFailedRefreshLeavesTheDayAsItWas) {
    schema_->run("INSERT INTO zn_voiceover (ID, Channel, Code, Title) VALUES (1, 'RDX', 'V1', 'Voce');"
                 "INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Id_Id, ChannelDB,"
                 " Title, Duration, MarkOut) VALUES ('RDX', '2024-01-08', 1, 'zn_voiceover', 1, 'v1', 'RDX', '', 0, 0)");
    import_settings(import_folder(), "");
    put_file("08-01-24.txt", "10:00 Mattino\r\nS100     Blue Hour\r\n");
    const std::uint64_t sheet = sheet_of("2024-01-08");
    const std::vector<catalog::DailyRow> stored = tab(sheet).day.rows.snapshot();

    schema_->run("ALTER TABLE zn_voiceover CHANGE ID VoiceID int(11) NOT NULL AUTO_INCREMENT");
    const json failed = parsed(import(sheet, R"(, "mode": "add")"));
    ASSERT_TRUE(failed.contains("Err")) << failed.dump();
    // The server's own text ends with where it met the column, which differs between versions.
    EXPECT_TRUE(failed["Err"].value("reason", "").starts_with("database: Unknown column 'ID'")) << failed.dump();
    EXPECT_EQ(tab(sheet).day.rows.snapshot(), stored);
    EXPECT_FALSE(tab(sheet).day.modified);
    EXPECT_TRUE(schedule::daily::undo_labels(tab(sheet).day).undo.empty());
    EXPECT_EQ(todays_log().find("Import Playlist"), std::string::npos) << todays_log();

    schema_->run("ALTER TABLE zn_voiceover CHANGE VoiceID ID int(11) NOT NULL AUTO_INCREMENT");
    const json state = imported(sheet, R"(, "mode": "add")");
    EXPECT_EQ(state["modified"], true);
    EXPECT_EQ(state["undo"], json({"Imported"}));
    EXPECT_GT(tab(sheet).day.rows.size(), stored.size());
    EXPECT_NE(todays_log().find("End Import Playlist"), std::string::npos) << todays_log();
}

// A file that is not UTF-8 is Latin-1: its accented letters stay what they were.
TEST_F(ScheduleImportOnDatabase, Latin1FileKeepsItsLetters) {
    import_settings(import_folder(), "");
    put_file("08-01-24.txt", "10:00 Mattino\r\n         Caff\xE8 gi\xE0 pronto\r\n");
    const std::uint64_t sheet = sheet_of("2024-01-08");
    const json state = imported(sheet);
    EXPECT_EQ(state["modified"], true);
    const std::vector<std::string> found = titles(sheet);
    EXPECT_NE(std::find(found.begin(), found.end(), "Caffè già pronto"), found.end()) << json(found).dump();
}

// The folder setting "{tmp}/pl" with kind 0 looks for "{tmp}/pl05-01-24.txt": missing, it is
// logged as kind 3 and refused with the path. A file over the bound is refused before it is
// read, and is no missing file.
TEST_F(ScheduleImportOnDatabase, MissingAndOversizedFiles) {
    const std::string prefix = (folder_.path() / "pl").string();
    import_settings(prefix, "");
    const std::uint64_t sheet = sheet_of("2024-01-05");
    const std::string expected = prefix + "05-01-24.txt";
    EXPECT_EQ(import(sheet), invalid("File not found " + expected));
    EXPECT_NE(todays_log().find("(Channel:RDX)(Type:3)(User=anna) File not found " + expected + "\r\n"),
              std::string::npos)
        << todays_log();

    {
        std::ofstream(expected, std::ios::binary).put('x');
    }
    fs::resize_file(expected, engine::kMaxImportFileBytes + 1);
    EXPECT_EQ(import(sheet), invalid("File troppo grande: " + expected));
    fs::resize_file(expected, 0);
    fs::remove(expected);
    fs::create_directory(expected);
    EXPECT_EQ(import(sheet), invalid("File not found " + expected));
    EXPECT_EQ(titles(sheet), (std::vector<std::string>{"Blue Hour", "Second Rock"}));
}

// A link where the day's file is looked for, to a private file outside the import folder, or
// the import folder itself swapped for a link after the day was opened: no file is ready,
// nothing outside is read, the import answers "File not found" and the day stays as it was.
TEST_F(ScheduleImportOnDatabase, ALinkInTheImportFolderIsNoFile) {
    const fs::path outside = folder_.write("outside/2024-01-05.txt", fixture_text("kind1.txt"));
    fs::permissions(outside, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path folder = folder_.path() / "import";
    const std::string expected = import_folder() + "2024-01-05.txt";
    const struct {
        std::string why;
        fs::path link;
        fs::path target;
    } cases[] = {
        {"the day's file", folder / "2024-01-05.txt", outside},
        {"the import folder", folder, outside.parent_path()},
    };
    import_settings(import_folder(), "1");
    for (const auto& c : cases) {
        fs::remove_all(folder);
        put_file("2024-01-06.txt", "");  // the server looks at the folder first
        const json opened = open_day("2024-01-05", anna_);
        EXPECT_FALSE(opened["state"].value("import_ready", false)) << c.why;
        const std::uint64_t sheet = opened["sheet"];
        if (c.link == folder) fs::remove_all(folder);
        fs::create_symlink(c.target, c.link);
        EXPECT_EQ(import(sheet, R"(, "mode": "replace")"), invalid("File not found " + expected)) << c.why;
        EXPECT_EQ(titles(sheet), (std::vector<std::string>{"Blue Hour", "Second Rock"})) << c.why;
        EXPECT_FALSE(tab(sheet).day.modified) << c.why;
        EXPECT_EQ(parsed(close(sheet, anna_)).contains("Ok"), true) << c.why;
        const json again = open_day("2024-01-05", anna_);
        EXPECT_FALSE(again["state"].value("import_ready", false)) << c.why;
        EXPECT_EQ(parsed(close(again["sheet"].get<std::uint64_t>(), anna_)).contains("Ok"), true) << c.why;
    }
}

std::string repeated_lines(std::size_t count, std::string_view line) {
    std::string text;
    text.reserve(count * (line.size() + 2));
    for (std::size_t i = 0; i < count; ++i) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// A file that would leave the day more rows than a day may hold is refused before its rows
// are built, whichever reader it has: the answer names the bound, and the day, its undo
// steps, its modified mark and the engine log stay as they were. A file at the bound imports.
TEST_F(ScheduleImportOnDatabase, FileOverTheDaysBoundIsRefused) {
    const std::size_t bound = schedule::editing::kMaxRows;
    const std::string refusal = invalid(
        "troppe righe: un giorno ne tiene al più 10000 e il file della playlist ne porterebbe di più; "
        "nulla è stato importato, controlla il file");
    struct Case {
        std::string type;
        std::string file;
        std::string line;
        std::string members;
        std::uint64_t rows_at_the_bound;
    };
    const Case cases[] = {
        {"", "05-01-24.txt", "S100", R"(, "mode": "replace")", bound},
        {"COMPLETE", "20240105.sch", "SONG\tS100\tBlue Hour", "", bound},
        {"ONLYSONG", "20240105.sch", "SONG\tS100\tBlue Hour", "", 2},  // no placeholder to fill
    };
    for (const Case& c : cases) {
        import_settings(import_folder(), c.type);
        const std::uint64_t sheet = sheet_of("2024-01-05");
        put_file(c.file, repeated_lines(bound + 1, c.line));
        const std::string log = todays_log();
        EXPECT_EQ(import(sheet, c.members), refusal) << c.type;
        EXPECT_EQ(titles(sheet), (std::vector<std::string>{"Blue Hour", "Second Rock"})) << c.type;
        EXPECT_FALSE(tab(sheet).day.modified) << c.type;
        EXPECT_TRUE(schedule::daily::undo_labels(tab(sheet).day).undo.empty()) << c.type;
        EXPECT_EQ(todays_log(), log) << c.type;

        put_file(c.file, repeated_lines(bound, c.line));
        const json state = imported(sheet, c.members);
        EXPECT_EQ(state["count"], c.rows_at_the_bound) << c.type;
        EXPECT_EQ(parsed(close(sheet, anna_)).contains("Ok"), true) << c.type;
    }
    EXPECT_EQ(stored_rows("2024-01-05"), "2");
}

// The refusals, each before anything is read or changed.
TEST_F(ScheduleImportOnDatabase, Refusals) {
    put_file("2024-01-05.txt", fixture_text("kind1.txt"));
    const std::uint64_t sheet = sheet_of("2024-01-05");
    const std::string bruno = login("bruno");
    const std::uint64_t held = open_day("2024-01-05", bruno).value("sheet", std::uint64_t{0});
    struct Case {
        std::string folder;
        std::string type;
        std::uint64_t sheet;
        const std::string* session;
        std::string answer;
    };
    const Case cases[] = {
        {import_folder(), "1", held, &bruno, invalid("palinsesto in sola lettura")},
        {"", "1", sheet, &anna_, invalid("il canale non ha la cartella dei palinsesti (PathImportPlaylist)")},
        {import_folder(), "XML", sheet, &anna_, invalid("formato di import sconosciuto: XML")},
        {import_folder(), "1", held, &anna_, invalid("palinsesto non aperto (chiuso o scaduto)")},
    };
    for (const Case& c : cases) {
        import_settings(c.folder, c.type);
        EXPECT_EQ(import(c.sheet, R"(, "mode": "replace")", c.session), c.answer) << c.type;
    }
    EXPECT_EQ(titles(sheet), (std::vector<std::string>{"Blue Hour", "Second Rock"}));
    EXPECT_EQ(todays_log().find("Import Playlist"), std::string::npos);
}

}  // namespace
}  // namespace schedule_import_server_test
