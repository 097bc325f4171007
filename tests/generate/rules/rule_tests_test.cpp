// The six rule type tests and their texts, on small days made here: a slot among placed rows
// and open slots, plays of the history, one rule with one constraint.

#include "generate/plan/plan_records.hpp"
#include "generate/rules/element_texts.hpp"
#include "generate/rules/rule_check.hpp"
#include "generate/rules/rule_predicates.hpp"
#include "generate/rules/rule_tests.hpp"
#include "generate/rules/rule_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nuv::generate::rules {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// The fixture adds its id and title with `emplace`, which keeps a key that is already there. A
// title given in `columns` therefore wins: song 9 with the title "SONG 1" keeps it, while song 7
// without one becomes "Song 7".
ElementRow song_row(std::int64_t id, catalog::RowMap columns = {}) { return element_row(id, std::move(columns), "Song"); }

// Leaves the other members at their defaults, so a case has to set each limit, distance or flag
// that its check depends on.
RuleConstraint constraint_of(std::int64_t type, RuleFieldCode field) {
    RuleConstraint constraint;
    constraint.rule_type = type;
    constraint.field_code = field;
    return constraint;
}

// The id goes both into the row's columns and into the summary. Taking it from one argument keeps
// the two equal, whichever of them a check reads.
RowSummary placed_song(std::int64_t id, std::int64_t time_ms = 0, catalog::RowMap columns = {}) {
    RowSummary row;
    row.table = "songs";
    row.table_text = "songs";
    row.row = song_row(id, std::move(columns));
    row.id = id;
    row.time_ms = time_ms;
    row.placed = true;
    return row;
}

// Unlike a placed song, the slot leaves `table`, `row`, `id` and `placed` at their defaults, so it
// brings no element of its own to compare with the candidate.
RowSummary open_slot(std::int64_t time_ms = 0) {
    RowSummary row;
    row.table_text = "songs";
    row.time_ms = time_ms;
    return row;
}

// The date is worked out from the same 2024-01-08 that violation_of gives the plan, so date and
// offset agree: an offset of -2 gives 2024-01-06. Change one base date and the other must follow.
HistoryEntry song_play(std::int64_t id, std::int64_t day_offset, std::int64_t time_ms) {
    HistoryEntry play;
    play.table = "songs";
    play.row = song_row(id);
    play.id = id;
    play.day_offset = day_offset;
    play.time_ms = time_ms;
    play.date = domain::add_days({2024, 1, 8}, day_offset);
    return play;
}

// One slot of a day: the rows (the slot at `current`), the plays, one rule (id 1) with the
// constraint, and the candidate song 7 with its columns.
struct Day {
    // The case tables fill these members by position, so their order here is part of each case. A
    // new member belongs at the end, where existing lists leave it at its default.
    std::vector<RowSummary> rows;
    // Index into `rows` of the slot being filled. The rows before it and after it are its
    // neighbours, which is what the sequence and step cases turn on.
    std::size_t current = 0;
    std::vector<HistoryEntry> plays;
    RuleConstraint constraint;
    catalog::RowMap candidate_columns;
    // Separate from the time stored in the slot's own row. Cases that depend on the time give the
    // same value twice, once to open_slot and once here.
    std::int64_t time_ms = 0;
};

