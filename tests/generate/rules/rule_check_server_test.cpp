// One slot checked from end to end on the harness's MariaDB: the plan of a day, the history of
// its candidates and the context of the run, then the choice of two slots in a row with their
// logs.

#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"
#include "generate/history/load_candidates.hpp"
#include "generate/params/random_state.hpp"
#include "generate/plan/generation_plan.hpp"
#include "generate/rules/rule_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nuv::generate::rules {
namespace {

// R1 plans on Mondays (8 January 2024) the clock Ora at 10:00: two slots of filter Pop, under
// the template's rule Artisti (no artist again within 2 days). Song 1 (by anna) aired the day
// before; songs 2 (Anna again) and 3 last played in 2023, song 2 first.
constexpr const char* kRows = R"(
INSERT INTO zn_channel (ID, Acronym, Type, UseCommonChannel) VALUES (1, 'R1', 0, 0);
INSERT INTO zn_songs (ID, Channel, Title, Category, Artist, Hide, LastPlay)
VALUES (1, 'R1', 'Uno', 'Pop', 'anna', 0, NULL), (2, 'R1', 'Due', 'Pop', 'Anna', 0, '2023-01-01 08:00:00'),
       (3, 'R1', 'Tre', 'Pop', 'Carlo', 0, '2023-06-01 08:00:00'), (4, 'R1', 'Quattro', 'Rock', 'Dario', 0, NULL);
INSERT INTO zn_transmitted (Channel, DT_Element, RunTime, DT_StartAt, Duration, Table_Element, ID_Element)
VALUES ('R1', '2024-01-07', 36000000, '2024-01-07 10:00:00', 180000, 'zn_songs', 1);
INSERT INTO zn_filters (ID, Channel, Description, Table_Element, RulesList) VALUES (3, 'R1', 'Pop', 'songs', '');
INSERT INTO zn_filters_detail (IDFilter, Element, ValueFrom, ValueTo, Exclude) VALUES (3, 'category', 'Pop', '', 0);
INSERT INTO zn_rules (ID, Channel, Description, `From`, Important) VALUES (5, 'R1', 'Artisti', '', 1);
INSERT INTO zn_rules_detail (IDRules, RuleType, FieldName, Value, ValueUndefined, ValueMin, ValueMax, Distance,
  MaxNumber, DistanceType, SelectionMode, MaxDays, ApplyTo)
VALUES (5, 0, 'Artist', '', 1, 0, 0, 2, 0, 1, 1, 0, 0);
INSERT INTO zn_clock_list (ID, Channel, Name, Duration, RulesList, ReplaceName) VALUES (1, 'R1', 'Ora', 3600000, '', '');
INSERT INTO zn_clock_element (ID_Clock, Position, Table_Element, ID_Element, Note, Duration, MarkIn, MarkOut)
VALUES (1, 1, 'zn_filters', 3, '', 180000, 0, 0), (1, 2, 'zn_filters', 3, '', 180000, 0, 0);
INSERT INTO zn_template (ID, Channel, Name, RulesList, Type) VALUES (1, 'R1', 'Settimana', '5', 0);
INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour)
VALUES (101, 'R1', 1, 1, 1, 36000000);
)";

class RuleCheckServerTest : public testing::CatalogSuite<RuleCheckServerTest> {
protected:
    static void SetUpTestSuite() { open_suite("gen_rule_check", std::string(testing::kTransmittedTable) + kRows); }
    void SetUp() override { ASSERT_TRUE(catalog_); }
};

// The slot of a clock element among the rows of the day.
SlotRequest slot_of(const PlanElement& element, std::span<const RowSummary> rows, std::size_t current) {
    SlotRequest request;
    request.rows = rows;
    request.current = current;
    request.slot_rules = element.slot_rules;
    request.time_ms = element.element.run_time;
    request.set_index = element.set_indexes.at(0);
    request.filter_id = element.filter.value_or(0);
    return request;
}

TEST_F(RuleCheckServerTest, TwoSlotsOfADay) {
    PlanRequest asked;
    asked.channel = "R1";
    asked.prefix = "zn";
    asked.template_id = 1;
    asked.date = {2024, 1, 8};
    std::vector<catalog::DailyRow> existing;
    NUV_ASSERT_OK(const GenerationPlan plan, plan::build_plan(*catalog_, asked, existing));
    ASSERT_EQ(plan.clocks.size(), 1u);
    const std::vector<PlanElement>& elements = plan.clocks[0].elements;
    ASSERT_EQ(elements.size(), 2u);

    RandomState random(7);
    NUV_ASSERT_OK(CandidateHistory history,
                  load_candidates(catalog_->daily_playlists(), catalog_->generation(), plan, existing, {2024, 1, 8, 9, 0, 0, 0}, random));
    RuleContext context = build_context(plan, std::move(history), random.state());
    const CandidateSet& set = plan.candidate_sets.at(elements[0].set_indexes.at(0));

    std::vector<RowSummary> rows(2);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].table_text = "songs";
        rows[i].filter_id = 3;
        rows[i].clock_begin = 36'000'000;
        rows[i].time_ms = elements[i].element.run_time;
    }
    LogLines log;
    const SlotChoice first = check_candidate(context, slot_of(elements[0], rows, 0), log);
    ASSERT_TRUE(first.found);
    EXPECT_EQ(set.rows[first.row]->at("title"), "Tre");
    EXPECT_EQ(log.to_vector(), (std::vector<std::string>{"(Max. element : 3 / 3  Max. artist : 2)", "(2) Due [Anna]",
                                             "    Minimum separation (Days) = -1 / 2 [Rule violation = Artisti]",
                                             "(3) Tre [Carlo]"}));

    // The song placed, the next slot finds every artist too near.
    record_play(context, "songs", 3, set.rows[first.row], rows[0].time_ms);
    rows[0].table = "songs";
    rows[0].row = set.rows[first.row];
    rows[0].id = 3;
    rows[0].placed = true;
    log.clear();
    EXPECT_FALSE(check_candidate(context, slot_of(elements[1], rows, 1), log).found);
    EXPECT_EQ(log.to_vector(), (std::vector<std::string>{
                       "(Max. element : 3 / 3  Max. artist : 2)", "(2) Due [Anna]",
                       "    Minimum separation (Days) = -1 / 2 [Rule violation = Artisti]", "(1) Uno [anna]",
                       "    Minimum separation (Days) = -1 / 2 [Rule violation = Artisti]", "(3) Tre [Carlo]",
                       "    Minimum separation (Days) = 0 / 2 [Rule violation = Artisti]"}));
}

}  // namespace
}  // namespace nuv::generate::rules
