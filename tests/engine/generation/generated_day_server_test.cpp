// A generated day through what renews its rows from their elements, on the MySQL catalog of
// the harness's MariaDB: its export, the row menu's refresh, the save of an element it plays
// (which rewrites the future days holding it), a playlist import into it and a hand-made insert
// all leave the generation mark in every generated row's RadioFileaudio, so that a row is still
// recalculated and a user limited to one clock is still offered only that clock's hour. An
// unchanged day stays unmodified through its export and refresh; songs with blank validity are
// scheduled and inserted alike.

#include "engine/core/engine.hpp"
#include "engine/schedule/state.hpp"
#include "engine_on_database.hpp"
#include "schedule/daily/daily_row.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace generated_day_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;

// R1's week template "Settimana" (1) plans on Mondays, such as 8 January 2024, "Mattina" at
// 06:00 (the block Notizie holding the song Uno, then a slot of the filter Pop) and "Sera" at
// 07:00 (the song Due). Pop selects Tre and Quattro. Every song has a radio file and no
// validity months or hours (NULL, as old and imported songs have them). R1 rewrites its future
// days when their songs are saved; 1 January 2024 is today. lia may only read the whole day and
// edits only the clock Sera.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, UpdatePlaylistsOnMediaModified)
  VALUES (1, 'R1', 'Radio 1', 0, 0, 1);
INSERT INTO zn_users (ID, User, Pwd, UserType) VALUES (1, 'anna', 'a', 'M'), (2, 'lia', 'l', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES ('lia', NULL, 'MENU-SCHEDULE-DAILY', 2);
INSERT INTO zn_user_clock_rights (UserID, ClockID, EditScheduler) VALUES (2, 2, 1);
INSERT INTO zn_songs (ID, Channel, Code, Title, Category, Artist, Duration, MarkIn, MarkOut, RadioFileAudio, LastPlay)
  VALUES
  (1, 'R1', 'S1', 'Uno', 'Rock', 'Anna', 180000, 0, 180000, 'uno.mp3', '2023-01-01 08:00:00'),
  (2, 'R1', 'S2', 'Due', 'Rock', 'Bruno', 200000, 0, 200000, 'due.mp3', '2023-01-01 08:00:00'),
  (3, 'R1', 'S3', 'Tre', 'Pop', 'Carla', 60000, 0, 60000, 'tre.mp3', '2023-02-01 08:00:00'),
  (4, 'R1', 'S4', 'Quattro', 'Pop', 'Dario', 120000, 0, 120000, 'quattro.mp3', '2023-03-01 08:00:00');
INSERT INTO zn_filters (ID, Channel, Description, Table_Element, RulesList, ShufflePerc)
  VALUES (3, 'R1', 'Pop', 'songs', '', 0);
INSERT INTO zn_filters_detail (IDFilter, Element, ValueFrom, ValueTo, Exclude) VALUES (3, 'category', 'Pop', '', 0);
INSERT INTO zn_clock_list (ID, Channel, Name, Duration) VALUES (1, 'R1', 'Mattina', 3600000), (2, 'R1', 'Sera', 3600000);
INSERT INTO zn_clock_element (ID_Clock, Position, Table_Element, ID_Element, Title, Note, Duration, MarkIn, MarkOut)
  VALUES (1, 1, 'NOTE', 0, '', 'BLOCKBEGIN Notizie', 0, 0, 0), (1, 2, 'zn_songs', 1, 'Uno', '', 180000, 0, 180000),
         (1, 3, 'NOTE', 0, '', 'BLOCKEND', 0, 0, 0), (1, 4, 'zn_filters', 3, 'Pop', '', 180000, 0, 0),
         (2, 1, 'zn_songs', 2, 'Due', '', 200000, 0, 200000);
INSERT INTO zn_template (ID, Channel, Name, RulesList, Type) VALUES (1, 'R1', 'Settimana', '', 0);
INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour) VALUES
  (102, 'R1', 1, 2, 1, 25200000), (101, 'R1', 1, 1, 1, 21600000);
)";

constexpr const char* kDay = "2024-01-08";

// The generated day's rows, as "Title|RadioFileaudio": the block and the slot of Mattina
// (template 1, clock 1, week row 101), then Sera's song (clock 2, week row 102).
const std::vector<std::string> kGenerated = {"BLOCKBEGIN Notizie|1_1_101", "Uno|1_1_101", "BLOCKEND|1_1_101",
                                             "Tre|1_1_101", "Due|1_2_102"};

class GeneratedDayOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override {
        start("engine_generated_day", kData);
        engine_->start.generation_stamp = [] { return engine::GenerationStamp{{2024, 1, 1, 9, 30, 0, 0}, 12345}; };
        anna_ = login("anna", "R1");
        ASSERT_FALSE(anna_.empty());
    }

    std::uint64_t open_tab(const std::string& session) {
        const json opened = parsed(run(fmt::format(R"({{"cmd": "open_schedule", "date": "{}"}})", kDay), session));
        EXPECT_TRUE(opened.contains("Ok")) << opened.dump();
        return opened["Ok"].value("sheet", std::uint64_t{0});
    }
    json command(std::string_view name, std::uint64_t sheet, std::string_view members = "") {
        const json answer = parsed(run(fmt::format(R"({{"cmd": "{}", "sheet": {}{}}})", name, sheet, members), anna_));
        EXPECT_TRUE(answer.contains("Ok")) << name << " " << answer.dump();
        return answer.value("Ok", json());
    }
    json edit(std::uint64_t sheet, std::string_view op) {
        return command("schedule_edit", sheet, fmt::format(R"(, "edit": {})", op));
    }
    engine::OpenSchedule& tab(std::uint64_t sheet) {
        return static_cast<engine::OpenSchedule&>(*engine_->tabs.at(sheet).state);
    }
    // The open day's rows and the stored day's, as "title shown|RadioFileaudio" (a song row
    // shows, and stores, its song's title).
    std::vector<std::string> marks(std::uint64_t sheet) {
        std::vector<std::string> rows;
        for (const catalog::DailyRow& row : tab(sheet).day.rows.rows())
            rows.push_back(fmt::format("{}|{}", schedule::daily_row_title(row), row.radiofileaudio));
        return rows;
    }
    std::vector<std::string> stored_marks() {
        return first_column(fmt::format(
            "SELECT CONCAT(IFNULL(s.Title, p.Title), '|', IFNULL(p.RadioFileaudio, '')) FROM {0}.zn_playlist p "
            "LEFT JOIN {0}.zn_songs s ON p.Table_Element='zn_songs' AND s.ID=p.ID_Element "
            "WHERE p.Channel='R1' AND p.DT_Element='{1}' ORDER BY p.Position, p.ID",
            schema_->name(), kDay));
    }
    static std::vector<std::string> with(std::vector<std::string> rows, const std::vector<std::string>& more) {
        rows.insert(rows.end(), more.begin(), more.end());
        return rows;
    }

    std::string anna_;
};

