// A whole day filled from a catalog on the harness's MariaDB, seed and time fixed: the plan, the
// history of the candidates and the fill, compared with the day written down by hand.

#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"
#include "generate/create/fill_day.hpp"
#include "generate/history/load_candidates.hpp"
#include "generate/params/random_state.hpp"
#include "generate/plan/generation_plan.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>
#include <string>
#include <vector>

namespace fill_day_server_test {

using nuv::catalog::DailyRow;
using namespace nuv::generate;

// R1 plans on Mondays (8 January 2024) three clocks. Mattina at 06:00: a note, a Pop slot, the
// program Notizie (two segments) and a Rock slot. Spettacolo at 07:00: the show Serie, whose
// clock holds the song Eco between two segment placeholders and whose schedule names episode 1
// for the day, then a Pop slot. Blocco at 08:00: the block Rubrica of the latest earlier day
// that defines it (5 January: a note and the song Fado, which keep the mark they had there),
// a Pop slot and a Rock slot. Both
// filters shuffle nothing; the template's rule Artisti allows an artist once a day, so with
// two Pop songs the third Pop slot stays empty. Every candidate last played in 2023, the
// first of each filter longest ago.
constexpr const char* kRows = R"(
INSERT INTO zn_channel (ID, Acronym, Type, UseCommonChannel) VALUES (1, 'R1', 0, 0);
INSERT INTO zn_songs (ID, Channel, Title, Category, Artist, Hide, Duration, MarkIn, MarkOut, LastPlay)
VALUES (1, 'R1', 'Alba', 'Pop', 'Anna', 0, 180000, 0, 180000, '2023-01-01 08:00:00'),
       (2, 'R1', 'Brezza', 'Pop', 'Bruno', 0, 200000, 1000, 200000, '2023-06-01 08:00:00'),
       (3, 'R1', 'Cielo', 'Rock', 'Carla', 0, 240000, 0, 240000, '2023-02-01 08:00:00'),
       (4, 'R1', 'Duna', 'Rock', 'Dario', 0, 210000, 0, 210000, '2023-03-01 08:00:00'),
       (5, 'R1', 'Eco', 'Jazz', 'Elena', 0, 190000, 0, 190000, NULL),
       (6, 'R1', 'Fado', 'Jazz', 'Fabio', 0, 150000, 0, 150000, NULL);
INSERT INTO zn_filters (ID, Channel, Description, Table_Element, RulesList, ShufflePerc)
VALUES (3, 'R1', 'Pop', 'songs', '', 0), (4, 'R1', 'Rock', 'songs', '', 0);
INSERT INTO zn_filters_detail (IDFilter, Element, ValueFrom, ValueTo, Exclude)
VALUES (3, 'category', 'Pop', '', 0), (4, 'category', 'Rock', '', 0);
INSERT INTO zn_rules (ID, Channel, Description, `From`, Important) VALUES (5, 'R1', 'Artisti', '', 1);
INSERT INTO zn_rules_detail (IDRules, RuleType, FieldName, Value, ValueUndefined, ValueMin, ValueMax, Distance,
  MaxNumber, DistanceType, SelectionMode, MaxDays, ApplyTo)
VALUES (5, 0, 'Artist', '', 1, 0, 0, 1, 0, 1, 1, 0, 0);
INSERT INTO zn_programs (ID, Channel, Title, Duration) VALUES (5, 'R1', 'Notizie', 150000);
INSERT INTO zn_programs_segment (ID, Segment, Title, Duration, MarkIn, MarkOut, ID_Element)
VALUES (51, 1, 'Notizie prima', 60000, 0, 60000, 5), (52, 2, 'Notizie seconda', 90000, 0, 90000, 5);
INSERT INTO zn_shows (ID, Channel, Title, Duration) VALUES (8, 'R1', 'Serie', 900000);
INSERT INTO zn_shows_clock_element (ID_Clock, Channel, Position, Table_Element, ID_Element, Title, Note)
VALUES (8, 'R1', 1, 'NOTE', 0, '', 'SEGMENT #1'), (8, 'R1', 2, 'zn_songs', 5, 'Eco', ''),
       (8, 'R1', 3, 'NOTE', 0, '', 'SEGMENT #2');
INSERT INTO zn_shows_episodes_schedule_list (ID, ID_Shows, Channel, Name) VALUES (4, 8, 'R1', 'Stagione');
INSERT INTO zn_shows_episodes_schedule_element (ID_Element, Position, Scheduled, EpisodesNumber)
VALUES (4, 1, '2024-01-08 07:00:00', 1), (4, 1, '2024-01-09 07:00:00', 2);
INSERT INTO zn_shows_episodes (ID, Title, ID_Shows, Channel, EpisodesNumber, Duration)
VALUES (20, 'Puntata uno', 8, 'R1', 1, 700000), (21, 'Puntata due', 8, 'R1', 2, 700000);
INSERT INTO zn_shows_episodes_segment (ID, Segment, Title, Duration, MarkIn, MarkOut, ID_Element)
VALUES (201, 1, 'Prima parte', 300000, 0, 300000, 20), (202, 2, 'Seconda parte', 400000, 0, 400000, 20);
INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Title, Id_Id, ClockBeginHour,
  RunTime, MarkIn, MarkOut, RadioFileaudio)
