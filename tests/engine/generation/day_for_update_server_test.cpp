// The refresh of stored days after their elements change, on the MySQL catalog of the harness's
// MariaDB, through the saves of the element sheets: the days from today on that play a saved
// song rewritten under their locks (a day held by another left with its message), and the rows
// of a program's changed segments rewritten and those of its removed segments deleted.

#include "engine/core/engine.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace day_for_update_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::parsed;

// R1 brings its stored days up to date when media change; 1 January 2024 is today.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, UpdatePlaylistsOnMediaModified)
  VALUES (1, 'R1', 'Radio 1', 0, 0, 1);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M');
INSERT INTO zn_songs (ID, Channel, Code, Title, Duration, MarkIn, MarkOut) VALUES
  (1, 'R1', 'S1', 'Uno', 180000, 0, 180000), (2, 'R1', 'S2', 'Due', 200000, 0, 200000),
  (3, 'R1', 'S3', 'Tre', 60000, 0, 60000);
)";

class RefreshOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void start_on(const char* days) {
        start("engine_day_refresh", (std::string(kData) + days).c_str());
        engine_->start.generation_stamp = [] { return engine::GenerationStamp{{2024, 1, 1, 9, 30, 0, 0}, 1}; };
        anna_ = login("anna", "R1");
        ASSERT_FALSE(anna_.empty());
    }

    std::string anna_;
};

// Song 1 plays on 31 December 2023 (past), and on the 8th, 9th and 10th of January 2024 with a
// length it no longer has; the 9th is held by another computer.
constexpr const char* kSongDays = R"(
INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Title, Duration, MarkOut,
    ClockBeginHour, Id_Id) VALUES
  ('R1', '2023-12-31', 1, 'zn_songs', 1, 'Uno', 1000, 1000, 0, 'p1'),
  ('R1', '2024-01-08', 1, 'zn_songs', 1, 'Uno', 1000, 1000, 0, 'a1'),
  ('R1', '2024-01-08', 2, 'zn_songs', 2, 'Due', 200000, 200000, 0, 'a2'),
  ('R1', '2024-01-09', 1, 'zn_songs', 1, 'Uno', 1000, 1000, 0, 'b1'),
  ('R1', '2024-01-10', 1, 'zn_songs', 3, 'Tre', 60000, 60000, 0, 'c1'),
  ('R1', '2024-01-10', 2, 'zn_songs', 1, 'Uno', 1000, 1000, 0, 'c2');
INSERT INTO zn_playlist_status (Channel, DT_Element, RuntimeStart, RuntimeEnd, RuntimeStartDay, LastUpdate) VALUES
  ('R1', '2023-12-31', 0, 180000, 0, NULL), ('R1', '2024-01-08', 0, 380000, 0, NULL),
  ('R1', '2024-01-09', 0, 180000, 0, NULL), ('R1', '2024-01-10', 0, 240000, 0, NULL);
INSERT INTO table_record_lock (TABLE_NAME, ID_ELEMENT, LOCK_NAME) VALUES ('zn_playlist:r1:20240109', 1, 'STUDIO2');
)";