// The violation text of the constraint's test for candidate song 7, as check_candidate runs
// it (with the member flag of the selection).
std::optional<std::string> violation_of(const Day& day) {
    GenerationPlan plan;
    plan.date = {2024, 1, 8};
    // Stored under key 1, the id that build_context is asked for below. The empty strings leave
    // the rule without a table of its own, so it speaks of the default tables, to which songs
    // belong.
    plan.rules[1] = PlanRule{"", "", {day.constraint}, 1, true};
    CandidateHistory history;
    history.plays = day.plays;
    RuleContext context = build_context(plan, std::move(history), 1);
    SlotRequest request;
    request.rows = day.rows;
    request.current = day.current;
    request.time_ms = day.time_ms;
    // The candidate takes a bare pointer from this row, so the row has to stay a named local that
    // lives until the test has run. Passing a temporary would leave the pointer dangling.
    const ElementRow row = song_row(7, day.candidate_columns);
    const Candidate candidate{"songs", row.get(), 7, nullptr};
    const PlanRule& rule = plan.rules.at(1);
    // Membership is worked out before the test and handed in as a value, because run_rule_test
    // takes the flag as an input. A wrong flag here would change the outcome of cases whose
    // numbers are right.
    const bool member = constraint_member(context, rule.constraints[0], rule.from, candidate);
    return run_rule_test({context, request, candidate, rule, rule.constraints[0], 0, member});
}

// An empty `expected` means that the candidate is accepted. Otherwise the whole text has to match,
// numbers and spacing included.
struct TextCase {
    const char* name;
    Day day;
    std::optional<std::string> expected;
};

// Takes the constraint by value, so a case can vary a shared base such as `share` or `length`
// without changing it for the cases that follow.
RuleConstraint with(RuleConstraint constraint, auto&& change) {
    change(constraint);
    return constraint;
}

// The open slot comes first, then song 7 three times and songs 103 to 108. With candidate 7 in the
// slot that makes 4 of 10 rows, the 40% of the expected text.
std::vector<RowSummary> nine_rows_three_same() {
    std::vector<RowSummary> rows = {open_slot()};
    for (std::int64_t i = 0; i < 9; ++i) rows.push_back(placed_song(i < 3 ? 7 : 100 + i));
    return rows;
}