TEST_F(GeneratedDayOnDatabase, EveryRenewalOfTheRowsKeepsTheGenerationMarks) {
    std::uint64_t sheet = open_tab(anna_);
    ASSERT_EQ(command("generate_day", sheet, R"(, "date": "2024-01-08", "template": 1)")["made"], true);
    ASSERT_EQ(marks(sheet), kGenerated) << "Tre, whose validity is blank, fills the slot of Pop";

    // The export of the unchanged day refreshes it first: nothing is new, nothing is marked.
    const json exported = command("export_schedule", sheet);
    EXPECT_EQ(exported["export"], json({{"ok", true}})) << exported.dump();
    EXPECT_EQ(exported["modified"], false);
    EXPECT_EQ(exported["undo"], json::array());
    EXPECT_TRUE(std::filesystem::is_regular_file(shared() / "Data" / "R1" / "Playlist" / "2024" / "20240108.xml"));
    EXPECT_NE(first_column(fmt::format("SELECT IFNULL(Exported, 'NULL') FROM {}.zn_playlist_status WHERE "
                                       "DT_Element='{}'",
                                       schema_->name(), kDay)),
              std::vector<std::string>{"NULL"});
    EXPECT_EQ(marks(sheet), kGenerated);
    const json refreshed = edit(sheet, R"({"op": "refresh"})");
    EXPECT_EQ(refreshed["modified"], false);
    EXPECT_EQ(refreshed["undo"], json::array()) << "a refresh that finds nothing new is no step to undo";
    EXPECT_EQ(marks(sheet), kGenerated);

    // Saving a song the day plays rewrites the stored day, once the tab has let it go.
    ASSERT_TRUE(parsed(close(sheet, anna_)).contains("Ok"));
    const json song = open(grid("songs", anna_), 2, anna_)["Ok"];
    const json saved = parsed(save(song["sheet"], R"("values": {"Title": "Due nuovo"})", anna_));
    ASSERT_TRUE(saved.contains("Ok")) << saved.dump();
    EXPECT_EQ(saved["Ok"]["playlists"]["days"], json::parse(R"([{"channel": "R1", "date": "2024-01-08"}])"));
    std::vector<std::string> generated = kGenerated;
    generated.back() = "Due nuovo|1_2_102";
    EXPECT_EQ(stored_marks(), generated);

    // A playlist file added to the day, and a song put in by hand: both take the song's radio
    // file, and its blank validity asks nothing.
    schema_->run(fmt::format("UPDATE zn_channel SET PathImportPlaylist='{}/', ImportPlaylist_Type='' WHERE ID=1",
                             folder_.path().string()));
    folder_.write("08-01-24.txt", "07:00 Sera\r\nS3       Tre\r\n");
    sheet = open_tab(anna_);
    ASSERT_EQ(marks(sheet), generated);
    const json imported = command("schedule_import", sheet, R"(, "mode": "add")");
    EXPECT_EQ(imported["modified"], true);
    EXPECT_EQ(imported["undo"], json({"Imported"}));
    const std::vector<std::string> after_import = marks(sheet);
    ASSERT_GE(after_import.size(), generated.size() + 1) << json(after_import).dump();
    EXPECT_EQ(std::vector<std::string>(after_import.begin(), after_import.begin() + 5), generated);
    EXPECT_EQ(after_import.back(), "Tre|tre.mp3");

    grid("songs", anna_);
    const json inserted = edit(sheet, fmt::format(R"({{"op": "insert", "table": "songs", "ids": [4], "at": {},
        "invalid": "ask"}})", after_import.size()));
    EXPECT_FALSE(inserted.contains("ask")) << inserted.dump();
    EXPECT_EQ(marks(sheet), with(after_import, {"Quattro|quattro.mp3"}));

    // The row menu's refresh after the catalog changed: the hand-made rows take the new radio
    // files, the generated rows keep their marks.
    schema_->run("UPDATE zn_songs SET RadioFileAudio = CONCAT('nuovo_', RadioFileAudio)");
    const json renewed = edit(sheet, R"({"op": "refresh"})");
    EXPECT_EQ(renewed["undo"].at(0), "Refresh");
    std::vector<std::string> expected = with(generated, {});
    for (std::size_t i = generated.size(); i < after_import.size(); ++i) {
        std::string row = after_import[i];
        if (row.ends_with(".mp3")) row.insert(row.find('|') + 1, "nuovo_");
        expected.push_back(row);
    }
    expected.push_back("Quattro|nuovo_quattro.mp3");
    EXPECT_EQ(marks(sheet), expected);

    // The slot of Pop is made again from its mark, once the user has saved the day: the run
    // works on the stored day.
    command("save_schedule", sheet);
    const auto slot = std::find_if(tab(sheet).day.rows.rows().begin(), tab(sheet).day.rows.rows().end(),
                                   [](const catalog::DailyRow& row) { return row.id_filter == 3; });
    ASSERT_NE(slot, tab(sheet).day.rows.rows().end());
    const json again = command("generate_day", sheet,
                               fmt::format(R"(, "date": "2024-01-08", "template": 1, "row": {})", slot->row_id));
    EXPECT_EQ(again["made"], true) << again.dump();
    const std::vector<std::string> stored = stored_marks();
    ASSERT_EQ(stored.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(stored.begin(), stored.begin() + 5), generated);

    // lia edits only Sera: the hour of Mattina is neither listed nor opened for her. The rows
    // the file brought belong to no clock, which anyone may edit.
    const std::string lia = login("lia", "R1");
    const json clocks = parsed(run(R"({"cmd": "schedule_clocks", "date": "2024-01-08"})", lia));
    EXPECT_EQ(clocks["Ok"]["clocks"],
              json::parse(R"([{"begin_hour": 0}, {"begin_hour": 25200000, "clock": 2, "name": "Sera"}])"))
        << clocks.dump();
    EXPECT_EQ(run(R"({"cmd": "open_schedule", "date": "2024-01-08", "clock": 21600000})", lia),
              invalid("Clock non trovato nel giorno o non permesso"));
}

}  // namespace generated_day_server_test