VALUES ('R1', '2024-01-05', 2, 'NOTE', 0, 'BLOCKBEGIN Rubrica', 'k1', 28800000, 28800000, 0, 0, '9_9_9'),
       ('R1', '2024-01-05', 4, 'NOTE', 0, 'Sigla rubrica', 'k2', 28800000, 28800000, 0, 5000, '9_9_9'),
       ('R1', '2024-01-05', 6, 'zn_songs', 6, 'Fado', 'k3', 28800000, 28805000, 0, 150000, '9_9_9'),
       ('R1', '2024-01-05', 8, 'NOTE', 0, 'BLOCKEND', 'k4', 28800000, 28955000, 0, 0, '9_9_9');
INSERT INTO zn_clock_list (ID, Channel, Name, Duration, RulesList, ReplaceName)
VALUES (1, 'R1', 'Mattina', 3600000, '', ''), (2, 'R1', 'Spettacolo', 3600000, '', ''),
       (3, 'R1', 'Blocco', 3600000, '', '');
INSERT INTO zn_clock_element (ID_Clock, Position, Table_Element, ID_Element, Title, Note, Duration, MarkIn, MarkOut,
  ID_EpisodeSchedule, BlockDays, BlockType)
VALUES (1, 1, 'NOTE', 0, '', 'Buongiorno', 0, 0, 0, 0, 0, 0),
       (1, 2, 'zn_filters', 3, 'Pop', '', 180000, 0, 0, 0, 0, 0),
       (1, 3, 'zn_programs', 5, 'Notizie', '', 150000, 0, 0, 0, 0, 0),
       (1, 4, 'zn_filters', 4, 'Rock', '', 240000, 0, 0, 0, 0, 0),
       (2, 1, 'zn_shows', 8, 'Serie', '', 900000, 0, 0, 4, 0, 0),
       (2, 2, 'zn_filters', 3, 'Pop', '', 180000, 0, 0, 0, 0, 0),
       (3, 1, 'zn_blocks', 0, 'Rubrica', '', 155000, 0, 0, 0, -1, 1),
       (3, 2, 'zn_filters', 3, 'Pop', '', 180000, 0, 0, 0, 0, 0),
       (3, 3, 'zn_filters', 4, 'Rock', '', 240000, 0, 0, 0, 0, 0);
INSERT INTO zn_template (ID, Channel, Name, RulesList, Type) VALUES (1, 'R1', 'Settimana', '5', 0);
INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour)
VALUES (101, 'R1', 1, 1, 1, 21600000), (102, 'R1', 1, 2, 1, 25200000), (103, 'R1', 1, 3, 1, 28800000);
)";

class FillDayServerTest : public nuv::testing::CatalogSuite<FillDayServerTest> {
protected:
    static void SetUpTestSuite() { open_suite("gen_fill_day", std::string(nuv::testing::kTransmittedTable) + kRows); }
    void SetUp() override { ASSERT_TRUE(catalog_); }
};