TEST_F(RefreshOnDatabase, SavingASongRewritesTheFutureDaysThatPlayItAndLeavesAHeldOne) {
    start_on(kSongDays);
    const json song = open(grid("songs", anna_), 1, anna_)["Ok"];
    const json saved = parsed(save(song["sheet"], R"("values": {"Title": "Uno nuovo"})", anna_));
    ASSERT_TRUE(saved.contains("Ok")) << saved.dump();
    EXPECT_EQ(saved["Ok"]["playlists"], json::parse(R"({
        "days": [{"channel": "R1", "date": "2024-01-08"}, {"channel": "R1", "date": "2024-01-10"}],
        "notes": ["[R1] 09/01/2024: aperto su STUDIO2, non aggiornato"]})"));
    // The days rewritten take the song's length and their start times again.
    EXPECT_EQ(first_column(fmt::format("SELECT CONCAT_WS('|', DT_Element, Position, ID_Element, Duration, RunTime) FROM "
                                "{}.zn_playlist ORDER BY DT_Element, Position",
                                schema_->name())),
              (std::vector<std::string>{"2023-12-31|1|1|1000|0", "2024-01-08|1|1|180000|0",
                                        "2024-01-08|2|2|200000|180000", "2024-01-09|1|1|1000|0",
                                        "2024-01-10|1|3|60000|0", "2024-01-10|2|1|180000|60000"}));
    EXPECT_EQ(first_column(fmt::format("SELECT CONCAT_WS('|', DT_Element, IFNULL(LastUpdate, '-')) FROM {}.zn_playlist_status "
                                "ORDER BY DT_Element",
                                schema_->name())),
              (std::vector<std::string>{"2023-12-31|-", "2024-01-08|2024-01-01 09:30:00", "2024-01-09|-",
                                        "2024-01-10|2024-01-01 09:30:00"}));
    EXPECT_EQ(locks(), std::vector<std::string>{"zn_playlist:r1:20240109/1/STUDIO2"});
}

// Program 20 of R1 has three segments; its first two play on 8 January 2024 (and the first on
// 31 December 2023, past), its third on the 10th.
constexpr const char* kProgramDays = R"(
INSERT INTO zn_programs (ID, Channel, Code, Title) VALUES (20, 'R1', 'P20', 'Rubrica');
INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title, Duration, MarkOut) VALUES
  (31, 20, 1, 'Prima', 5000, 5000), (32, 20, 2, 'Seconda', 6000, 6000), (33, 20, 3, 'Terza', 7000, 7000);
INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, ID_Episode, Segment, Title,
    Duration, MarkOut, Id_Id) VALUES
  ('R1', '2023-12-31', 1, 'zn_programs_segment', 31, 20, 1, '', 1, 1, 'p1'),
  ('R1', '2024-01-08', 1, 'zn_programs_segment', 31, 20, 1, '', 1, 1, 'a1'),
  ('R1', '2024-01-08', 2, 'zn_programs_segment', 32, 20, 2, '', 1, 1, 'a2'),
  ('R1', '2024-01-10', 1, 'zn_programs_segment', 33, 20, 3, '', 1, 1, 'c1');
INSERT INTO zn_playlist_status (Channel, DT_Element, LastUpdate) VALUES
  ('R1', '2023-12-31', NULL), ('R1', '2024-01-08', NULL), ('R1', '2024-01-10', NULL);
)";

TEST_F(RefreshOnDatabase, ChangedSegmentsAreRewrittenAndRemovedOnesDeletedFromToday) {
    start_on(kProgramDays);
    const json program = open(grid("programs", anna_), 20, anna_)["Ok"];
    const json saved = parsed(save(program["sheet"],
                                   R"("values": {}, "segments": [{"row": 0, "Duration": 8}, {"row": 1, "Duration": 9}])",
                                   anna_));
    ASSERT_TRUE(saved.contains("Ok")) << saved.dump();
    EXPECT_EQ(saved["Ok"]["playlists"], json::parse(R"({
        "days": [{"channel": "R1", "date": "2024-01-08"}, {"channel": "R1", "date": "2024-01-10"}],
        "removed_rows": 1})"));
    EXPECT_EQ(first_column(fmt::format("SELECT CONCAT_WS('|', DT_Element, Segment, Duration) FROM {}.zn_playlist "
                                "ORDER BY DT_Element, Position",
                                schema_->name())),
              (std::vector<std::string>{"2023-12-31|1|1", "2024-01-08|1|8000", "2024-01-08|2|9000"}));
    EXPECT_EQ(first_column(fmt::format("SELECT CONCAT_WS('|', DT_Element, IFNULL(LastUpdate, '-')) FROM {}.zn_playlist_status "
                                "ORDER BY DT_Element",
                                schema_->name())),
              (std::vector<std::string>{"2023-12-31|-", "2024-01-08|2024-01-01 09:30:00",
                                        "2024-01-10|2024-01-01 09:30:00"}));
}

}  // namespace day_for_update_server_test
