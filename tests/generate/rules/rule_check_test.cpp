// The choice of a slot's row: the order of the candidates, the shuffle of the first share, the
// retry on important rules only, the log lines, the validity of elements on the day, and the
// plays the run records as it places elements.

#include "generate/plan/plan_records.hpp"
#include "generate/rules/rule_check.hpp"
#include "generate/rules/rule_predicates.hpp"
#include "generate/rules/rule_tests.hpp"
#include "generate/rules/rule_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace nuv::generate::rules {
namespace {

using Log = LogLines;

ElementRow element(std::int64_t id, catalog::RowMap columns = {}) { return element_row(id, std::move(columns)); }

HistoryEntry play_of(std::string table, std::int64_t id, domain::Date date, std::int64_t time_ms) {
    HistoryEntry play;
    play.table = std::move(table);
    play.row = element(id);
    play.id = id;
    play.date = date;
    play.time_ms = time_ms;
    play.day_offset = domain::day_number(date) - domain::day_number({2024, 1, 8});
    return play;
}

// A Range constraint on the category that refuses every element whose category is not "pop".
RuleConstraint only_pop() {
    RuleConstraint constraint;
    constraint.rule_type = 3;
    constraint.field = "CATEGORY";
    constraint.field_code = RuleFieldCode::Category;
    constraint.value = "pop";
    return constraint;
}

// A plan of 8 January 2024 with one candidate set of the table and rows, whose rules are the
// plan's rules listed.
struct Fixture {
    GenerationPlan plan;

    Fixture(std::string table, std::vector<ElementRow> rows, std::vector<PlanRule> rules = {}) {
        plan.date = {2024, 1, 8};
        std::vector<std::int64_t> ids;
        for (PlanRule& rule : rules) {
            ids.push_back(rule.id);
            plan.rules.emplace(rule.id, std::move(rule));
        }
        plan.candidate_sets.push_back(candidate_set(std::move(table), std::move(rows), std::move(ids), 5));
    }

    std::vector<std::int64_t> rule_ids() const { return plan.candidate_sets[0].rules; }
};

struct Slot {
    std::vector<RowSummary> rows;
    std::vector<std::int64_t> slot_rules;
    SlotRequest request;

