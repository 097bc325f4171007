// The export of days for the playout system ("export_playlists", and the daily scheduler's
// export of its open day), the auxiliary export and the missing-files list of an open day, on
// the MySQL catalog of the harness's MariaDB with a shared folder.

#include "engine/generation/commands.hpp"
#include "engine/schedule/state.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace day_export_test {

using namespace nuv;
using nlohmann::json;
namespace fs = std::filesystem;
using nuv::testing::invalid;
using nuv::testing::parsed;

// TV1 leaves out the rows of REPLACE filters and asks before it replaces a day's files; TV2
// does neither; "TV:3" is an acronym no folder may be named after. ivo may not export TV2.
// 5 January 2024 of TV1: a note, song 1 by filter Rock, song 2 by filter REPLACE, and song 99
// that the catalog lacks, starting at 25:10:05. 6 January holds only a REPLACE row. 7 January
// mirrors the block "Mattina" of the latest earlier day it began on (4 January), whose second
// song a REPLACE filter placed.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, ExportPlaylist_SkipReplaceFilters,
  ExportPlaylist_ConfirmOverwrite) VALUES
  (1, 'TV1', 'Tele 1', 1, 0, 1, 1), (2, 'TV2', 'Tele 2', 1, 0, 0, 0), (3, 'TV:3', 'Tele 3', 1, 0, 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES ('ivo', 'TV2', 'MENU-SCHEDULE-DAILY-EXPORT', 1);
INSERT INTO zn_filters (ID, Channel, Description) VALUES (1, 'TV1', 'REPLACE jingle'), (2, 'TV1', 'Rock');
INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Archivio', 0, '');
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Source, Filename) VALUES
  (1, 'TV1', 'S1', 'Uno', 'Rossi', '1', 'uno.mp3'), (2, 'TV1', 'S2', 'Due', 'Bianchi', '1', 'due.mp3');
INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Title, Note, Duration, RunTime,
  OnAirDuration, ID_Filter, Id_Id, BlockDays, BlockType) VALUES
  ('TV1', '2024-01-05', 1, 'NOTE', 0, 'Buongiorno', 'Buongiorno', 0, 0, 0, 0, 'k1', 0, 0),
  ('TV1', '2024-01-05', 2, 'zn_songs', 1, 'Uno', '', 180000, 60000, 180000, 2, 'k2', 0, 0),
  ('TV1', '2024-01-05', 3, 'zn_songs', 2, 'Due', '', 180000, 240000, 180000, 1, 'k3', 0, 0),
  ('TV1', '2024-01-05', 4, 'zn_songs', 99, 'Perduto', '', 180000, 90605000, 180000, 0, 'k4', 0, 0),
  ('TV1', '2024-01-06', 1, 'zn_songs', 2, 'Due', '', 180000, 0, 180000, 1, 'm1', 0, 0),
  ('TV1', '2024-01-04', 1, 'NOTE', 0, 'BLOCKBEGIN Mattina', 'BLOCKBEGIN Mattina', 0, 0, 0, 0, 'b1', 0, 0),
  ('TV1', '2024-01-04', 2, 'zn_songs', 1, 'Uno', '', 180000, 0, 180000, 0, 'b2', 0, 0),
  ('TV1', '2024-01-04', 3, 'zn_songs', 2, 'Due', '', 180000, 180000, 180000, 1, 'b4', 0, 0),
  ('TV1', '2024-01-04', 4, 'NOTE', 0, 'BLOCKEND', 'BLOCKEND', 0, 360000, 0, 0, 'b3', 0, 0),
  ('TV1', '2024-01-07', 1, 'zn_blocks', 1, 'Mattina', '', 180000, 36000000, 180000, 0, 'x1', -1, 2),
  ('TV2', '2024-01-05', 1, 'zn_songs', 1, 'Uno', '', 180000, 0, 180000, 0, 't1', 0, 0),
  ('TV:3', '2024-01-05', 1, 'zn_songs', 1, 'Uno', '', 180000, 0, 180000, 0, 'w1', 0, 0);
INSERT INTO zn_playlist_status (Channel, DT_Element, MissingTime) VALUES ('TV1', '2024-01-05', 0);
)";

class DayExportOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override { start("engine_day_export", kData); }

    void sql(const std::string& statement) {
        auto conn = catalog_->backend().pool().acquire();
        ASSERT_TRUE(conn);
        ASSERT_TRUE((*conn)->execute(statement)) << statement;
    }
    std::string value(const std::string& query) {
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn);
        auto rows = (*conn)->query(query);
        EXPECT_TRUE(rows);
        if (!rows || !rows->next()) return "NONE";
        return db::column_text(rows->row(), db::ColumnRef(0)).value_or("NULL");
    }

    // The answer's record without its kind ("type").
    static json ok_of(json reply) {
        EXPECT_TRUE(reply.contains("Ok")) << reply.dump();
        json record = reply["Ok"];
        record.erase("type");
        return record;
    }
    json export_days(const std::vector<std::pair<std::string, std::string>>& days, const std::string& session) {
        json list = json::array();
        for (const auto& [channel, date] : days) list.push_back({{"channel", channel}, {"date", date}});
        return ok_of(parsed(run(json({{"cmd", "export_playlists"}, {"days", list}}).dump(), session)));
    }

    fs::path day_folder(std::string_view acronym = "TV1") const { return shared() / "Data" / acronym / "Playlist" / "2024"; }
    fs::path xml(std::string_view day, std::string_view acronym = "TV1") const {
        return day_folder(acronym) / fmt::format("{}.xml", day);
    }
    fs::path listing(std::string_view day) const { return day_folder() / fmt::format("{}.txt", day); }
    fs::path details(std::string_view day) const { return day_folder() / fmt::format("{}_Detail.txt", day); }

    std::uint64_t open_day(std::string_view date, const std::string& session) {
        json opened = parsed(run(fmt::format(R"({{"cmd": "open_schedule", "date": "{}"}})", date), session));
        EXPECT_TRUE(opened.contains("Ok")) << opened.dump();
        return opened["Ok"].value("sheet", std::uint64_t{0});
    }
};

TEST_F(DayExportOnDatabase, ExportWritesTheDaysFilesMarksItAndLogsItsCounts) {
    const std::string anna = login("anna", "TV1");
    const json exported = export_days({{"TV1", "2024-01-05"}}, anna);
    // The note and song 1 written, song 99 missing and listed at its time within the day; the
    // REPLACE row is not counted.
    EXPECT_EQ(exported, json({{"exported", 1},
                              {"notes", {"Row exported : 2 / 3\nMissing element into database : "
                                         "\n01:10:05 songs 99 Perduto"}}}));
    const std::string document = text_of(xml("20240105"));
    EXPECT_TRUE(document.starts_with("\xEF\xBB\xBF")) << document;
    EXPECT_NE(document.find("<row2>"), std::string::npos) << document;
    EXPECT_EQ(document.find("<row3>"), std::string::npos) << document;
    EXPECT_EQ(document.find(">k3<"), std::string::npos) << document;
    EXPECT_EQ(text_of(listing("20240105")), "S1\r\n\r\n");
    EXPECT_EQ(text_of(details("20240105")), "00:01:00 | CODE: S1 | Rossi - Uno | Filter: Rock\r\nNOT FOUND\r\n");
    EXPECT_NE(value("SELECT Exported FROM zn_playlist_status WHERE Channel='TV1' AND DT_Element='2024-01-05'"), "NULL");

    const std::string log = todays_log();
    const std::string path = xml("20240105").string();
    EXPECT_NE(log.find(fmt::format("(Channel:TV1)(Type:6)(User=anna) Start export playlist {}\r\n", path)),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(fmt::format("(Channel:TV1)(Type:6)(User=anna) End export playlist {} (1) [Row exported : 2 / 3]\r\n",
                                   path)),
              std::string::npos)
        << log;
}

