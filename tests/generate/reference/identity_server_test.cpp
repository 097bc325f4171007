// The generator against its plain second reading, on stations made up from seeds in the
// harness's MariaDB: the plan of a day (whole and an hour range), the history of its
// candidates, and every check of a day filled slot by slot (row chosen and log lines, the
// retry without unimportant rules when a slot finds nothing) must be the same.

#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"
#include "generate/history/load_candidates.hpp"
#include "generate/params/random_state.hpp"
#include "generate/plan/generation_plan.hpp"
#include "generate/reference/reference_history.hpp"
#include "generate/reference/reference_plan.hpp"
#include "generate/reference/reference_rules.hpp"
#include "generate/reference/station_fixture.hpp"
#include "generate/rules/rule_check.hpp"
#include "catalog/tables/row_readers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nuv::generate::reference {
namespace {

// Says where two plans part, not only that they do.
void expect_same_plan(const GenerationPlan& production, const GenerationPlan& reference) {
    EXPECT_EQ(production.log, reference.log);
    EXPECT_EQ(production.clocks, reference.clocks);
    EXPECT_EQ(production.rules, reference.rules);
    EXPECT_EQ(production.queries, reference.queries);
    EXPECT_EQ(production.filters, reference.filters);
    EXPECT_EQ(production.element_ids, reference.element_ids);
    EXPECT_EQ(production.candidate_sets.size(), reference.candidate_sets.size());
    EXPECT_EQ(production.recalc_index, reference.recalc_index);
    EXPECT_EQ(production.recalc_row, reference.recalc_row);
    EXPECT_EQ(production.day_start, reference.day_start);
    EXPECT_TRUE(production == reference);
}

class IdentityServerTest : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(IdentityServerTest, PlanHistoryAndChecksEqualTheReference) {
    const std::uint64_t seed = GetParam();
    testing::ScratchSchema schema("gen_identity_" + std::to_string(seed));
    schema.run(std::string(testing::kTransmittedTable) + station_sql(StationSize{}, seed));
    auto catalog = testing::open_catalog(schema);
    ASSERT_TRUE(catalog);

    PlanRequest whole;
    whole.channel = "R1";
    whole.prefix = "zn";
    whole.template_id = kStationTemplate;
    whole.date = kStationDay;
    PlanRequest hours = whole;
    hours.hour_from = 4 * 3'600'000;
    hours.hour_to = 16 * 3'600'000;
    hours.clock_id = 2;
    hours.clock_name = "Ora 2";

    // A day generated again over the rows an earlier run left: placements rebuilt from them,
    // a message row recalculated, and a note that cannot be.
    NUV_ASSERT_OK(const std::vector<catalog::DailyRow> stored, catalog->daily_playlists().read_playlist("R1", kStationDay));
    std::int64_t message_row = 0;
    std::int64_t note_row = 0;
    for (const catalog::DailyRow& row : stored) {
        if (row.errors && row.id_filter > 0 && message_row == 0) message_row = row.id;
        if (row.table_element == "NOTE" && note_row == 0) note_row = row.id;
    }
    ASSERT_GT(message_row, 0);
    PlanRequest recalculated = whole;
    recalculated.row_id = message_row;
    PlanRequest not_recalculated = whole;
    not_recalculated.row_id = note_row;
    for (const PlanRequest& request : {whole, hours, recalculated, not_recalculated}) {
        SCOPED_TRACE(request.row_id);
        std::vector<catalog::DailyRow> existing = stored;
        std::vector<catalog::DailyRow> expected_existing = stored;
        NUV_ASSERT_OK(const GenerationPlan plan, plan::build_plan(*catalog, request, existing));
        NUV_ASSERT_OK(const GenerationPlan expected, build_plan(*catalog, request, expected_existing));
        expect_same_plan(plan, expected);
        EXPECT_EQ(existing, expected_existing);
    }

