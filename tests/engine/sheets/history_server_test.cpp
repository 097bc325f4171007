// "history" on the MySQL catalog of the harness's MariaDB: a song aired yesterday and planned
// tomorrow, from a library grid and from the open schedule of tomorrow (whose rows come from
// memory, not twice), the artist's songs, and the refusals.

#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace history_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;

// Song 1 (ABBA) went on air yesterday at 10:00 and is planned tomorrow at 09:00 by hand;
// song 2, also ABBA's, tomorrow at 09:03 by a filter. Song 3 has no artist. ivo may not see
// the songs.
constexpr const char* kData = R"(
CREATE TABLE IF NOT EXISTS zn_transmitted (
  ID int(11) NOT NULL AUTO_INCREMENT,
  Channel varchar(10) DEFAULT NULL,
  DT_Element date DEFAULT NULL,
  RunTime int(11) DEFAULT 0,
  DT_StartAt datetime DEFAULT NULL,
  Table_Element varchar(50) DEFAULT NULL,
  ID_Element int(11) DEFAULT 0,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'R1', 'Radio 1', 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES ('ivo', '', 'MENU-DB-SONGS', 1);
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist) VALUES
  (1, 'R1', 'S1', 'Alpha', 'ABBA'), (2, 'R1', 'S2', 'Beta', 'ABBA'), (3, 'R1', 'S3', 'Gamma', '');
INSERT INTO zn_songs_artist (IdSong, Artist) VALUES (1, 'ABBA'), (2, 'ABBA');
INSERT INTO zn_transmitted (Channel, DT_Element, RunTime, DT_StartAt, Table_Element, ID_Element) VALUES
  ('R1', CURDATE() - INTERVAL 1 DAY, 36000000, TIMESTAMP(CURDATE() - INTERVAL 1 DAY, '10:00:00'), 'zn_songs', 1);
INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Title, Duration, RunTime,
                         DT_StartAt, Id_Id, ID_Filter) VALUES
  ('R1', CURDATE() + INTERVAL 1 DAY, 1, 'zn_songs', 1, 'Alpha', 180000, 32400000,
   TIMESTAMP(CURDATE() + INTERVAL 1 DAY, '09:00:00'), 'k1', 0),
  ('R1', CURDATE() + INTERVAL 1 DAY, 2, 'zn_songs', 2, 'Beta', 180000, 32580000,
   TIMESTAMP(CURDATE() + INTERVAL 1 DAY, '09:03:00'), 'k2', 7);
)";

class HistoryOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override { start("engine_history", kData); }

    static std::string day(std::int64_t offset) {
        const domain::DateTime at = domain::add_seconds(domain::local_now(), offset * 86400);
        return fmt::format("{:04}-{:02}-{:02}", at.year, at.month, at.day);
    }
    std::uint64_t open_day(std::int64_t offset, const std::string& session) {
        json opened = parsed(run(fmt::format(R"({{"cmd": "open_schedule", "date": "{}"}})", day(offset)), session));
        EXPECT_TRUE(opened.contains("Ok")) << opened.dump();
        return opened["Ok"].value("sheet", std::uint64_t{0});
    }
    json history(std::string_view members, const std::string& session) {
        json reply = parsed(run(fmt::format(R"({{"cmd": "history", {}}})", members), session));
        EXPECT_TRUE(reply.contains("Ok")) << reply.dump();
        return reply["Ok"];
    }

    // "date kind" of each row, "date -" for an empty day.
    static std::vector<std::string> days(const json& out) {
        std::vector<std::string> found;
        for (const json& row : out["rows"])
            found.push_back(row.value("date", "") + " " + (row.value("empty", false) ? "-" : row.value("kind", "")));
        return found;
    }
    // The plays of a row: one line of a tip per play kept.
    static std::vector<std::string> tips(const json& row) {
        std::vector<std::string> found;
        for (const json& cell : row["cells"])
            if (cell.contains("tip")) found.push_back(cell["tip"].get<std::string>());
        return found;
    }
};

