// The daily scheduler's missing-files check on save and after an export, the list of the rows
// whose files are missing, the note form of a day's row and the deletion of a day, on the MySQL
// catalog of the harness's MariaDB with a shared folder and a folder of media files.

#include "engine/core/change_events.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

namespace schedule_tools_test {

using namespace nuv;
using nlohmann::json;
namespace fs = std::filesystem;
using nuv::testing::invalid;
using nuv::testing::parsed;

// R1 checks its files on save, R2 does not. Source 1 is the media folder (its path is set by
// the test), source 2 a stream. Of the songs, 2 is missing, 6 is missing its radio file, 3 is
// a stream, 4 a path of the day's date and 5 on the stream source (all three not tested);
// clip 1 has no file name (its source's folder is no file), clip 2 a present file and a stream for its audio. Their MediaExist
// starts as the opposite of what the check finds. 25 December 2026 of R1 plays them all with
// a note; 26 December of R2 plays song 2. 5 January 2024 of R1 holds a note, a parametric row
// and a song.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, CheckMissingFilesOnPlaylistSave) VALUES
  (1, 'R1', 'Radio 1', 0, 0, 1), (2, 'R2', 'Radio 2', 0, 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M');
INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Archivio', 0, ''), (2, 'Diretta', 1, '');
INSERT INTO zn_songs (ID, Channel, Code, Title, Source, Filename, RadioFileAudio, MediaExist) VALUES
  (1, 'R1', 'S1', 'Uno', '1', 'a.mp3', '', 0), (2, 'R1', 'S2', 'Due', '1', 'gone.mp3', '', 1),
  (3, 'R1', 'S3', 'Tre', '1', 'http://radio/live', '', 0), (4, 'R1', 'S4', 'Quattro', '1', '<yyyy>\\<MM><dd>.mp3', '', 0),
  (5, 'R1', 'S5', 'Cinque', '2', 'gone.mp3', '', 0), (6, 'R1', 'S6', 'Sei', '1', 'a.mp3', 'gone.mp3', 1);
INSERT INTO zn_clips (ID, Channel, Code, Title, Source, Filename, FileAudio, MediaExist) VALUES
  (1, 'R1', 'C1', 'Sigla', '1', '', '', 1), (2, 'R1', 'C2', 'Stacco', '1', 'a.mp3', 'http://radio/clip', 0);
INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Title, Note, Duration, Id_Id) VALUES
  ('R1', '2026-12-25', 1, 'zn_songs', 1, 'Uno', '', 180000, 'k1'), ('R1', '2026-12-25', 2, 'zn_songs', 2, 'Due', '', 180000, 'k2'),
  ('R1', '2026-12-25', 3, 'zn_songs', 3, 'Tre', '', 180000, 'k3'), ('R1', '2026-12-25', 4, 'NOTE', 0, 'Annuncio', 'Annuncio', 0, 'k4'),
  ('R1', '2026-12-25', 5, 'zn_songs', 4, 'Quattro', '', 180000, 'k5'), ('R1', '2026-12-25', 6, 'zn_songs', 5, 'Cinque', '', 180000, 'k6'),
  ('R1', '2026-12-25', 7, 'zn_songs', 6, 'Sei', '', 180000, 'k7'), ('R1', '2026-12-25', 8, 'zn_clips', 1, 'Sigla', '', 10000, 'k8'),
  ('R1', '2026-12-25', 9, 'zn_clips', 2, 'Stacco', '', 10000, 'k9'), ('R1', '2026-12-25', 10, 'zn_songs', 2, 'Due', '', 180000, 'k10'),
  ('R2', '2026-12-26', 1, 'zn_songs', 2, 'Due', '', 180000, 'm1'),
  ('R1', '2024-01-05', 1, 'NOTE', 0, 'Buongiorno', 'Buongiorno', 5000, 'n1'),
  ('R1', '2024-01-05', 2, 'PARAMETRIC-Songs', 0, 'Songs', '', 0, 'n2'),
  ('R1', '2024-01-05', 3, 'zn_songs', 1, 'Uno', '', 180000, 'n3');
UPDATE zn_playlist SET MarkOut=5000 WHERE Id_Id='n1';
INSERT INTO zn_playlist_status (Channel, DT_Element, MissingTime) VALUES ('R1', '2024-01-05', 0);
)";

class ScheduleToolsOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override {
        start("engine_schedule_tools", kData);
        fs::create_directories(media());
        std::ofstream(media() / "a.mp3") << "audio";
        sql(fmt::format("UPDATE {}.zn_source SET Path='{}' WHERE ID=1", schema_->name(), media().string()));
    }

    fs::path media() const { return folder_.path() / "media"; }

    void sql(const std::string& statement) {
        auto conn = catalog_->backend().pool().acquire();
        ASSERT_TRUE(conn);
        ASSERT_TRUE((*conn)->execute(statement));
    }
    std::vector<std::string> column(const std::string& query) {
        std::vector<std::string> found;
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn);
        auto rows = (*conn)->query(query);
        EXPECT_TRUE(rows);
        for (db::Row row : *rows) found.push_back(db::column_text(row, db::ColumnRef(0)).value_or("NULL"));
        return found;
    }

    // Opens the day of the session's channel as its tab; the reply.
    json open_day(std::string_view date, const std::optional<std::string>& session) {
        return parsed(run(fmt::format(R"({{"cmd": "open_schedule", "date": "{}"}})", date), session));
    }
    std::uint64_t sheet_of(const json& opened) {
        EXPECT_TRUE(opened.contains("Ok")) << opened.dump();
        return opened["Ok"].value("sheet", std::uint64_t{0});
    }
    // The tables the last command told changed, in order.
    std::vector<std::string> changed_tables() const {
        std::vector<std::string> tables;
        for (const engine::SeqEvent& event : events_)
            if (const auto* changed = std::get_if<engine::TableChanged>(&event.event))
                tables.emplace_back(changed->table.name());
        return tables;
    }
};

TEST_F(ScheduleToolsOnDatabase, SaveReportsMissingFilesAndFlagsEveryExaminedElement) {
    const std::string session = login("anna", "R1");
    const std::uint64_t sheet = sheet_of(open_day("2026-12-25", session));
    json saved = parsed(run(fmt::format(R"({{"cmd": "save_schedule", "sheet": {}}})", sheet), session));
    ASSERT_TRUE(saved.contains("Ok")) << saved.dump();
    EXPECT_EQ(saved["Ok"]["notes"], json::array({"[25-12-2026] 3 missing files found."}));
    // Streams and paths of the day's date are not tested; the stream source's song is present.
    EXPECT_EQ(column(fmt::format("SELECT MediaExist FROM {}.zn_songs ORDER BY ID", schema_->name())),
              (std::vector<std::string>{"1", "0", "1", "1", "1", "0"}));
    EXPECT_EQ(column(fmt::format("SELECT MediaExist FROM {}.zn_clips ORDER BY ID", schema_->name())),
              (std::vector<std::string>{"0", "1"}));
    // The day, then the tables whose grids show the flags, as the tools' check tells them.
    EXPECT_EQ(changed_tables(), (std::vector<std::string>{"playlist", "songs", "clips", "commercials", "announces",
                                                          "voiceover", "programs", "shows"}));
}

TEST_F(ScheduleToolsOnDatabase, ChannelWithoutTheCheckWritesNothing) {
    const std::string session = login("anna", "R2");
    const std::uint64_t sheet = sheet_of(open_day("2026-12-26", session));
    json saved = parsed(run(fmt::format(R"({{"cmd": "save_schedule", "sheet": {}}})", sheet), session));
    ASSERT_TRUE(saved.contains("Ok")) << saved.dump();
    EXPECT_FALSE(saved["Ok"].contains("notes")) << saved.dump();
    EXPECT_EQ(column(fmt::format("SELECT MediaExist FROM {}.zn_songs WHERE ID=2", schema_->name())),
              (std::vector<std::string>{"1"}));
    EXPECT_EQ(changed_tables(), (std::vector<std::string>{"playlist"}));
}

TEST_F(ScheduleToolsOnDatabase, NoteFormOfANoteRowAndRefusals) {
    const std::string session = login("anna", "R1");
    const std::uint64_t sheet = sheet_of(open_day("2024-01-05", session));
    const auto note_form = [&](std::int64_t key) {
        return run(fmt::format(R"({{"cmd": "schedule_note_form", "sheet": {}, "key": {}}})", sheet, key), session);
    };
    json form = parsed(note_form(1));
    ASSERT_TRUE(form.contains("Ok")) << form.dump();
    EXPECT_EQ(form["Ok"].value("kind", ""), "description") << form.dump();
    EXPECT_EQ(form["Ok"].value("text", ""), "Buongiorno") << form.dump();
    EXPECT_EQ(form["Ok"].value("length", 0), 5000) << form.dump();

    struct Refusal {
        std::int64_t key;
        const char* reason;
    };
    for (const Refusal& refusal : {Refusal{2, "la riga non è una nota"}, Refusal{3, "la riga non è una nota"},
                                   Refusal{99, "riga non trovata"}, Refusal{-1, "riga non trovata"}})
        EXPECT_EQ(note_form(refusal.key), invalid(refusal.reason)) << refusal.key;
}

