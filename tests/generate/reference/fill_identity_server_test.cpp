// The fill of whole days against its plain second reading, on stations made up from seeds in
// the harness's MariaDB: filters with and without shuffles, fixed songs, programs, a show,
// blocks of the same and an earlier day, announces, time signals and notes. Rows, their
// random keys, the slot logs and the retry mode the run ends with must be the same, a fill
// run twice must give the same day, and a fault planted in the reference must show.

#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"
#include "generate/create/fill_day.hpp"
#include "generate/history/load_candidates.hpp"
#include "generate/params/random_state.hpp"
#include "generate/plan/generation_plan.hpp"
#include "generate/reference/reference_fill.hpp"
#include "generate/reference/station_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nuv::generate::reference {
namespace {

struct Day {
    GenerationPlan plan;
    CandidateHistory history;
    std::vector<catalog::DailyRow> existing;
    std::uint64_t seed = 0;
};

class FillIdentityServerTest : public ::testing::TestWithParam<std::uint64_t> {
protected:
    void SetUp() override {
        const std::uint64_t seed = GetParam();
        schema_.emplace("gen_fill_identity_" + std::to_string(seed));
        StationSize size;
        size.whole_day = true;
        schema_->run(std::string(testing::kTransmittedTable) + station_sql(size, seed));
        catalog_ = testing::open_catalog(*schema_);
        ASSERT_TRUE(catalog_);
    }

    // The plan and history of the day as the creation run makes them; with `over_stored`, the
    // day is generated again over the rows an earlier run left.
    Day day(bool over_stored, std::int64_t row_id = 0, std::int64_t template_id = kStationTemplate,
            std::int64_t hour_to = -1) {
        PlanRequest request;
        request.hour_from = hour_to < 0 ? 0 : 4 * 3'600'000;
        request.hour_to = hour_to;
        request.channel = "R1";
        request.prefix = "zn";
        request.template_id = template_id;
        request.date = kStationDay;
        request.row_id = row_id;
        Day d;
        auto stored = catalog_->daily_playlists().read_playlist("R1", kStationDay);
        EXPECT_TRUE(stored);
        if (!stored) return d;
        if (over_stored) d.existing = *stored;
        auto plan = plan::build_plan(*catalog_, request, d.existing);
        EXPECT_TRUE(plan) << (plan ? std::string() : generate_error_text(plan.error()));
        if (!plan) return d;
        d.plan = std::move(*plan);
        RandomState random(GetParam() * 2 + 1);
        const domain::DateTime now{2024, 3, 1, 21, 30, 5, 0};
        auto history = load_candidates(catalog_->daily_playlists(), catalog_->generation(), d.plan, *stored, now, random);
        EXPECT_TRUE(history);
        if (history) d.history = std::move(*history);
        d.seed = random.state();
        return d;
    }