// What the day shows of a row: position, table, element, title, mark, clock, time, filter,
// marks, show and episode, and the errors flag with its note.
std::string row_text(const DailyRow& row) {
    std::string text = fmt::format("{} {} {} {} | {} @{} t{} f{} {}-{}", row.position, row.table_element,
                                   row.id_element, row.title, row.radiofileaudio, row.clock_begin_hour / 60'000,
                                   row.run_time / 1'000, row.id_filter, row.marks.markin, row.marks.markout);
    if (row.id_shows != 0) text += fmt::format(" show {}/{}/{}", row.id_shows, row.id_episode, row.episodes_number);
    if (row.errors) text += " errors " + row.note;
    return text;
}

TEST_F(FillDayServerTest, FillsTheDayWrittenDownByHand) {
    PlanRequest asked;
    asked.channel = "R1";
    asked.prefix = "zn";
    asked.template_id = 1;
    asked.date = {2024, 1, 8};
    std::vector<DailyRow> existing;
    NUV_ASSERT_OK(const GenerationPlan plan, plan::build_plan(*catalog_, asked, existing));
    RandomState random(7);
    NUV_ASSERT_OK(CandidateHistory history,
                  load_candidates(catalog_->daily_playlists(), catalog_->generation(), plan, existing, {2024, 1, 7, 9, 0, 0, 0}, random));
    int questions = 0;
    const AskRetry ask = [&] {
        ++questions;
        return false;
    };
    NUV_ASSERT_OK(const FilledDay day,
                  create::fill_day(*catalog_, plan, std::move(history), existing, FillOptions{}, ask, random.state()));

    std::vector<std::string> rows;
    for (const DailyRow& row : day.rows) rows.push_back(row_text(row));
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "2 NOTE 0 Buongiorno | 1_1_101 @360 t21600 f0 0-0",
                        "4 zn_songs 1 Alba | 1_1_101 @360 t21600 f3 0-180000",
                        "6 zn_programs_segment 51 Notizie prima | 1_1_101 @360 t21780 f0 0-60000",
                        "8 zn_programs_segment 52 Notizie seconda | 1_1_101 @360 t21780 f0 0-90000",
                        "10 zn_songs 3 Cielo | 1_1_101 @360 t21930 f4 0-240000",
                        "12 zn_shows_episodes_segment 201 Prima parte | 1_2_102 @420 t25200 f0 0-300000 show 8/20/1",
                        "14 zn_songs 5 Eco | 1_2_102 @420 t25500 f0 0-190000 show 8/20/1",
                        "16 zn_shows_episodes_segment 202 Seconda parte | 1_2_102 @420 t25690 f0 0-400000 show 8/20/1",
                        "18 zn_songs 2 Brezza | 1_2_102 @420 t26100 f3 1000-200000",
                        "20 NOTE 0 Sigla rubrica | 9_9_9 B @480 t28800 f0 0-5000",
                        "22 zn_songs 6 Fado | 9_9_9 B @480 t28800 f0 0-150000",
                        "24 NOTE 0 _UNSCHEDULED (songs) Pop | 1_3_103 @480 t28955 f3 0-0 errors 0000",
                        "26 zn_songs 4 Duna | 1_3_103 @480 t29135 f4 0-210000",
                    }));

    // Each slot's log is kept under its row's key, in the order the slots were filled.
    std::vector<std::string> keys;
    for (const SlotLog& log : day.slot_logs) keys.push_back(log.key);
    EXPECT_EQ(keys, (std::vector<std::string>{day.rows[1].key, day.rows[4].key, day.rows[8].key, day.rows[11].key,
                                              day.rows[12].key}));
    ASSERT_EQ(day.slot_logs.size(), 5u);
    EXPECT_EQ(day.slot_logs[0].lines.to_vector(),
              (std::vector<std::string>{"Filter = Pop", "(Max. element : 2 / 2  Max. artist : 2)",
                                        "Result = FOUND (Time = 06:00:00)", "(1) Alba [Anna]"}));
    EXPECT_EQ(day.slot_logs[3].lines.to_vector(),
              (std::vector<std::string>{"Filter = Pop", "(Max. element : 2 / 2  Max. artist : 2)", "Result = NOT FOUND",
                                        "(1) Alba [Anna]",
                                        "    Minimum separation (Days) = 0 / 1 [Rule violation = Artisti]",
                                        "(2) Brezza [Bruno]",
                                        "    Minimum separation (Days) = 0 / 1 [Rule violation = Artisti]"}));
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(day.retry, RetryMode::Disabled);

    // Every row has a key of its own.
    std::set<std::string> distinct;
    for (const DailyRow& row : day.rows) {
        EXPECT_EQ(row.key.size(), 32u) << row.title;
        distinct.insert(row.key);
    }
    EXPECT_EQ(distinct.size(), day.rows.size());
}

}  // namespace fill_day_server_test