// A link planted in place of a folder of the day's files (the year's, Playlist, the channel's)
// to a folder outside: the export fails and says so in the log, and the files outside keep
// their bytes: neither the document nor a listing is written there, and a day without songs
// removes no stale listing there.
TEST_F(DayExportOnDatabase, ALinkInPlaceOfAFolderOfTheDayWritesAndRemovesNothingOutside) {
    const std::string anna = login("anna", "TV1");
    const fs::path outside = folder_.path() / "fuori";
    const struct {
        fs::path link;
        fs::path target;  // where the link's folder of the day's files would be
    } cases[] = {
        {day_folder(), outside},
        {shared() / "Data" / "TV1" / "Playlist", outside / "2024"},
        {shared() / "Data" / "TV1", outside / "Playlist" / "2024"},
    };
    for (const auto& c : cases) {
        fs::remove_all(shared() / "Data");
        fs::remove_all(outside);
        fs::create_directories(c.target);
        for (const char* name : {"20240105.xml", "20240105.txt", "20240106.txt", "20240106_Detail.txt"})
            std::ofstream(c.target / name) << "kept";
        fs::create_directories(c.link.parent_path());
        fs::create_symlink(outside, c.link);
        EXPECT_EQ(export_days({{"TV1", "2024-01-05"}, {"TV1", "2024-01-06"}}, anna),
                  json({{"exported", 0},
                        {"notes", {"Attention : Playlist 05/01/2024 Not exported",
                                   "Attention : Playlist 06/01/2024 Not exported"}}}))
            << c.link;
        for (const char* name : {"20240105.xml", "20240105.txt", "20240106.txt", "20240106_Detail.txt"})
            EXPECT_EQ(text_of(c.target / name), "kept") << c.link << " " << name;
        EXPECT_FALSE(fs::exists(c.target / "20240106.xml")) << c.link;
        EXPECT_NE(todays_log().find(fmt::format("Problem with file {} : {}: è un collegamento o porta fuori dalla sua cartella",
                                                xml("20240105").string(), c.link.string())),
                  std::string::npos)
            << todays_log();
    }
}

TEST_F(DayExportOnDatabase, RowsOfReplaceFiltersAreKeptWhenTheChannelAsksSo) {
    sql("UPDATE zn_channel SET ExportPlaylist_SkipReplaceFilters=0 WHERE Acronym='TV1'");
    const std::string anna = login("anna", "TV1");
    EXPECT_EQ(export_days({{"TV1", "2024-01-05"}}, anna)["notes"],
              json::array({"Row exported : 3 / 4\nMissing element into database : \n01:10:05 songs 99 Perduto"}));
    EXPECT_EQ(text_of(listing("20240105")), "S1\r\nS2\r\n\r\n");
}

TEST_F(DayExportOnDatabase, ADayOfOnlyLeftOutRowsIsStoredEmptyAndNotMarked) {
    const std::string anna = login("anna", "TV1");
    // Listings of an earlier export of the day are not left behind.
    fs::create_directories(day_folder());
    std::ofstream(listing("20240106")) << "old";
    std::ofstream(details("20240106")) << "old";
    EXPECT_EQ(export_days({{"TV1", "2024-01-06"}}, anna),
              json({{"exported", 0}, {"notes", {"Attention : Playlist 06/01/2024 Not exported\nNo element to export"}}}));
    EXPECT_TRUE(fs::exists(xml("20240106")));
    EXPECT_FALSE(fs::exists(listing("20240106")));
    EXPECT_FALSE(fs::exists(details("20240106")));
    EXPECT_EQ(value("SELECT COUNT(*) FROM zn_playlist_status WHERE DT_Element='2024-01-06'"), "0");
    EXPECT_NE(todays_log().find(fmt::format("End export playlist {} (2) [Row exported : 0 / 0]", xml("20240106").string())),
              std::string::npos);
}

TEST_F(DayExportOnDatabase, AFailingCatalogReadWritesNothingAndAnswersItsText) {
    sql(fmt::format("ALTER TABLE {}.zn_filters DROP COLUMN Description", schema_->name()));
    const std::string anna = login("anna", "TV1");
    const json exported = export_days({{"TV1", "2024-01-05"}}, anna);
    EXPECT_EQ(exported["exported"], 0);
    const std::string note = exported["notes"][0];
    EXPECT_TRUE(note.starts_with("Attention : Playlist 05/01/2024 Not exported\n")) << note;
    EXPECT_NE(note.find("Description"), std::string::npos) << note;
    EXPECT_FALSE(fs::exists(shared() / "Data"));
}