    std::optional<testing::ScratchSchema> schema_;
    std::unique_ptr<catalog::mysql::MysqlCatalog> catalog_;
};

struct Case {
    const char* name;
    bool over_stored;
    RetryMode retry;
    std::vector<std::int64_t> filters;
    int ask_answers;  // for RetryMode::Ask: -1 never asked, 0 answers false, 1 answers true
};

// The production fill and the reference give the same day, and the production fill gives it
// again when run a second time.
void expect_same_fill(catalog::Catalog& catalog, const Day& d, const FillOptions& options, bool answer) {
    int asked = 0;
    int expected_asked = 0;
    const AskRetry ask = [&] { ++asked; return answer; };
    const AskRetry expected_ask = [&] { ++expected_asked; return answer; };
    auto filled = create::fill_day(catalog, d.plan, d.history, d.existing, options, ask, d.seed);
    ASSERT_TRUE(filled) << generate_error_text(filled.error());
    auto expected = fill_day(catalog, d.plan, d.history, d.existing, options, expected_ask, d.seed);
    ASSERT_TRUE(expected) << generate_error_text(expected.error());
    EXPECT_EQ(first_row_difference(filled->rows, expected->rows), "");
    ASSERT_EQ(filled->slot_logs.size(), expected->slot_logs.size());
    for (std::size_t i = 0; i < filled->slot_logs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(filled->slot_logs[i].key, expected->slot_logs[i].key);
        EXPECT_EQ(filled->slot_logs[i].lines, expected->slot_logs[i].lines);
    }
    EXPECT_EQ(filled->retry, expected->retry);
    EXPECT_EQ(asked, expected_asked);

    auto again = create::fill_day(catalog, d.plan, d.history, d.existing, options, ask, d.seed);
    ASSERT_TRUE(again);
    EXPECT_EQ(first_row_difference(again->rows, filled->rows), "");
    EXPECT_EQ(again->slot_logs, filled->slot_logs);
}

TEST_P(FillIdentityServerTest, WholeDaysEqualTheReference) {
    // Filters 2 and 5 only, as a user's selection of the generation window.
    const std::vector<Case> cases = {
        {"whole day", false, RetryMode::Disabled, {}, -1},
        {"automatic retry", false, RetryMode::Automatic, {}, -1},
        {"asked, yes", false, RetryMode::Ask, {}, 1},
        {"asked, no", false, RetryMode::Ask, {}, 0},
        {"selection", false, RetryMode::Automatic, {2, 5}, -1},
        {"over stored rows", true, RetryMode::Automatic, {}, -1},
        {"over stored rows, selection", true, RetryMode::Disabled, {2, 5}, -1},
    };
    const Day fresh = day(false);
    const Day over = day(true);
    ASSERT_FALSE(fresh.plan.clocks.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillOptions options;
        options.retry = c.retry;
        options.filters = c.filters;
        expect_same_fill(*catalog_, c.over_stored ? over : fresh, options, c.ask_answers == 1);
    }
}

TEST_P(FillIdentityServerTest, RecalculatedRowEqualsTheReference) {
    auto stored = catalog_->daily_playlists().read_playlist("R1", kStationDay);
    ASSERT_TRUE(stored);
    std::int64_t message_row = 0;
    for (const catalog::DailyRow& row : *stored)
        if (row.errors && row.id_filter > 0 && message_row == 0) message_row = row.id;
    ASSERT_GT(message_row, 0);
    FillOptions options;
    options.retry = RetryMode::Automatic;
    expect_same_fill(*catalog_, day(true, message_row), options, false);
}

// A day that starts at 06:00 and runs past midnight, generated afresh and over the rows an
// earlier run left (whose placements before 06:00 count as the next morning's).
TEST_P(FillIdentityServerTest, DayPastMidnightEqualsTheReference) {
    for (const bool over_stored : {false, true}) {
        SCOPED_TRACE(over_stored);
        const Day d = day(over_stored, 0, kNightTemplate);
        ASSERT_EQ(d.plan.day_start, 6 * 3'600'000);
        FillOptions options;
        options.retry = RetryMode::Automatic;
        expect_same_fill(*catalog_, d, options, false);
    }
}

// Only the hours from 04:00 to 16:00 generated again, over the rows an earlier run left.
TEST_P(FillIdentityServerTest, HourRangeEqualsTheReference) {
    const Day d = day(true, 0, kStationTemplate, 16 * 3'600'000);
    FillOptions options;
    options.retry = RetryMode::Automatic;
    expect_same_fill(*catalog_, d, options, false);
}

// A television channel (no time signal lengths, no categories on TIMESIGNAL and ANNOUNCE notes)
// that also takes the common channel's episodes and announces.
TEST_P(FillIdentityServerTest, TelevisionChannelEqualsTheReference) {
    schema_->run("UPDATE zn_channel SET Type = 2, UseCommonChannel = 1;"
                 "UPDATE zn_announces SET Channel = '' WHERE ID % 4 = 0;"
                 "UPDATE zn_shows_episodes SET Channel = '' WHERE ID = 3;");
    catalog_ = testing::open_catalog(*schema_);
    ASSERT_TRUE(catalog_);
    const Day d = day(false);
    ASSERT_TRUE(d.plan.channel.is_tv);
    FillOptions options;
    options.retry = RetryMode::Automatic;
    expect_same_fill(*catalog_, d, options, false);
}

// Each kind of fault, planted in the reference, makes the comparison fail where it should:
// the comparison is not blind to keys, announce choices or log lines.
TEST_P(FillIdentityServerTest, PlantedFaultsShow) {
    const Day d = day(false);
    FillOptions options;
    options.retry = RetryMode::Automatic;
    const AskRetry never = [] { return false; };
    // The clean reference stands for the production fill, which the other tests find equal to it.
    auto filled = fill_day(*catalog_, d.plan, d.history, d.existing, options, never, d.seed);
    ASSERT_TRUE(filled);
    for (const Planted planted : {Planted::ExtraKeyDraw, Planted::AnnounceNotRecent, Planted::ResultLineLast}) {
        SCOPED_TRACE(static_cast<int>(planted));
        auto faulty = fill_day(*catalog_, d.plan, d.history, d.existing, options, never, d.seed, planted);
        ASSERT_TRUE(faulty);
        const bool rows_differ = !first_row_difference(filled->rows, faulty->rows).empty();
        const bool logs_differ = filled->slot_logs != faulty->slot_logs;
        EXPECT_TRUE(rows_differ || logs_differ);
        if (planted == Planted::ExtraKeyDraw) {
            EXPECT_TRUE(rows_differ);
        }
        if (planted == Planted::AnnounceNotRecent) {
            EXPECT_TRUE(rows_differ);
        }
        if (planted == Planted::ResultLineLast) {
            EXPECT_TRUE(logs_differ);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, FillIdentityServerTest, ::testing::Values(1, 2, 3, 4));

}  // namespace
}  // namespace nuv::generate::reference