    explicit Slot(std::vector<std::int64_t> rules, std::int64_t time_ms = 36'000'000) : slot_rules(std::move(rules)) {
        RowSummary open;
        open.table_text = "songs";
        open.time_ms = time_ms;
        rows.push_back(open);
        request.rows = rows;
        request.slot_rules = slot_rules;
        request.time_ms = time_ms;
        request.filter_id = 5;
    }
};

// The candidates' lines of a log, in the order they were tried.
Log tried(const Log& log) {
    Log lines;
    for (const std::string_view line : log)
        if (line.starts_with("(") && !line.starts_with("(Max.")) lines.push_back(line);
    return lines;
}

TEST(CheckCandidate, EmptySetLogsNothing) {
    Fixture fixture("clips", {});
    RuleContext context = build_context(fixture.plan, {}, 1);
    Slot slot({});
    Log log;
    EXPECT_EQ(check_candidate(context, slot.request, log), SlotChoice{});
    EXPECT_TRUE(log.empty());
}

// Validity by months, weekly hours and dates, the dates in the catalog's compact form and in
// the dashed one: a from-date of the 10th blocks the 9th either way.
TEST(CheckCandidate, ElementsValidOnTheDay) {
    const struct {
        const char* name;
        catalog::RowMap columns;
        domain::Date date;
        std::int64_t time_ms;
        bool valid;
    } cases[] = {
        {"compact from-date, day before", {{"validityfrom", "20240110"}}, {2024, 1, 9}, 0, false},
        {"dashed from-date, day before", {{"validityfrom", "2024-01-10"}}, {2024, 1, 9}, 0, false},
        {"compact from-date, that day", {{"validityfrom", "20240110"}}, {2024, 1, 10}, 0, true},
        {"dashed to-date with a time, day after", {{"validityto", "2024-01-10 00:00:00"}}, {2024, 1, 11}, 0, false},
        {"compact to-date, that day", {{"validityto", "20240110"}}, {2024, 1, 10}, 0, true},
        {"unreadable dates", {{"validityfrom", "soon"}, {"validityto", "2024-13-01"}}, {2024, 1, 9}, 0, true},
        {"January not among the months", {{"validmonths", "4"}}, {2024, 1, 9}, 0, false},
        {"January among the months", {{"validmonths", "2"}}, {2024, 1, 9}, 0, true},
        {"blank months", {{"validmonths", " "}}, {2024, 1, 9}, 0, true},
        {"Tuesday at 10 not allowed", {{"validhoursweekly2", "511"}}, {2024, 1, 9}, 36'000'000, false},
        {"Tuesday at 8 allowed", {{"validhoursweekly2", "511"}}, {2024, 1, 9}, 28'800'000, true},
        {"Monday's hours on a Tuesday", {{"validhoursweekly1", "0"}}, {2024, 1, 9}, 0, true},
        {"past midnight counts as 23", {{"validhoursweekly2", "8388608"}}, {2024, 1, 9}, 100'000'000, true},
        {"before the day counts as 0", {{"validhoursweekly2", "1"}}, {2024, 1, 9}, -5, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(valid_at(c.columns, c.date, c.time_ms), c.valid) << c.name;
        // The run's 24 bits of the date say the same at that hour as at every other.
        const std::uint32_t hours = valid_hours(read_validity(c.columns), c.date);
        const std::int64_t hour = validity_moment(c.date, c.time_ms).hour;
        EXPECT_EQ(((hours >> hour) & 1) == 1, c.valid) << c.name;
        for (std::int64_t h = 0; h < 24; ++h)
            EXPECT_EQ(((hours >> h) & 1) == 1, valid_at(c.columns, c.date, h * 3'600'000)) << c.name << " at " << h;
    }

    Fixture fixture("clips", {element(1, {{"validityfrom", "20240110"}}), element(2, {{"validityfrom", "2024-01-10"}}),
                              element(3, {{"validmonths", "0"}}), element(4, {{"validityto", "20240101"}}),
                              element(5, {{"validityto", "2023-12-31"}})});
    RuleContext context = build_context(fixture.plan, {}, 1);
    Slot slot({});
    Log log;
    EXPECT_EQ(check_candidate(context, slot.request, log), SlotChoice{});
    EXPECT_EQ(log, Log{"(Max. element : 0 / 5)"});
}

// Least placed first, then least recently played (never played first), then the rotation;
// every candidate refused, so that the log shows the whole order.
TEST(CheckCandidate, CandidatesInOrderOfPlacementsAndPlays) {
    PlanRule rule{"Only pop", "", {only_pop()}, 9, true};
    const catalog::RowMap rock = {{"category", "rock"}, {"artist", "Band"}};
    Fixture fixture("songs", {element(1, rock), element(2, rock), element(3, rock), element(4, rock)}, {rule});
    CandidateHistory history;
    history.plays = {play_of("songs", 3, {2024, 1, 1}, 0), play_of("songs", 1, {2024, 1, 7}, 5),
                     play_of("songs", 4, {2024, 1, 7}, 5)};
    RuleContext context = build_context(fixture.plan, std::move(history), 1);
    Slot slot(fixture.rule_ids());
    Log log;
    EXPECT_EQ(check_candidate(context, slot.request, log), SlotChoice{});
    EXPECT_EQ(log, (Log{"(Max. element : 4 / 4  Max. artist : 1)", "(2) Title 2 [Band]",
                        "    Range = 0 / 0 - 0 [Rule violation = Only pop]", "(3) Title 3 [Band]",
                        "    Range = 0 / 0 - 0 [Rule violation = Only pop]", "(1) Title 1 [Band]",
                        "    Range = 0 / 0 - 0 [Rule violation = Only pop]", "(4) Title 4 [Band]",
                        "    Range = 0 / 0 - 0 [Rule violation = Only pop]"}));

    // Placed once, an element sorts after every element not placed yet, however long ago
    // that one played; among equally placed ones the rotation stamps decide last.
    record_play(context, "songs", 2, fixture.plan.candidate_sets[0].rows[1], 0);
    record_play(context, "Songs", 3, fixture.plan.candidate_sets[0].rows[2], 100);
    context.rotation[0].stamps = {0, 0, 0, 0};
    log.clear();
    check_candidate(context, slot.request, log);
    EXPECT_EQ(tried(log), (Log{"(1) Title 1 [Band]", "(4) Title 4 [Band]", "(2) Title 2 [Band]", "(3) Title 3 [Band]"}));
    context.rotation[0].stamps = {7, 0, 0, 3};
    log.clear();
    check_candidate(context, slot.request, log);
    EXPECT_EQ(tried(log), (Log{"(4) Title 4 [Band]", "(1) Title 1 [Band]", "(2) Title 2 [Band]", "(3) Title 3 [Band]"}));
}

TEST(CheckCandidate, ShuffleCount) {
    const struct {
        std::size_t count;
        std::int64_t percent;
        std::uint64_t k;
    } cases[] = {
        {3, 50, 2},  {5, 50, 2}, {7, 50, 4}, {1, 50, 0}, {4, 100, 4}, {4, 0, 0}, {4, -50, 0},
        {10, 15, 2}, {10, 25, 2}, {10, 35, 4},
        {std::numeric_limits<std::size_t>::max(), std::numeric_limits<std::int64_t>::max(),
         std::numeric_limits<std::uint64_t>::max()},
        {2, std::numeric_limits<std::int64_t>::min(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(shuffle_count(c.count, c.percent), c.k) << c.count << " " << c.percent;
}

// Only the first k candidates change places, among themselves; one candidate draws nothing.
TEST(CheckCandidate, ShuffleMovesTheFirstShareOnly) {
    std::vector<ElementRow> rows;
    for (std::int64_t id = 1; id <= 7; ++id) rows.push_back(element(id, {{"category", "rock"}}));
    Fixture fixture("clips", rows, {PlanRule{"", "", {only_pop()}, 9, true}});
    RuleContext context = build_context(fixture.plan, {}, 12345);
    Slot slot(fixture.rule_ids());
    slot.request.shuffle_percent = 50;
    Log log;
    check_candidate(context, slot.request, log);
    const std::vector<std::string> order = tried(log).to_vector();
    using Lines = std::vector<std::string>;
    ASSERT_EQ(order.size(), 7u);
    EXPECT_EQ(Lines(order.begin() + 4, order.end()), (Lines{"(5) Title 5", "(6) Title 6", "(7) Title 7"}));
    Lines first(order.begin(), order.begin() + 4);
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (Lines{"(1) Title 1", "(2) Title 2", "(3) Title 3", "(4) Title 4"}));
    // Four draws, i from 4 down to 2 being three: the state moved three steps.
    RandomState expected(12345);
    for (int i = 0; i < 3; ++i) expected.next();
    EXPECT_EQ(context.rng.state(), expected.state());

    Fixture single("clips", {element(1)});
    RuleContext alone = build_context(single.plan, {}, 12345);
    Slot one({});
    one.request.shuffle_percent = 50;
    log.clear();
    EXPECT_EQ(check_candidate(alone, one.request, log), (SlotChoice{true, 0}));
    EXPECT_EQ(alone.rng.state(), 12345u);
}

// The retry counts important rules only: a set whose rules are all important has nothing to
// retry, after the count line and the shuffle all the same.
TEST(CheckCandidate, RetryIgnoresUnimportantRules) {
    const catalog::RowMap rock = {{"category", "rock"}};
    Fixture important("clips", {element(1, rock), element(2, rock)}, {PlanRule{"", "", {only_pop()}, 9, true}});
    RuleContext context = build_context(important.plan, {}, 99);
    Slot slot(important.rule_ids());
    slot.request.ignore_unimportant = true;
    slot.request.shuffle_percent = 100;
    Log log;
    EXPECT_EQ(check_candidate(context, slot.request, log), SlotChoice{});
    EXPECT_EQ(log, (Log{"(Max. element : 2 / 2)", "--- No unimportant rules found ---"}));
    EXPECT_NE(context.rng.state(), 99u);

    Fixture mixed("clips", {element(1, rock), element(2, {{"category", "pop"}})},
                  {PlanRule{"", "", {only_pop()}, 9, false}});
    RuleContext retry = build_context(mixed.plan, {}, 99);
    Slot again(mixed.rule_ids());
    log.clear();
    EXPECT_EQ(check_candidate(retry, again.request, log), (SlotChoice{true, 1}));
    EXPECT_EQ(log, (Log{"(Max. element : 2 / 2)", "(1) Title 1", "    Range = 0 / 0 - 0", "(2) Title 2"}));
    again.request.ignore_unimportant = true;
    log.clear();
    EXPECT_EQ(check_candidate(retry, again.request, log), (SlotChoice{true, 0}));
    EXPECT_EQ(log, (Log{"(Max. element : 2 / 2)", "--- Ignore unimportant rules ---", "(1) Title 1"}));
}

// A rule is tested only where it applies: one of the slot's rules, for the set's table, on a
// candidate that has a value of a text field.
TEST(CheckCandidate, RulesThatDoNotApply) {
    const struct {
        const char* name;
        std::string from;
        bool slot_rule;
        catalog::RowMap columns;
        bool refused;
    } cases[] = {
        {"applies", "", true, {{"category", "rock"}}, true},
        {"for the set's table in another case", "CLIPS", true, {{"category", "rock"}}, true},
        {"for another table", "songs", true, {{"category", "rock"}}, false},
        {"not a rule of the slot", "", false, {{"category", "rock"}}, false},
        {"no category", "", true, {}, false},
    };
    for (const auto& c : cases) {
        Fixture fixture("clips", {element(1, c.columns)}, {PlanRule{"", c.from, {only_pop()}, 9, true}});
        RuleContext context = build_context(fixture.plan, {}, 1);
        Slot slot(c.slot_rule ? fixture.rule_ids() : std::vector<std::int64_t>{});
        Log log;
        EXPECT_EQ(check_candidate(context, slot.request, log).found, !c.refused) << c.name;
    }
}

// Plays recorded by the run join the selections in (date, time) order, after the plays of
// the same moment, and become the element's latest play.
TEST(RecordPlay, JoinsTheSelectionsInTimeOrder) {
    RuleConstraint any;
    any.rule_type = 0;
    any.field_code = RuleFieldCode::Id;
    any.undefined = true;
    Fixture fixture("songs", {element(1), element(2)}, {PlanRule{"", "", {any}, 4, true}});
    CandidateHistory history;
    history.plays = {play_of("songs", 1, {2024, 1, 7}, 0), play_of("songs", 2, {2024, 1, 8}, 300),
                     play_of("songs", 1, {2024, 1, 9}, 0)};
    RuleContext context = build_context(fixture.plan, std::move(history), 1);
    EXPECT_EQ(context.selection_plays.at({4, 0}), (std::vector<std::size_t>{0, 1, 2}));
    record_play(context, "songs", 2, fixture.plan.candidate_sets[0].rows[1], 300);
    record_play(context, "SONGS", 1, fixture.plan.candidate_sets[0].rows[0], 200);
    EXPECT_EQ(context.selection_plays.at({4, 0}), (std::vector<std::size_t>{0, 4, 1, 3, 2}));
    EXPECT_EQ(context.same_id_plays.at({4, 0}).at({"songs", 1}), (std::vector<std::size_t>{0, 4, 2}));
    EXPECT_EQ(context.latest_play.at({"songs", 1}), 4u);
    EXPECT_EQ(context.placed_count.at({"songs", 1}), 1);
    const HistoryEntry& added = context.history.plays[4];
    EXPECT_EQ(added.table, "songs");
    EXPECT_EQ(added.date, (domain::Date{2024, 1, 8}));
    EXPECT_EQ(added.source, PlaySource::Scheduled);
    EXPECT_EQ(added.day_offset, 0);
}

// Where sameness is the id, the separation and offset tests visit the candidate's own plays
// only: they find what the whole selection gives, on many plays drawn at random.
TEST(RuleContext, OwnPlaysFindWhatTheSelectionFinds) {
    std::vector<RuleConstraint> constraints;
    const std::tuple<std::int64_t, std::int64_t, std::int64_t> kinds[] = {
        {0, 0, 7'200'000}, {0, 1, 3}, {1, 0, 1'800'000}, {1, 1, 900'000}, {1, 2, 2'700'000}};
    for (const auto& [type, distance_type, distance] : kinds) {
        RuleConstraint constraint;
        constraint.rule_type = type;
        constraint.distance_type = distance_type;
        constraint.distance = distance;
        constraint.max_number = 2;
        constraint.max_days = 2;
        constraint.field_code = RuleFieldCode::Id;
        constraint.undefined = true;
        constraints.push_back(constraint);
    }
    std::vector<ElementRow> rows;
    for (std::int64_t id = 1; id <= 6; ++id) rows.push_back(element(id));
    Fixture fixture("songs", rows, {PlanRule{"", "", constraints, 2, true}});
    RandomState draws(2024);
    CandidateHistory history;
    for (int i = 0; i < 300; ++i) {
        const auto id = static_cast<std::int64_t>(draws.next() % 6 + 1);
        const domain::Date date = domain::add_days({2024, 1, 8}, static_cast<std::int64_t>(draws.next() % 9) - 4);
        history.plays.push_back(play_of(i % 7 == 0 ? "clips" : "songs", id, date,
                                        static_cast<std::int64_t>(draws.next() % 86'400'000)));
    }
    std::stable_sort(history.plays.begin(), history.plays.end(), [](const HistoryEntry& a, const HistoryEntry& b) {
        return std::tie(a.date, a.time_ms) < std::tie(b.date, b.time_ms);
    });
    history.last_transmitted = {domain::Date{2024, 1, 8}, 40'000'000};
    RuleContext indexed = build_context(fixture.plan, history, 1);
    record_play(indexed, "songs", 3, rows[2], 50'000'000);
    RuleContext plain = build_context(fixture.plan, history, 1);
    record_play(plain, "songs", 3, rows[2], 50'000'000);
    ASSERT_EQ(indexed.same_id_plays.size(), constraints.size());
    plain.same_id_plays.clear();
    const std::vector<RowSummary> day(1);
    const PlanRule& rule = fixture.plan.rules.at(2);
    std::size_t violations = 0;
    for (std::size_t k = 0; k < constraints.size(); ++k)
        for (std::int64_t id = 1; id <= 6; ++id)
            for (const std::int64_t time : {0, 3'600'000, 40'000'000, 50'000'000, 86'000'000}) {
                SlotRequest request;
                request.rows = day;
                request.time_ms = time;
                const Candidate candidate{"songs", rows[static_cast<std::size_t>(id - 1)].get(), id, nullptr};
                const auto found = run_rule_test({indexed, request, candidate, rule, rule.constraints[k], k, true});
                EXPECT_EQ(found, run_rule_test({plain, request, candidate, rule, rule.constraints[k], k, true}))
                    << k << " " << id << " " << time;
                if (found) ++violations;
            }
    EXPECT_GT(violations, 20u);
}

}  // namespace
}  // namespace nuv::generate::rules