TEST(RuleTypeTests, TextsOfTheWorkedExamples) {
    // The limits are milliseconds, 1 and 3 minutes. The second case raises the upper one to
    // 200'000, which lets the same song of 199'000 ms pass.
    const RuleConstraint length = with(constraint_of(3, RuleFieldCode::Length), [](RuleConstraint& c) {
        c.value_min = 60'000;
        c.value_max = 180'000;
    });
    // The text counts the candidate in (4 of 10 rows, 40%), yet a limit of 30 refuses and 31
    // accepts. That fits a comparison with the share held before the candidate, 3 of 10. The slot
    // alone behaves alike: 0% so far is refused at 0 and accepted at 1, with 100% in the text.
    const RuleConstraint share = with(constraint_of(5, RuleFieldCode::Category), [](RuleConstraint& c) {
        c.undefined = true;
        c.max_number = 30;
    });
    // Distance type 1 measures in days. Even a distance of 0 refuses an element already placed on
    // the same day, and a play two days back is refused at 3 with its sign kept in the text, "-2 /
    // 3".
    const RuleConstraint days = with(constraint_of(0, RuleFieldCode::Id), [](RuleConstraint& c) {
        c.undefined = true;
        c.distance_type = 1;
        c.distance = 0;
    });
    // The distance counts the rows between two uses. With 7, 8 and then the slot there is 1 row
    // between, fewer than 2, so it is refused; with 7, 8, 9 there are 2 and it passes. A 7
    // directly before the slot is judged as a run against `max_number` instead, hence the other
    // text.
    const RuleConstraint sequence = with(constraint_of(2, RuleFieldCode::Id), [](RuleConstraint& c) {
        c.undefined = true;
        c.max_number = 1;
        c.distance = 2;
    });
    // The bounds apply to the difference between the candidate's texturein and the textureout of
    // the row before. After a 3, a texturein of 5 steps by 2 and is refused, while 4 steps by 1
    // and passes.
    const RuleConstraint step = with(constraint_of(4, RuleFieldCode::TextureOut), [](RuleConstraint& c) {
        c.value_min = -1;
        c.value_max = 1;
    });
    // Compares times of day, here with a minimum of 30 minutes. A slot at 00:10 and a play at
    // 23:55 the day before are 15 minutes apart across midnight and clash. With the default
    // distance type, a play of the following day does not count.
    const RuleConstraint offset = with(constraint_of(1, RuleFieldCode::Id), [](RuleConstraint& c) {
        c.undefined = true;
        c.distance = 1'800'000;
        c.max_number = 0;
    });
    // Without a distance type the 600'000 is a time, 10 minutes. The edge differs by source: a
    // placed row exactly 10 minutes away is refused, a play of the history at that distance
    // passes, and one at 599'000 ms is refused as 00:09:59.
    const RuleConstraint by_time = with(constraint_of(0, RuleFieldCode::Id), [](RuleConstraint& c) {
        c.undefined = true;
        c.distance = 600'000;
    });
    // A markout of 0 means that the song plays to the end of its duration, so the length is
    // 200'000 - 1'000 = 199'000 ms, shown as 00:03:19.
    const catalog::RowMap long_song = {{"markin", "1000"}, {"markout", "0"}, {"duration", "200000"}, {"ignoremark", "0"}};
    // The row after the slot carries a 9 on both sides to show that it plays no part: measured
    // against it, a texturein of 4 would be 5 away and could not pass a step of 1.
    std::vector<RowSummary> step_rows = {placed_song(3, 0, {{"textureout", "3"}}), open_slot(),
                                         placed_song(4, 0, {{"textureout", "9"}, {"texturein", "9"}})};

    const TextCase cases[] = {
        {"range on length", {{open_slot()}, 0, {}, length, long_song}, "Range = 00:03:19 / 00:01:00 - 00:03:00"},
        {"range within", {{open_slot()}, 0, {}, with(length, [](RuleConstraint& c) { c.value_max = 200'000; }), long_song},
         std::nullopt},
        {"share of 40 at 30", {nine_rows_three_same(), 0, {}, share, {}}, "% Selection (Exceed max) = 40% / 30%"},
        {"share of 40 at 31",
         {nine_rows_three_same(), 0, {}, with(share, [](RuleConstraint& c) { c.max_number = 31; }), {}},
         std::nullopt},
        {"share alone at 0",
         {{open_slot()}, 0, {}, with(share, [](RuleConstraint& c) { c.max_number = 0; }), {}},
         "% Selection (Exceed max) = 100% / 0%"},
        {"share alone at 1", {{open_slot()}, 0, {}, with(share, [](RuleConstraint& c) { c.max_number = 1; }), {}},
         std::nullopt},
        {"days apart 0, placed on the day", {{placed_song(7), open_slot()}, 1, {}, days, {}},
         "Minimum separation (Days) = 0 / 0"},
        {"days apart, a play 2 days back", {{open_slot()}, 0, {song_play(7, -2, 0)},
                                            with(days, [](RuleConstraint& c) { c.distance = 3; }), {}},
         "Minimum separation (Days) = -2 / 3"},
        {"sequence gap", {{placed_song(7), placed_song(8), open_slot()}, 2, {}, sequence, {}},
         "Sequence (Minimum distance) = 1 / 2"},
        {"sequence run", {{placed_song(7), open_slot()}, 1, {}, sequence, {}},
         "Sequence (Exceed max consecutive element) = 1"},
        {"sequence far enough", {{placed_song(7), placed_song(8), placed_song(9), open_slot()}, 3, {}, sequence, {}},
         std::nullopt},
        {"step from the previous texture", {step_rows, 1, {}, step, {{"texturein", "5"}}},
         "Step = Value : 5 Range : -1 / 1 Count : 1 Value previous item : 3"},
        {"step within", {step_rows, 1, {}, step, {{"texturein", "4"}}}, std::nullopt},
        {"offset across midnight", {{open_slot(600'000)}, 0, {song_play(7, -1, 86'100'000)}, offset, {}, 600'000},
         "Offset = 00:15:00 / 00:30:00"},
        {"offset of the next day", {{open_slot(86'100'000)}, 0, {song_play(7, 1, 600'000)}, offset, {}, 86'100'000},
         std::nullopt},
        {"offset in days, the next day before a later one",
         {{open_slot(600'000)}, 0, {song_play(7, 1, 600'000), song_play(7, 30, 0)},
          with(offset, [](RuleConstraint& c) {
              // Type 1 turns `max_number` into a reach in days, and plays of later days now count
              // too. The play one day ahead lies within 2 days at the same time of day, so the
              // offset is 0; the play 30 days ahead is out of reach.
              c.distance_type = 1;
              c.max_number = 2;
          }),
          {}, 600'000},
         "Offset = 00:00:00 / 00:30:00 [Days=2]"},
        {"offset in days, the day before, beyond the days",
         {{open_slot(600'000)}, 0, {song_play(7, -3, 600'000)},
          with(offset, [](RuleConstraint& c) {
              // The play has the slot's exact time of day and would clash at once, but three days
              // back is beyond the reach of 2, so the candidate is accepted.
              c.distance_type = 1;
              c.max_number = 2;
          }),
          {}, 600'000},
         std::nullopt},
        {"placed row at the distance", {{placed_song(7, 1'600'000), open_slot(1'000'000)}, 1, {}, by_time, {}, 1'000'000},
         "Minimum separation (Time) = 00:10:00 / 00:10:00"},
        {"play at the distance", {{open_slot(1'000'000)}, 0, {song_play(7, 0, 1'600'000)}, by_time, {}, 1'000'000},
         std::nullopt},
        {"play within the distance", {{open_slot(1'000'000)}, 0, {song_play(7, 0, 1'599'000)}, by_time, {}, 1'000'000},
         "Minimum separation (Time) = 00:09:59 / 00:10:00"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(violation_of(c.day), c.expected) << c.name;
}

// Rule values may hold any 64-bit number: every sum, product and magnitude saturates, and the
// sanitizers of the test build see no overflow.
TEST(RuleTypeTests, ExtremeValuesSaturate) {
    // The rows below fill this by position, so the run of equal-typed numbers must keep its order:
    // swapping two of them would still compile and would quietly test something else.
    struct Extreme {
        std::int64_t type;
        RuleFieldCode field;
        std::int64_t distance, max_number, distance_type, value_min, value_max, max_days, time;
    };
    const Extreme extremes[] = {
        {0, RuleFieldCode::Id, kMax, kMax, 0, 0, 0, 0, kMin},   {0, RuleFieldCode::Id, kMin, 0, 0, 0, 0, 0, kMax},
        {0, RuleFieldCode::Id, kMax, 0, 1, 0, 0, 0, 0},         {0, RuleFieldCode::Id, kMax, 0, 2, 0, 0, 0, 0},
        {1, RuleFieldCode::Id, kMax, kMax, 1, 0, 0, kMax, kMin}, {1, RuleFieldCode::Id, kMax, kMin, 2, 0, 0, kMin, kMax},
        {2, RuleFieldCode::Id, kMax, kMax, 0, 0, 0, 0, 0},       {2, RuleFieldCode::Id, kMin, kMin, 0, 0, 0, 0, 0},
        {4, RuleFieldCode::Bpm, 0, 0, 0, kMin, kMax, 0, 0},      {4, RuleFieldCode::Bpm, 0, 0, 0, kMax, kMin, 0, 0},
        {5, RuleFieldCode::Id, 0, kMin, 0, 0, 0, 0, 0},          {3, RuleFieldCode::Length, 0, 0, 0, kMin, kMax, 0, 0},
    };
    for (const Extreme& e : extremes) {
        RuleConstraint constraint = constraint_of(e.type, e.field);
        // With these two set alike for all rows, the rule measures against the candidate itself
        // and by its id, so the rows and plays of song 7 below are matches and the extreme
        // distances do reach the arithmetic.
        constraint.undefined = true;
        constraint.selection_mode = 0;
        constraint.distance = e.distance;
        constraint.max_number = e.max_number;
        constraint.distance_type = e.distance_type;
        constraint.value_min = e.value_min;
        constraint.value_max = e.value_max;
        constraint.max_days = e.max_days;
        // The bpm is the lowest 64-bit value, whose magnitude does not fit the type, and the marks
        // lie far outside the 64-bit range, so converting and subtracting them has to saturate as
        // well.
        const catalog::RowMap extreme_columns = {{"bpm", "-9223372036854775808"}, {"markin", "-1e30"},
                                                 {"markout", "1e30"}};
        // The slot sits at index 2, with song 7 on both sides of it and plays at both ends of the
        // range, so differences are taken in either direction.
        Day day{{placed_song(7, kMin, extreme_columns), placed_song(8, kMax, extreme_columns), open_slot(e.time),
                 placed_song(7, kMax, extreme_columns)},
                2,
                {song_play(7, kMin, kMin), song_play(7, -1, kMax), song_play(7, 1, kMin), song_play(7, kMax, kMax)},
                constraint,
                extreme_columns,
                e.time};
        violation_of(day);  // must not overflow; the answer itself is not the point
    }
    // The magnitude of kMin is one more than kMax can hold, so it saturates and reads the same as
    // kMax in the HmsText cases.
    EXPECT_EQ(hms_text(kMin), "2562047788015:12:55");
    // A delta this large is measured round midnight, one day off its magnitude. That is why the
    // first time shows 24 hours fewer than the distance, 2562047787991 against 2562047788015.
    EXPECT_EQ(offset_text(with(constraint_of(1, RuleFieldCode::Id), [](RuleConstraint& c) { c.distance = kMax; }), kMin),
              "Offset = 2562047787991:12:55 / 2562047788015:12:55");
}

// The sign is dropped and a part of a second is cut off, not rounded: 999 ms is still 00:00:00.
// Hours are padded to two digits but do not wrap at a day, so 90'061'000 ms reads 25:01:01.
TEST(RuleTypeTests, HmsText) {
    const struct {
        std::int64_t ms;
        const char* text;
    } cases[] = {{90'061'000, "25:01:01"}, {-61'000, "00:01:01"}, {0, "00:00:00"}, {999, "00:00:00"},
                 {59'999, "00:00:59"}, {35'999'999, "09:59:59"}, {360'000'000, "100:00:00"},
                 {kMax, "2562047788015:12:55"}};
    for (const auto& c : cases) EXPECT_EQ(hms_text(c.ms), c.text) << c.ms;
}

TEST(RuleTypeTests, OffsetTextByDistanceType) {
    RuleConstraint constraint = constraint_of(1, RuleFieldCode::Id);
    constraint.distance = 1'800'000;
    // Different from `max_days` on purpose of the check: type 1 prints this value as Days, while
    // type 2 prints it as Number and takes Days from `max_days`. Equal values would hide a mix-up.
    constraint.max_number = 3;
    constraint.max_days = 20;
    const struct {
        std::int64_t distance_type;
        std::int64_t delta;
        const char* text;
    } cases[] = {
        {0, -85'500'000, "Offset = 00:15:00 / 00:30:00"},
        {1, 600'000, "Offset = 00:10:00 / 00:30:00 [Days=3]"},
        {2, -600'000, "Offset = 00:10:00 / 00:30:00 [Days=20 Number=3]"},
        {7, 600'000, "Offset = 00:10:00 / 00:30:00"},
    };
    // A delta of -85'500'000 is 23:45 in size and is shown as the 15 minutes left to a full day.
    // An unknown type such as 7 gets the plain text with no bracket.
    for (const auto& c : cases) {
        constraint.distance_type = c.distance_type;
        EXPECT_EQ(offset_text(constraint, c.delta), c.text) << c.distance_type;
    }
}

}  // namespace
}  // namespace nuv::generate::rules

namespace nuv::generate::rules {
namespace {

// With an empty `from` a rule speaks of the default tables only: an element of another table
// is outside every selection, so a Range on a text field refuses it (when it has a value).
TEST(RuleTypeTests, RangeOutsideTheDefaultTables) {
    // The field holds text while the bounds are numbers, so for the commercial the value "x" shows
    // up as 0 in "Range = 0 / 5 - 9".
    RuleConstraint category = constraint_of(3, RuleFieldCode::Category);
    category.undefined = true;
    category.value_min = 5;
    category.value_max = 9;
    GenerationPlan plan;
    plan.rules[1] = PlanRule{"", "", {category}, 1, true};
    RuleContext context = build_context(plan, {}, 1);
    const std::vector<RowSummary> rows = {open_slot()};
    SlotRequest request;
    request.rows = rows;
    const ElementRow row = song_row(3, {{"category", "x"}});
    for (const char* table : {"commercials", "songs", "programs_segment", "Voiceover"}) {
        const Candidate candidate{table, row.get(), 3, nullptr};
        const bool member = constraint_member(context, category, "", candidate);
        const auto violation = run_rule_test({context, request, candidate, plan.rules.at(1), category, 0, member});
        // The string_view makes this a comparison of characters; with two bare `const char*` it
        // would compare addresses.
        EXPECT_EQ(violation, std::string_view(table) == "commercials" ? std::optional<std::string>("Range = 0 / 5 - 9")
                                                                      : std::nullopt)
            << table;
    }
}

// The members of the numeric selections: the number of a field's column (spaces around it
// allowed, anything else reading as 0), the length the element plays, and an id among the
// rows of the sets of the filter a FILTER-FLD constraint names.
TEST(RulePredicates, NumericSelectionsReadNumbers) {
    GenerationPlan plan;
    RuleContext context = build_context(plan, {}, 1);
    // The sets are keyed by filter and table together, so filter 9, which has no entry, holds no
    // element at all.
    context.filter_set_ids[{4, "songs"}] = {3, 12};
    // For a FilterField constraint `min` is not a bound but the filter's id, and the 0 passed as
    // `max` does not limit anything: id 12 is a member through filter 4.
    const auto bounded = [](RuleFieldCode field, std::int64_t min, std::int64_t max) {
        RuleConstraint c = constraint_of(3, field);
        c.value_min = min;
        c.value_max = max;
        return c;
    };
    const struct {
        const char* name;
        RuleConstraint constraint;
        std::int64_t id;
        catalog::RowMap columns;
        bool member;
    } cases[] = {
        {"a year within", bounded(RuleFieldCode::Year, 1990, 2000), 3, {{"year", " 1995 "}}, true},
        {"a year past the end", bounded(RuleFieldCode::Year, 1990, 2000), 3, {{"year", "2001"}}, false},
        {"a year that does not read is 0", bounded(RuleFieldCode::Year, 0, 10), 3, {{"year", "19x5"}}, true},
        {"no year column is 0", bounded(RuleFieldCode::Year, 1, 10), 3, {}, false},
        {"the length between the marks", bounded(RuleFieldCode::Length, 100'000, 200'000), 3,
         {{"markin", "10000"}, {"markout", "150000"}, {"duration", "300000"}}, true},
        {"the duration without a mark-out", bounded(RuleFieldCode::Length, 100'000, 200'000), 3,
         {{"markin", "0"}, {"markout", "0"}, {"duration", "250000"}}, false},
        {"an id of the filter's sets", bounded(RuleFieldCode::FilterField, 4, 0), 12, {}, true},
        {"an id outside them", bounded(RuleFieldCode::FilterField, 4, 0), 5, {}, false},
        {"a filter without sets", bounded(RuleFieldCode::FilterField, 9, 0), 3, {}, false},
    };
    // The unreadable year "19x5" counts as 0 and so falls inside 0 to 10, while a missing column,
    // also 0, falls outside 1 to 10. The marks give 150'000 - 10'000 = 140'000 ms, which lies
    // within the bounds.
    for (const auto& c : cases) {
        const ElementRow row = song_row(c.id, c.columns);
        const Candidate candidate{"songs", row.get(), c.id, nullptr};
        EXPECT_EQ(constraint_member(context, c.constraint, "", candidate), c.member) << c.name;
    }
}

// An element's artists with those of their packets, from the run's texts: each name lower
// case and once, a packet's names after the artist's own.
TEST(RulePredicates, ExpandedArtistsOfTheRunsTexts) {
    GenerationPlan plan;
    CandidateHistory history;
    // Each name of a packet is a key of its own that leads to the full list, itself included, so
    // the packet is found from whichever member the element carries. The keys are lower case, so a
    // name has to be lowered before the lookup, and beyond ASCII too, or "Élan" would miss "élan".
    history.artist_packets = {{"alpha", {"alpha", "gamma"}}, {"gamma", {"alpha", "gamma"}}, {"élan", {"élan", "beta"}}};
    RuleContext context = build_context(plan, std::move(history), 1);
    const struct {
        const char* name;
        std::vector<std::string> artists;
        std::vector<std::string> expanded;
    } cases[] = {
        {"no artist", {}, {}},
        {"artists in no packet", {"delta", "the band 2"}, {"delta", "the band 2"}},
        {"an artist of a packet", {"delta", "gamma"}, {"delta", "alpha", "gamma"}},
        {"two of one packet", {"alpha", "gamma"}, {"alpha", "gamma"}},
        {"a name in capitals", {"Delta", "delta"}, {"delta"}},
        {"a name beyond ASCII of a packet", {"Élan"}, {"élan", "beta"}},
        {"a name beyond ASCII in no packet", {"Ørn"}, {"ørn"}},
    };
    std::int64_t id = 0;
    for (const auto& c : cases) {
        // The names come from these texts and not from the row, which has no artist column. For
        // delta and gamma the result is delta, alpha, gamma: the packet's names keep the order of
        // its list.
        ElementTexts texts;
        texts.artists = c.artists;
        // Each case takes a new id because the context, with its artist cache, is shared by the
        // whole loop.
        const ElementRow row = song_row(++id);
        EXPECT_EQ(expanded_artists(context, Candidate{"songs", row.get(), id, &texts}), c.expanded) << c.name;
    }
}

// When a row of the day or a play counts as the candidate's element, constraint by constraint.
TEST(RulePredicates, SameElementForAConstraint) {
    GenerationPlan plan;
    CandidateHistory history;
    history.artist_packets = {{"alpha", {"alpha", "gamma"}}, {"gamma", {"alpha", "gamma"}}};
    // Puts song 1, the candidate of each case below, in a packet with the title "two", so a
    // different song titled "Two" counts as the same under the title field.
    history.song_packets[1] = SongPacketNode{"pack", {{2, "two"}}, 1, true};
    RuleContext context = build_context(plan, std::move(history), 1);
    // With `undefined` set, the other element is compared with the candidate; without it, with the
    // rule's own `value`, and the candidate's column no longer matters. The bounds 100 to 120 are
    // set for all fields but decide just the bpm cases, where the other element alone has to lie
    // within them.
    const auto constraint = [](RuleFieldCode field, bool undefined, std::string value = {}) {
        RuleConstraint c = constraint_of(0, field);
        c.selection_mode = 1;
        c.undefined = undefined;
        c.value = std::move(value);
        c.value_min = 100;
        c.value_max = 120;
        return c;
    };
    const struct {
        const char* name;
        RuleConstraint constraint;
        std::int64_t other_id;
        catalog::RowMap other;
        catalog::RowMap candidate;
        bool same;
    } cases[] = {
        {"by id without a selection mode",
         with(constraint(RuleFieldCode::Title, true), [](RuleConstraint& c) { c.selection_mode = 0; }), 1,
         {{"title", "Other"}}, {}, true},
        {"another id without a selection mode",
         with(constraint(RuleFieldCode::Title, true), [](RuleConstraint& c) { c.selection_mode = 0; }), 2,
         {{"title", "Title 1"}}, {}, false},
        {"the id field", constraint(RuleFieldCode::Id, true), 2, {}, {}, false},
        {"titles in another case", constraint(RuleFieldCode::Title, true), 9, {{"title", "SONG 1"}}, {}, true},
        {"a title of the song's packet", constraint(RuleFieldCode::Title, true), 9, {{"title", "Two"}}, {}, true},
        {"other titles", constraint(RuleFieldCode::Title, true), 9, {{"title", "Three"}}, {}, false},
        {"the rule's title", constraint(RuleFieldCode::Title, false, "three"), 9, {{"title", "THREE"}}, {}, true},
        {"artists of one packet", constraint(RuleFieldCode::Artist, true), 9, {{"artist", "Gamma"}},
         {{"artist", "ALPHA"}}, true},
        {"artists apart", constraint(RuleFieldCode::Artist, true), 9, {{"artist", "Delta"}}, {{"artist", "Alpha"}},
         false},
        {"the rule's artist's packet", constraint(RuleFieldCode::Artist, false, "alpha"), 9, {{"artist", "gamma"}},
         {}, true},
        {"a number within", constraint(RuleFieldCode::Bpm, true), 9, {{"bpm", "110"}}, {{"bpm", "1"}}, true},
        {"a number beyond", constraint(RuleFieldCode::Bpm, true), 9, {{"bpm", "121"}}, {{"bpm", "110"}}, false},
        {"both national", constraint(RuleFieldCode::National, true), 9, {{"national", "3"}}, {{"national", "1"}},
         true},
        {"national and not", constraint(RuleFieldCode::National, true), 9, {{"national", "0"}}, {{"national", "1"}},
         false},
        {"the rule's national", constraint(RuleFieldCode::National, false, "0"), 9, {}, {{"national", "1"}}, true},
        {"a filter", constraint(RuleFieldCode::FilterField, true), 1, {}, {}, false},
        {"a text in another case", constraint(RuleFieldCode::Category, true), 9, {{"category", "ROCK"}},
         {{"category", "Rock"}}, true},
        {"the rule's text", constraint(RuleFieldCode::Category, false, "rock"), 9, {{"category", "Rock"}},
         {{"category", "Pop"}}, true},
        {"another text", constraint(RuleFieldCode::Category, true), 9, {{"category", "Pop"}}, {{"category", "Rock"}},
         false},
    };
    for (const auto& c : cases) {
        const ElementRow other_row = song_row(c.other_id, c.other);
        const ElementRow candidate_row = song_row(1, c.candidate);
        const Candidate other{"songs", other_row.get(), c.other_id, nullptr};
        const Candidate candidate{"songs", candidate_row.get(), 1, nullptr};
        // Ids 1 and 9 come back in case after case with different artists, so names remembered
        // from an earlier case must not answer for this one.
        context.artist_cache.clear();
        EXPECT_EQ(same_for_constraint(context, c.constraint, other, candidate), c.same) << c.name;
        // The keys the slot's scan finds rows by give the same answer.
        const SameKeys other_keys = same_keys(context, c.constraint, other);
        const SameKeys candidate_keys = same_keys(context, c.constraint, candidate);
        bool shared = false;
        // The binary search relies on the other element's keys being sorted; one key in common is
        // enough to make the two the same.
        for (const std::int64_t key : candidate_keys.keys)
            shared = shared || std::binary_search(other_keys.keys.begin(), other_keys.keys.end(), key);
        const SameBy by = same_by(c.constraint);
        // A flag constraint is settled by the other element alone, a key constraint by a shared
        // key. Any other kind, as for a filter, has to come out as not the same.
        EXPECT_EQ(by == SameBy::Flag ? other_keys.flag : by == SameBy::Keys && shared, c.same) << c.name << " (keys)";
    }
}

}  // namespace
}  // namespace nuv::generate::rules