TEST_F(DayExportOnDatabase, TheRightIsAskedOfEveryDaysChannel) {
    const std::string ivo = login("ivo", "TV1");
    // ivo may export TV1, the session's channel, but not TV2: nothing of either is written.
    EXPECT_EQ(run(R"({"cmd": "export_playlists", "days": [{"channel": "TV1", "date": "2024-01-05"},
                                                           {"channel": "TV2", "date": "2024-01-05"}]})",
                  ivo),
              invalid("esportazione non permessa"));
    EXPECT_FALSE(fs::exists(shared() / "Data"));
    // The channel as the client may write it is still the channel of the right.
    EXPECT_EQ(run(R"({"cmd": "export_playlists", "days": [{"channel": "tv2", "date": "2024-01-05"}]})", ivo),
              invalid("esportazione non permessa"));
    EXPECT_FALSE(fs::exists(shared() / "Data"));
    EXPECT_EQ(export_days({{"TV1", "2024-01-06"}}, ivo)["exported"], 0);
    EXPECT_TRUE(fs::exists(xml("20240106")));
}

TEST_F(DayExportOnDatabase, UnknownChannelsAndAcronymsThatAreNoFolderNameExportNothing) {
    const std::string anna = login("anna", "TV1");
    EXPECT_EQ(export_days({{"XX", "2024-01-05"}, {"TV:3", "2024-01-05"}, {"TV2", "2024-01-05"}}, anna),
              json({{"exported", 1}, {"notes", {"[XX] canale sconosciuto", "Attention : Playlist 05/01/2024 Not exported"}}}));
    EXPECT_TRUE(fs::exists(xml("20240105", "TV2")));
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(shared() / "Data"))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), shared()).string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Data/TV2/Playlist/2024/20240105.txt",
                                               "Data/TV2/Playlist/2024/20240105.xml",
                                               "Data/TV2/Playlist/2024/20240105_Detail.txt"}));
}

// A request past one of its bounds is refused with its words before any day is read or
// written; the largest request within them exports each day it names once.
TEST_F(DayExportOnDatabase, RequestsPastTheirBoundsAreRefusedAndEachDayIsExportedOnce) {
    const std::string anna = login("anna", "TV1");
    std::vector<std::pair<std::string, std::string>> days{
        {"TV1", "2024-01-05"}, {"tv1", "2024-01-05"}, {"XX", "2024-01-05"}, {"TV2", "2024-01-05"}};
    for (int n = 0; n < 10; ++n) days.emplace_back(n % 2 ? "TV1" : "XX", "2024-01-05");
    for (int n = 1; days.size() < engine::kMaxExportDays; ++n) days.emplace_back("TV2", fmt::format("2025-01-{:02}", n));
    std::vector<std::pair<std::string, std::string>> one_more = days;
    one_more.emplace_back("TV2", "2024-01-05");
    const struct {
        std::vector<std::pair<std::string, std::string>> days;
        std::string refusal;
    } cases[] = {
        {one_more, "si esportano al massimo 31 giorni per volta"},
        {{{"TV1", "2024-01-05"}, {std::string(engine::kMaxExportChannelBytes + 1, 'T'), "2024-01-05"}},
         "canale troppo lungo: al massimo 64 byte"},
    };
    for (const auto& [request, refusal] : cases) {
        SCOPED_TRACE(refusal);
        json list = json::array();
        for (const auto& [channel, date] : request) list.push_back({{"channel", channel}, {"date", date}});
        const std::int64_t before = statements();
        EXPECT_EQ(run(json({{"cmd", "export_playlists"}, {"days", list}}).dump(), anna), invalid(refusal));
        EXPECT_EQ(statements(), before);
    }
    EXPECT_FALSE(fs::exists(shared() / "Data"));
    EXPECT_EQ(todays_log().find("export playlist"), std::string::npos) << todays_log();

    const json exported = export_days(days, anna);
    EXPECT_EQ(exported, json({{"exported", 2},
                              {"notes", {"Row exported : 2 / 3\nMissing element into database : "
                                         "\n01:10:05 songs 99 Perduto",
                                         "[XX] canale sconosciuto"}}}));
    EXPECT_TRUE(fs::exists(xml("20240105", "TV2")));
    const std::string log = todays_log();
    const std::string started = "Start export playlist " + xml("20240105").string();
    EXPECT_EQ(log.find(started), log.rfind(started)) << log;
}