    // The whole day and an hour range filled slot by slot.
    for (const PlanRequest& request : {whole, hours}) {
        SCOPED_TRACE(request.hour_to);
        std::vector<catalog::DailyRow> existing;
        NUV_ASSERT_OK(const GenerationPlan plan, plan::build_plan(*catalog, request, existing));
        std::vector<catalog::DailyRow> none;
        NUV_ASSERT_OK(const GenerationPlan expected, build_plan(*catalog, request, none));
        expect_same_plan(plan, expected);

        // The day's stored rows as the creation run hands them over: their songs count too.
        NUV_ASSERT_OK(const std::vector<catalog::DailyRow> day_rows, catalog->daily_playlists().read_playlist("R1", kStationDay));
        const domain::DateTime now{2024, 3, 1, 21, 30, 5, 0};
        RandomState random(seed * 2 + 1);
        std::uint64_t reference_random = seed * 2 + 1;
        NUV_ASSERT_OK(const CandidateHistory history, load_candidates(catalog->daily_playlists(), catalog->generation(), plan, day_rows, now, random));
        NUV_ASSERT_OK(const CandidateHistory expected_history,
                      reference::load_candidates(catalog->daily_playlists(), catalog->generation(), plan, day_rows, now, reference_random));
        // The reference keeps every artist link; its rules read only those the generator keeps.
        const CandidateHistory expected_as_read = reference::links_read_by_rules(expected_history);
        EXPECT_EQ(history.plays.size(), expected_as_read.plays.size());
        EXPECT_EQ(history.song_artist_links, expected_as_read.song_artist_links);
        EXPECT_EQ(history.artist_packets, expected_as_read.artist_packets);
        EXPECT_EQ(history.song_packets, expected_as_read.song_packets);
        EXPECT_TRUE(history == expected_as_read);
        EXPECT_EQ(random.state(), reference_random);

        // The day filled slot by slot: both judges get the same question and the same placements.
        RuleContext context = rules::build_context(plan, history, random.state());
        ReferenceContext reference_context = build_context(plan, expected_history, random.state());
        std::vector<RowSummary> rows;
        std::vector<const PlanElement*> slots;
        for (const PlanClock& clock : plan.clocks) {
            if (!clock.active) continue;
            for (const PlanElement& element : clock.elements) {
                if (!element.filter || element.set_indexes.empty()) continue;
                RowSummary row;
                row.table_text = plan.filter_map.at(*element.filter).table_element;
                row.filter_id = *element.filter;
                row.clock_begin = clock.begin;
                row.time_ms = element.element.run_time;
                rows.push_back(row);
                slots.push_back(&element);
            }
        }
        ASSERT_FALSE(slots.empty());
        std::size_t found = 0;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            SCOPED_TRACE(i);
            const PlanElement& element = *slots[i];
            SlotRequest request;
            request.rows = rows;
            request.current = i;
            request.slot_rules = element.slot_rules;
            request.time_ms = element.element.run_time;
            request.set_index = element.set_indexes[i % element.set_indexes.size()];
            request.filter_id = *element.filter;
            request.shuffle_percent = plan.filter_map.at(*element.filter).shuffle_perc;
            LogLines log;
            std::vector<std::string> expected_log;
            SlotChoice choice = rules::check_candidate(context, request, log);
            SlotChoice expected_choice = check_candidate(reference_context, request, expected_log);
            ASSERT_EQ(log.to_vector(), expected_log);
            ASSERT_EQ(choice, expected_choice);
            if (!choice.found) {
                request.ignore_unimportant = true;
                log.clear();
                expected_log.clear();
                choice = rules::check_candidate(context, request, log);
                expected_choice = check_candidate(reference_context, request, expected_log);
                ASSERT_EQ(log.to_vector(), expected_log);
                ASSERT_EQ(choice, expected_choice);
            }
            ASSERT_EQ(context.rng.state(), reference_context.rng_state);
            if (!choice.found) {
                rows[i].placeholder = true;
                continue;
            }
            ++found;
            const CandidateSet& set = plan.candidate_sets[request.set_index];
            const SharedRow& chosen = set.rows[choice.row];
            const std::int64_t id = row_int(*chosen, "id");
            rules::record_play(context, set.table, id, chosen, request.time_ms);
            record_play(reference_context, set.table, id, chosen->to_map(), request.time_ms);
            rows[i].table = set.table;
            rows[i].row = chosen;
            rows[i].id = id;
            rows[i].placed = true;
        }
        // The fixture must let some slots be filled and refuse some candidates, or the
        // comparison proves little.
        EXPECT_GT(found, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, IdentityServerTest, ::testing::Values(1, 2, 3, 4, 5, 6));

}  // namespace
}  // namespace nuv::generate::reference