TEST_F(HistoryOnDatabase, SongAiredYesterdayAndPlannedTomorrow) {
    const std::string anna = login("anna", "R1");
    grid("songs", anna);
    const json out = history(R"("table": "songs", "id": 1)", anna);
    EXPECT_EQ(out.value("title", ""), "Alpha (ABBA)");
    EXPECT_EQ(out.value("element_title", ""), "Alpha");
    EXPECT_TRUE(out.value("applicable", false));
    EXPECT_EQ(out.value("columns", 0), 24);
    ASSERT_EQ(days(out), (std::vector<std::string>{day(1) + " S", day(0) + " -", day(-1) + " T"}));
    EXPECT_EQ(out["rows"][0]["cells"][9], json({{"text", "1"}, {"back", "#8cff8c"}, {"manual", true},
                                                {"tip", "09:00:00  Alpha  (1)  [ABBA]"}}));
    EXPECT_EQ(tips(out["rows"][2]), std::vector<std::string>{"10:00:00  Alpha  (1)  [ABBA]"});

    // The artist's songs count too; the list of play times instead of the hours.
    const json artist = history(R"("table": "songs", "id": 1, "mode": "artist", "show_hours": true)", anna);
    EXPECT_EQ(artist.value("title", ""), "ABBA");
    EXPECT_EQ(artist.value("columns", 0), 2);
    ASSERT_EQ(days(artist), (std::vector<std::string>{day(1) + " S", day(0) + " -", day(-1) + " T"}));
    EXPECT_EQ(artist["rows"][0]["cells"], json::parse(R"([{"text": "09:00:00", "back": "#0000ff", "manual": true},
                                                          {"text": "09:03:00", "back": "#0000ff"}])"));

    // A song without an artist has no artist history, only its heading.
    grid("songs", anna);
    const json none = history(R"("table": "songs", "id": 3, "mode": "artist")", anna);
    EXPECT_EQ(none, json::parse(R"({"type": "history", "title": "", "element_title": "Gamma", "applicable": false,
                                    "columns": 0, "show_hours": false, "rows": []})"));
}

TEST_F(HistoryOnDatabase, OpenScheduleRowsComeFromMemoryOnce) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t sheet = open_day(1, anna);
    const auto from_tab = [&](std::string_view more) {
        return history(fmt::format(R"("sheet": {}, "key": 1, "mode": "both"{})", sheet, more), anna);
    };
    const json both = from_tab("");
    EXPECT_EQ(both.value("title", ""), "Alpha (ABBA)");
    // The tab's rows carry no kind.
    ASSERT_EQ(days(both), (std::vector<std::string>{day(1) + " ", day(0) + " -", day(-1) + " T"}));
    // Tomorrow's two rows once each, at the times the tab computes (from midnight): the stored
    // rows of the day, planned at 09:00, are left to the tab.
    EXPECT_EQ(tips(both["rows"][0]),
              std::vector<std::string>{"* 00:00:00  Alpha  (1)  [ABBA]\n00:03:00  Beta  (2)  [ABBA]"});
    EXPECT_EQ(both["rows"][0]["cells"][0].value("text", ""), "1+1");
    EXPECT_EQ(tips(both["rows"][2]), std::vector<std::string>{"* 10:00:00  Alpha  (1)  [ABBA]"});

    // An unsaved edit counts: Beta's row deleted in the tab, the stored one is not shown.
    json edited = parsed(run(
        fmt::format(R"({{"cmd": "schedule_edit", "sheet": {}, "edit": {{"op": "delete", "keys": [2]}}}})", sheet), anna));
    ASSERT_TRUE(edited.contains("Ok")) << edited.dump();
    EXPECT_EQ(tips(from_tab("")["rows"][0]), std::vector<std::string>{"* 00:00:00  Alpha  (1)  [ABBA]"});

    const json aired = from_tab(R"(, "only": "transmitted")");
    EXPECT_EQ(days(aired), std::vector<std::string>{day(-1) + " T"});
    const json planned = from_tab(R"(, "only": "scheduled")");
    ASSERT_EQ(planned["rows"].size(), 1u);
    EXPECT_EQ(planned["rows"][0].value("date", ""), day(1));
}

TEST_F(HistoryOnDatabase, Refusals) {
    const std::string anna = login("anna", "R1");
    const std::string other = login("anna", "R1");
    const std::string ivo = login("ivo", "R1");
    grid("songs", anna);
    const std::uint64_t sheet = open_day(1, anna);
    schema_->run("DELETE FROM zn_songs WHERE ID=3");
    const struct {
        const std::string& session;
        std::string members;
        const char* reason;
    } cases[] = {
        {anna, R"("key": 1)", "la riga è di un palinsesto aperto"},
        {anna, R"("sheet": 999, "key": 1)", "palinsesto non aperto (chiuso o scaduto)"},
        {other, fmt::format(R"("sheet": {}, "key": 1)", sheet), "palinsesto non aperto (chiuso o scaduto)"},
        {anna, fmt::format(R"("sheet": {}, "key": 99)", sheet), "riga non trovata"},
        {anna, R"("mode": "title")", "scegli una riga"},
        {anna, R"("table": "songs")", "scegli una riga"},
        {anna, fmt::format(R"("sheet": {}, "id": 1)", sheet), "scegli una riga"},
        {anna, R"("table": "songs", "id": "1")", "riga non trovata"},
        {anna, R"("table": "songs", "id": 42)", "riga non trovata"},
        {anna, R"("table": "SONGS", "id": 1)", "riga non trovata"},
        {other, R"("table": "songs", "id": 1)", "riga non trovata"},
        {ivo, R"("table": "songs", "id": 1)", "tabella songs non permessa"},
        {anna, R"("table": "songs", "id": 3)", "elemento non trovato"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(fmt::format(R"({{"cmd": "history", {}}})", c.members), c.session), invalid(c.reason))
            << c.members;
}

}  // namespace history_server_test