TEST_F(DayExportOnDatabase, ABlockRowGivesTheRowsOfItsBlockOnTheDayItMirrors) {
    const std::string anna = login("anna", "TV1");
    // The REPLACE row of the block is left out although no row of the exported day names its
    // filter.
    EXPECT_EQ(export_days({{"TV1", "2024-01-07"}}, anna), json({{"exported", 1}}));
    const std::string document = text_of(xml("20240107"));
    EXPECT_NE(document.find("<id_id>x1-1</id_id>"), std::string::npos) << document;
    EXPECT_NE(document.find("<runtime>36000000</runtime>"), std::string::npos) << document;
    EXPECT_EQ(document.find("<row2>"), std::string::npos) << document;
    EXPECT_EQ(text_of(listing("20240107")), "S1\r\n");
}

// Block rows of the day's own blocks, two of one block: each gives the rows of the first
// block of its name, wherever in the day it begins.
TEST_F(DayExportOnDatabase, BlockRowsOfTheDayItselfGiveTheirBlocksEachTime) {
    sql(fmt::format("INSERT INTO {}.zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Title, Note, "
                    "Duration, RunTime, OnAirDuration, ID_Filter, Id_Id, BlockDays, BlockType) VALUES "
                    "('TV2', '2024-01-08', 1, 'NOTE', 0, 'BLOCKBEGIN Sera', 'BLOCKBEGIN Sera', 0, 0, 0, 0, 'a', 0, 0), "
                    "('TV2', '2024-01-08', 2, 'zn_songs', 1, 'Uno', '', 180000, 0, 180000, 0, 'b', 0, 0), "
                    "('TV2', '2024-01-08', 3, 'NOTE', 0, 'BLOCKEND', 'BLOCKEND', 0, 180000, 0, 0, 'c', 0, 0), "
                    "('TV2', '2024-01-08', 4, 'zn_blocks', 1, 'Notte', '', 180000, 180000, 180000, 0, 'd', 0, 2), "
                    "('TV2', '2024-01-08', 5, 'NOTE', 0, 'BLOCKBEGIN Notte', 'BLOCKBEGIN Notte', 0, 360000, 0, 0, 'e', 0, 0), "
                    "('TV2', '2024-01-08', 6, 'zn_songs', 2, 'Due', '', 180000, 360000, 180000, 0, 'f', 0, 0), "
                    "('TV2', '2024-01-08', 7, 'NOTE', 0, 'BLOCKEND', 'BLOCKEND', 0, 540000, 0, 0, 'g', 0, 0), "
                    "('TV2', '2024-01-08', 8, 'zn_blocks', 2, 'Sera', '', 180000, 540000, 180000, 0, 'h', 0, 2), "
                    "('TV2', '2024-01-08', 9, 'zn_blocks', 2, 'Sera', '', 180000, 720000, 180000, 0, 'i', 0, 2)",
                    schema_->name()));
    const std::string anna = login("anna", "TV2");
    EXPECT_EQ(export_days({{"TV2", "2024-01-08"}}, anna), json({{"exported", 1}}));
    EXPECT_EQ(text_of(day_folder("TV2") / "20240108.txt"), "S1\r\nS2\r\nS2\r\nS1\r\nS1\r\n");
    const std::string document = text_of(xml("20240108", "TV2"));
    EXPECT_NE(document.find("<id_id>i-1</id_id>"), std::string::npos) << document;
}