TEST_F(ScheduleToolsOnDatabase, DeletingADayLogsItAndAnswersTheEmptyDay) {
    const std::string anna = login("anna", "R1");
    const std::string ivo = login("ivo", "R1");
    const std::uint64_t sheet = sheet_of(open_day("2024-01-05", anna));
    // The same day in another tab is read-only: it holds no lock and deletes nothing.
    const std::uint64_t other = sheet_of(open_day("2024-01-05", ivo));
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "delete_schedule_day", "sheet": {}}})", other), ivo),
              invalid("palinsesto in sola lettura"));

    json deleted = parsed(run(fmt::format(R"({{"cmd": "delete_schedule_day", "sheet": {}}})", sheet), anna));
    ASSERT_TRUE(deleted.contains("Ok")) << deleted.dump();
    EXPECT_EQ(deleted["Ok"].value("count", -1), 0) << deleted.dump();
    EXPECT_FALSE(deleted["Ok"].value("created", true)) << deleted.dump();
    EXPECT_EQ(deleted["Ok"].value("missing_time", 0), 86'400'000) << deleted.dump();
    EXPECT_EQ(column(fmt::format("SELECT COUNT(*) FROM {}.zn_playlist WHERE Channel='R1' AND DT_Element='2024-01-05'",
                                 schema_->name())),
              (std::vector<std::string>{"0"}));
    const std::string log = todays_log();
    EXPECT_NE(log.find("(Channel:R1)(Type:7)"), std::string::npos) << log;
    EXPECT_NE(log.find("Playlist deleted 05/01/2024 Row : 3"), std::string::npos) << log;

    // Deleting the day again deletes no rows and says so.
    ASSERT_TRUE(parsed(run(fmt::format(R"({{"cmd": "delete_schedule_day", "sheet": {}}})", sheet), anna)).contains("Ok"));
    EXPECT_NE(todays_log().find("Playlist deleted 05/01/2024 Row : 0"), std::string::npos) << todays_log();
}

TEST_F(ScheduleToolsOnDatabase, ExportRefreshesChecksAndCarriesTheExportersAnswer) {
    const std::string anna = login("anna", "R1");
    const std::string ivo = login("ivo", "R1");
    const std::uint64_t sheet = sheet_of(open_day("2026-12-25", anna));
    const std::uint64_t other = sheet_of(open_day("2026-12-25", ivo));
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "export_schedule", "sheet": {}}})", other), ivo),
              invalid("esportazione non permessa"));

    json exported = parsed(run(fmt::format(R"({{"cmd": "export_schedule", "sheet": {}}})", sheet), anna));
    ASSERT_TRUE(exported.contains("Ok")) << exported.dump();
    EXPECT_EQ(exported["Ok"]["export"], json({{"ok", true}}));
    EXPECT_TRUE(fs::is_regular_file(shared() / "Data" / "R1" / "Playlist" / "2026" / "20261225.xml"));
    // An unchanged day is not saved, and its files are checked after the export.
    EXPECT_EQ(exported["Ok"]["notes"], json::array({"[25-12-2026] 3 missing files found."}));
    EXPECT_FALSE(exported["Ok"].value("created", true)) << exported.dump();
}

TEST_F(ScheduleToolsOnDatabase, MissingFilesListTheRowsWithoutTheirFile) {
    const std::string session = login("anna", "R1");
    const std::uint64_t sheet = sheet_of(open_day("2026-12-25", session));
    json listed = parsed(run(fmt::format(R"({{"cmd": "schedule_missing_files", "sheet": {}}})", sheet), session));
    ASSERT_TRUE(listed.contains("Ok")) << listed.dump();
    EXPECT_EQ(listed["Ok"].value("file_name", ""), "MissingFile.txt");
    const std::string text = listed["Ok"].value("text", "");
    EXPECT_TRUE(text.starts_with("===============================\r\n   MISSING FILE  2026-12-25\r\n"
                                 "===============================\r\n"))
        << text;
    // The song of the stream source is not looked for, nor the notes; a clip without a file
    // name is listed without a path.
    EXPECT_EQ(text.find("Cinque"), std::string::npos) << text;
    EXPECT_EQ(text.find("Annuncio"), std::string::npos) << text;
    EXPECT_NE(text.find("Sigla []"), std::string::npos) << text;
    EXPECT_NE(text.find(fmt::format("Due [{}/gone.mp3]", media().string())), std::string::npos) << text;
    EXPECT_EQ(text.find("Uno"), std::string::npos) << text;
}

}  // namespace schedule_tools_test