TEST_F(DayExportOnDatabase, TheSchedulersExportAsksBeforeReplacingAndLeavesTheFilesAlone) {
    const std::string anna = login("anna", "TV1");
    const std::uint64_t sheet = open_day("2024-01-05", anna);
    fs::create_directories(day_folder());
    std::ofstream(xml("20240105")) << "old";
    json asked = parsed(run(fmt::format(R"({{"cmd": "export_schedule", "sheet": {}}})", sheet), anna));
    ASSERT_TRUE(asked.contains("Ok")) << asked.dump();
    EXPECT_EQ(asked["Ok"]["export"],
              json({{"ok", false}, {"message", "Playlist already exist, replace?"}, {"ask_overwrite", true}}));
    EXPECT_EQ(text_of(xml("20240105")), "old");
    EXPECT_FALSE(fs::exists(listing("20240105")));

    json replaced = parsed(run(fmt::format(R"({{"cmd": "export_schedule", "sheet": {}, "overwrite": true}})", sheet), anna));
    ASSERT_TRUE(replaced.contains("Ok")) << replaced.dump();
    EXPECT_EQ(replaced["Ok"]["export"]["ok"], true) << replaced.dump();
    EXPECT_NE(text_of(xml("20240105")), "old");
    EXPECT_EQ(text_of(listing("20240105")), "S1\r\n\r\n");
}

// The export of a day without unsaved changes renews its rows first: songs 1 and 2 have lost
// their lengths in the catalog since the day was stored. A question about replacing the files
// leaves the day as it was, unmodified; the export carried out keeps the renewed rows as an
// undo step, and undoing it makes the day unmodified again.
TEST_F(DayExportOnDatabase, TheRefreshOfAnExportStaysOnlyWithTheExport) {
    const std::string anna = login("anna", "TV1");
    const std::uint64_t sheet = open_day("2024-01-05", anna);
    const auto durations = [&] {
        std::vector<std::int64_t> found;
        for (const catalog::DailyRow& row :
             static_cast<engine::OpenSchedule&>(*engine_->tabs.at(sheet).state).day.rows.rows())
            found.push_back(row.duration);
        return found;
    };
    const std::vector<std::int64_t> stored = {0, 180000, 180000, 180000};
    ASSERT_EQ(durations(), stored);
    fs::create_directories(day_folder());
    std::ofstream(xml("20240105")) << "old";
    const auto export_day = [&](bool overwrite) {
        return ok_of(parsed(run(fmt::format(R"({{"cmd": "export_schedule", "sheet": {}, "overwrite": {}}})", sheet,
                                            overwrite),
                                anna)));
    };

    const json asked = export_day(false);
    EXPECT_EQ(asked["export"]["ask_overwrite"], true) << asked.dump();
    EXPECT_EQ(asked["modified"], false);
    EXPECT_EQ(asked["undo"], json::array());
    EXPECT_EQ(durations(), stored);

    const json replaced = export_day(true);
    EXPECT_EQ(replaced["export"]["ok"], true) << replaced.dump();
    EXPECT_EQ(replaced["modified"], true);
    EXPECT_EQ(replaced["undo"], json({"Refresh"}));
    EXPECT_EQ(durations(), (std::vector<std::int64_t>{0, 0, 0, 180000})) << "song 99 is no longer in the catalog";

    const json undone = ok_of(parsed(
        run(fmt::format(R"({{"cmd": "schedule_edit", "sheet": {}, "edit": {{"op": "undo", "steps": 1}}}})", sheet),
            anna)));
    EXPECT_EQ(undone["modified"], false);
    EXPECT_EQ(durations(), stored);
}

TEST_F(DayExportOnDatabase, StatementsOfAnExportDoNotGrowWithItsRows) {
    // Two days of TV2, of 3 and of 30 songs, each song its own.
    std::string songs;
    std::string rows;
    for (int n = 1; n <= 33; ++n) {
        songs += fmt::format("{}(1{:02}, 'TV2', 'C{}', 'Song {}', 'Artist', '1', 'f{}.mp3')", n > 1 ? ", " : "", n, n, n, n);
        const char* day = n <= 3 ? "2024-02-01" : "2024-02-02";
        rows += fmt::format("{}('TV2', '{}', {}, 'zn_songs', 1{:02}, 'Song', '', 180000, {}, 180000, 0, 'r{}', 0, 0)",
                            n > 1 ? ", " : "", day, n, n, n * 180000, n);
    }
    sql(fmt::format("INSERT INTO {}.zn_songs (ID, Channel, Code, Title, Artist, Source, Filename) VALUES {}",
                    schema_->name(), songs));
    sql(fmt::format("INSERT INTO {}.zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Title, Note, "
                    "Duration, RunTime, OnAirDuration, ID_Filter, Id_Id, BlockDays, BlockType) VALUES {}",
                    schema_->name(), rows));
    const std::string anna = login("anna", "TV2");
    export_days({{"TV2", "2024-01-05"}}, anna);
    std::vector<std::int64_t> counts;
    for (const char* day : {"2024-02-01", "2024-02-02"}) {
        const std::int64_t before = statements();
        EXPECT_EQ(export_days({{"TV2", day}}, anna)["exported"], 1);
        counts.push_back(statements() - before);
    }
    EXPECT_EQ(counts[0], counts[1]);
    const std::string codes = text_of(day_folder("TV2") / "20240202.txt");
    EXPECT_TRUE(codes.starts_with("C4\r\nC5\r\n")) << codes;
    EXPECT_EQ(std::count(codes.begin(), codes.end(), '\n'), 30) << codes;
}

TEST_F(DayExportOnDatabase, AuxExportWritesTheDaysFileIntoItsNewFolder) {
    const fs::path aux = folder_.path() / "aux" / "breaks";
    sql(fmt::format("UPDATE {}.zn_channel SET ExportPlaylist_AuxPath='{}' WHERE Acronym='TV1'", schema_->name(),
                    aux.string()));
    const std::string anna = login("anna", "TV1");
    const std::uint64_t sheet = open_day("2024-01-05", anna);
    EXPECT_EQ(ok_of(parsed(run(fmt::format(R"({{"cmd": "schedule_export_aux", "sheet": {}}})", sheet), anna))),
              json({{"ok", true}, {"message", "Aux export executed"}}));
    EXPECT_TRUE(fs::is_regular_file(aux / "CE240105.txt"));
    // A folder of the desktop program's computer is none of this one's.
    sql(fmt::format("UPDATE {}.zn_channel SET ExportPlaylist_AuxPath='aux\\\\breaks' WHERE Acronym='TV1'",
                    schema_->name()));
    const std::uint64_t again = open_day("2024-01-06", anna);
    EXPECT_EQ(ok_of(parsed(run(fmt::format(R"({{"cmd": "schedule_export_aux", "sheet": {}}})", again), anna))),
              json({{"ok", false}, {"message", "Aux export not executed"}}));
    EXPECT_FALSE(fs::exists("aux"));

    const std::string on_tv2 = login("anna", "TV2");
    const std::uint64_t other = open_day("2024-01-05", on_tv2);
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "schedule_export_aux", "sheet": {}}})", other), on_tv2),
              invalid("il canale non ha la cartella dell'export aux"));
    // The file is the day's export for other equipment: who may not export the day may not write it.
    const std::string ivo = login("ivo", "TV2");
    const std::uint64_t refused = open_day("2024-01-06", ivo);
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "schedule_export_aux", "sheet": {}}})", refused), ivo),
              invalid("esportazione non permessa"));
}

TEST_F(DayExportOnDatabase, MissingFilesListAnEmptyMediaFile) {
    const fs::path media = folder_.path() / "media";
    fs::create_directories(media);
    std::ofstream(media / "uno.mp3");  // empty
    std::ofstream(media / "due.mp3") << "audio";
    sql(fmt::format("UPDATE {}.zn_source SET Path='{}' WHERE ID=1", schema_->name(), media.string()));
    const std::string anna = login("anna", "TV1");
    const std::uint64_t sheet = open_day("2024-01-05", anna);
    const json listed = parsed(run(fmt::format(R"({{"cmd": "schedule_missing_files", "sheet": {}}})", sheet), anna));
    ASSERT_TRUE(listed.contains("Ok")) << listed.dump();
    EXPECT_EQ(listed["Ok"]["file_name"], "MissingFile.txt");
    // Song 99 has no element and so no file name: it is listed without a path. Song 2's file
    // is there, and the note is never looked at.
    const std::string text = listed["Ok"]["text"];
    EXPECT_TRUE(text.starts_with("===============================\r\n   MISSING FILE  2024-01-05\r\n"
                                 "===============================\r\n"))
        << text;
    EXPECT_NE(text.find(fmt::format("  Uno [{}/uno.mp3]\r\n", media.string())), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("  Perduto []")) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;
}

}  // namespace day_export_test
