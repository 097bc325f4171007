// The fill of a day on plans made in the test: the passes (fixed elements, then the filters by
// position), the slots' logs and retry modes, the notes, the fixed elements' validity, and the
// day's numbering and error flags.

#include "generate/create/fill_day.hpp"
#include "generate/create/read_log_catalog.hpp"
#include "generate/plan/generation_plan.hpp"
#include "generate/rules/rule_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace fill_day_test {

using nuv::catalog::DailyRow;
using nuv::catalog::RowMap;
using nuv::domain::Date;
using namespace nuv::generate;
using ReadLog = nuv::testing::ReadLogCatalog;

// Times of day and durations in these tests are milliseconds, and a time of day counts from the
// midnight that begins the plan's date.
constexpr std::int64_t kHour = 3'600'000;

// The fields go in as strings through a RowMap, as a catalog row would, so make_row does the
// parsing here too. No category and no marks are given; a test that needs them builds its own row.
ElementRow song(std::int64_t id, std::string title, std::string artist) {
    return nuv::generate::make_row(
        RowMap{{"id", std::to_string(id)}, {"title", std::move(title)}, {"artist", std::move(artist)}});
}

// The empty third argument is the set's rule list, so a set made here brings no rules. The test of
// unimportant rules calls candidate_set itself because it has to pass {9} there.
CandidateSet set_of(std::vector<ElementRow> rows, std::int64_t filter) {
    return nuv::generate::rules::candidate_set("songs", std::move(rows), {}, filter);
}

// The set indexes point into plan.candidate_sets, so a test must push its sets in the order these
// numbers assume. An empty list makes a slot that has a filter but nothing to draw from. The
// filter id is written twice, as the optional that makes the element a slot and as the element's
// own id.
PlanElement slot(std::int64_t filter, std::vector<std::size_t> sets, std::int64_t run_time) {
    PlanElement element;
    element.filter = filter;
    element.set_indexes = std::move(sets);
    element.element.table_element = "zn_filters";
    element.element.id_element = filter;
    element.element.run_time = run_time;
    return element;
}

// The optional filter stays unset, and that is what keeps the element out of plan.filters. It
// holds even for the table zn_filters: the element with id 99 further down is handled as a fixed
// element, not as a slot.
PlanElement fixed(std::string table, std::int64_t id, std::string title, std::int64_t run_time) {
    PlanElement element;
    element.element.table_element = std::move(table);
    element.element.id_element = id;
    element.element.title = std::move(title);
    element.element.run_time = run_time;
    return element;
}

// The text goes into the note and the title stays empty; the filled row carries the text in both,
// which the notes test checks.
PlanElement note(std::string text, std::string category = "", std::int64_t markout = 0) {
    PlanElement element;
    element.element.table_element = "NOTE";
    element.element.note = std::move(text);
    element.element.category = std::move(category);
    element.element.marks.markout = markout;
    return element;
}

// With the default position 0, the filters of a test share one position and are filled together in
// day order. Only the test on positions passes other values.
nuv::catalog::Filter filter(std::string description, std::int64_t position = 0) {
    nuv::catalog::Filter about;
    about.description = std::move(description);
    about.table_element = "songs";
    about.position = position;
    return about;
}

// Builds a plan of one active clock. Template 1, clock 2 and template row 3 give the mark "1_2_3"
// that the tests expect on the rows. The caller still has to add filter_map entries, candidate
// sets and rules, since only the list of filter ids is derived here.
GenerationPlan plan_of(std::vector<PlanElement> elements, std::int64_t begin = 10 * kHour) {
    GenerationPlan plan;
    plan.prefix = "zn";
    plan.channel.acronym = "R1";
    plan.date = {2024, 1, 8};  // a Monday
    PlanClock clock;
    clock.begin = begin;
    clock.active = true;
    clock.template_id = 1;
    clock.clock_id = 2;
    clock.template_row_id = 3;
    clock.elements = std::move(elements);
    // The loop reads clock.elements because the parameter was moved from just above, and it must
    // run before the clock itself is moved into the plan. An id is listed once, at its first
    // appearance: slots of filters 5, 2, 5, 2 give the list 5, 2.
    for (const PlanElement& element : clock.elements)
        if (element.filter && std::find(plan.filters.begin(), plan.filters.end(), *element.filter) == plan.filters.end())
            plan.filters.push_back(*element.filter);
    plan.clocks.push_back(std::move(clock));
    return plan;
}

// What one run leaves behind: the day, how often the retry question was put, and the catalog reads
// in the order they were made.
struct Filled {
    FilledDay day;
    int questions = 0;
    std::vector<std::string> reads;
};

// Runs the fill with an empty history and the fixed seed 7, so a test depends on its plan,
// options, rows and catalog alone. The catalog is taken by value: reads are recorded in this copy,
// so tests must look at Filled::reads and not at the catalog they passed in.
Filled fill(const GenerationPlan& plan, FillOptions options = {}, bool answer = true,
            std::vector<DailyRow> existing = {}, ReadLog catalog = {}) {
    Filled filled;
    // The lambda captures by reference, so the count lands in the result being built; it must not
    // outlive this call.
    const AskRetry ask = [&] {
        ++filled.questions;
        return answer;
    };
    auto result = create::fill_day(catalog, plan, CandidateHistory{}, std::move(existing), options, ask, 7);
    // The message is streamed only when the expectation fails, so error() is not called on a
    // result that holds a day. A failure is not fatal here: the function goes on and returns an
    // empty day, which is why callers assert the row count before they index.
    EXPECT_TRUE(result.has_value()) << result.error().message();
    if (result) filled.day = std::move(*result);
    filled.reads = catalog.reads;
    return filled;
}

std::vector<std::string> titles(const FilledDay& day) {
    std::vector<std::string> texts;
    for (const DailyRow& row : day.rows) texts.push_back(row.title);
    return texts;
}

// A time past midnight is not wrapped. The clock begins at hour 25 and the slot stands at
// 91,800,000 ms, which is 25.5 hours, so both the row and the log keep it as 25:30:00.
TEST(FillDay, LogsAFoundSlotWithItsTime) {
    GenerationPlan plan = plan_of({slot(3, {0}, 91'800'000)}, 25 * kHour);
    plan.filter_map[3] = filter("Pop");
    plan.candidate_sets.push_back(set_of({song(1, "Uno", "Anna")}, 3));
    const Filled filled = fill(plan);
    ASSERT_EQ(filled.day.rows.size(), 1u);
    const DailyRow& row = filled.day.rows[0];
    EXPECT_EQ(row.table_element, "zn_songs");
    EXPECT_EQ(row.id_element, 1);
    EXPECT_EQ(row.title, "Uno");
    EXPECT_EQ(row.id_filter, 3);
    EXPECT_EQ(row.run_time, 91'800'000);
    EXPECT_EQ(row.clock_begin_hour, 25 * kHour);
    EXPECT_EQ(row.radiofileaudio, "1_2_3");
    ASSERT_EQ(filled.day.slot_logs.size(), 1u);
    // The whole SlotLog is compared, key included: the log must carry the key of the row that the
    // slot produced, since that is the link between the two.
    EXPECT_EQ(filled.day.slot_logs[0],
              (SlotLog{row.key,
                       {"Filter = Pop", "(Max. element : 1 / 1  Max. artist : 1)", "Result = FOUND (Time = 25:30:00)",
                        "(1) Uno [Anna]"}}));
    EXPECT_EQ(row.key.size(), 32u);
}

// Two slots that nothing fills: the question is asked once, and its answer holds for the
// rest of the run.
TEST(FillDay, AsksOnceWhetherToRetry) {
    // The last two fields go together: the rows say that unimportant rules were ignored exactly in
    // the cases that end in Automatic, whether the run began so or was switched by the answer.
    struct Case {
        const char* name;
        RetryMode mode;
        bool answer;
        int questions;
        RetryMode final_mode;
        bool ignored_rules;
    };
    // In the automatic and disabled cases the answer is the opposite of what the mode does, so a
    // run that consulted it would end in the wrong mode as well as with a wrong count of
    // questions.
    const Case cases[] = {
        {"ask, yes", RetryMode::Ask, true, 1, RetryMode::Automatic, true},
        {"ask, no", RetryMode::Ask, false, 1, RetryMode::Disabled, false},
        {"automatic", RetryMode::Automatic, false, 0, RetryMode::Automatic, true},
        {"disabled", RetryMode::Disabled, true, 0, RetryMode::Disabled, false},
    };
    for (const Case& c : cases) {
        // Both slots draw on set 0, which is empty, so neither can be filled and the second one
        // shows whether the first answer is remembered.
        GenerationPlan plan = plan_of({slot(3, {0}, 10 * kHour), slot(3, {0}, 10 * kHour + 200'000)});
        plan.filter_map[3] = filter("Pop");
        plan.candidate_sets.push_back(set_of({}, 3));
        FillOptions options;
        options.retry = c.mode;
        const Filled filled = fill(plan, options, c.answer);
        EXPECT_EQ(filled.questions, c.questions) << c.name;
        EXPECT_EQ(filled.day.retry, c.final_mode) << c.name;
        ASSERT_EQ(filled.day.rows.size(), 2u) << c.name;
        for (const DailyRow& row : filled.day.rows) {
            EXPECT_EQ(row.title, "_UNSCHEDULED (songs) Pop") << c.name;
            EXPECT_EQ(row.table_element, "NOTE") << c.name;
            EXPECT_TRUE(row.errors) << c.name;
            // The placeholder is a NOTE row but keeps the filter id of the slot it stands for.
            EXPECT_EQ(row.id_filter, 3) << c.name;
            EXPECT_EQ(row.ignored_unimportant_rules, c.ignored_rules) << c.name;
        }
        ASSERT_EQ(filled.day.slot_logs.size(), 2u) << c.name;
        // With no candidate there is no line of maximum counts, and a retry that had nothing to
        // try leaves no trace: the log is the same in all four cases.
        EXPECT_EQ(filled.day.slot_logs[1].lines.to_vector(), (std::vector<std::string>{"Filter = Pop", "Result = NOT FOUND"}))
            << c.name;
    }
}

// The retry leaves the unimportant rules out, and the row it finds says so.
TEST(FillDay, MarksARowFoundWithoutTheUnimportantRules) {
    // The constraint asks for the category "pop" while the one candidate has "rock", so the first
    // attempt must reject it and only a retry without the rule can place the song.
    RuleConstraint only_pop;
    only_pop.rule_type = 3;
    only_pop.field = "CATEGORY";
    only_pop.field_code = RuleFieldCode::Category;
    only_pop.value = "pop";
    GenerationPlan plan = plan_of({slot(3, {0}, 10 * kHour)});
    // The closing false leaves the rule unimportant, which lets the retry drop it. Id 9 has to
    // agree in three places: this map, the slot's rules and the rule list of the candidate set.
    plan.rules.emplace(9, PlanRule{"Solo pop", "", {only_pop}, 9, false});
    plan.clocks[0].elements[0].slot_rules = {9};
    plan.filter_map[3] = filter("Pop");
    // The song has no artist, so the log counts 0 for the artists and writes "(1) Uno" without a
    // name in brackets.
    plan.candidate_sets.push_back(nuv::generate::rules::candidate_set(
        "songs", {nuv::generate::make_row(RowMap{{"id", "1"}, {"title", "Uno"}, {"category", "rock"}})}, {9}, 3));
    FillOptions options;
    options.retry = RetryMode::Automatic;
    const Filled filled = fill(plan, options);
    ASSERT_EQ(filled.day.rows.size(), 1u);
    EXPECT_EQ(filled.day.rows[0].title, "Uno");
    EXPECT_TRUE(filled.day.rows[0].ignored_unimportant_rules);
    ASSERT_EQ(filled.day.slot_logs.size(), 1u);
    // The log keeps both attempts. The result line stands near the top although the song was found
    // on the second try; the rejected candidate follows with its violation, then the counts again,
    // the line about ignored rules and the accepted candidate.
    EXPECT_EQ(filled.day.slot_logs[0].lines.to_vector(),
              (std::vector<std::string>{"Filter = Pop", "(Max. element : 1 / 1  Max. artist : 0)",
                                        "Result = FOUND (Time = 10:00:00)", "(1) Uno",
                                        "    Range = 0 / 0 - 0 [Rule violation = Solo pop]",
                                        "(Max. element : 1 / 1  Max. artist : 0)", "--- Ignore unimportant rules ---",
                                        "(1) Uno"}));
}

// A slot without a candidate set never reaches the checks, so it never asks.
TEST(FillDay, SlotsWithoutSetsAndFiltersOutsideTheSelection) {
    // Three ways to stay unfilled: filter 3 has no set, filter 4 has a usable song but is left out
    // of options.filters, and element 99 is a zn_filters element without a slot.
    GenerationPlan plan = plan_of({slot(3, {}, 10 * kHour), slot(4, {0}, 10 * kHour), fixed("zn_filters", 99, "Vecchio", 0)});
    plan.filter_map[3] = filter("Pop");
    plan.filter_map[4] = filter("Rock");
    plan.candidate_sets.push_back(set_of({song(1, "Uno", "Anna")}, 4));
    FillOptions options;
    options.retry = RetryMode::Ask;
    options.filters = {3};
    const Filled filled = fill(plan, options);
    EXPECT_EQ(filled.questions, 0);
    EXPECT_EQ(titles(filled.day), (std::vector<std::string>{"_UNSCHEDULED (songs) Pop", "_UNSCHEDULED (songs) Rock",
                                                            "_UNSCHEDULED (filters) Title : Vecchio ID : 99"}));
    // Only the slot of filter 3 is logged. The unselected filter 4 and the fixed element 99 get a
    // placeholder row but no log.
    ASSERT_EQ(filled.day.slot_logs.size(), 1u);
    EXPECT_EQ(filled.day.slot_logs[0].lines.to_vector(), (std::vector<std::string>{"Filter = Pop", "Result = NOT FOUND"}));
    // The fourth flag of an error row marks a filter the run was not asked to fill.
    EXPECT_EQ(filled.day.rows[0].note, "0000");
    EXPECT_EQ(filled.day.rows[1].note, "0001");
}

// Filters of one position are filled in one pass in day order, a higher position only after
// every slot of a lower one; several sets of a filter take turns, over all its elements.
TEST(FillDay, FillsFiltersByPositionAndRotatesTheirSets) {
    // Filter 5 comes first in the day but has the higher position, so filter 2 is filled before
    // it. Set 1 is empty and costs no slot its song: the two slots of filter 2 take Undici from
    // set 2 and Dodici from set 3. The slots of filter 5 then take Uno and Due from their single
    // set.
    GenerationPlan plan = plan_of({slot(5, {0}, 10 * kHour), slot(2, {1, 2, 3}, 10 * kHour + 1), slot(5, {0}, 10 * kHour + 2),
                                   slot(2, {1, 2, 3}, 10 * kHour + 3)});
    plan.filter_map[5] = filter("Cinque", 5);
    plan.filter_map[2] = filter("Due", 2);
    plan.candidate_sets = {set_of({song(1, "Uno", "A"), song(2, "Due", "B")}, 5), set_of({}, 2),
                           set_of({song(11, "Undici", "C")}, 2), set_of({song(12, "Dodici", "D")}, 2)};
    const Filled filled = fill(plan);
    EXPECT_EQ(titles(filled.day), (std::vector<std::string>{"Uno", "Undici", "Due", "Dodici"}));
    // The logs are kept in filling order while the rows stay in day order, so the first line of
    // each log reveals the order of the passes.
    std::vector<std::string> firsts;
    for (const SlotLog& log : filled.day.slot_logs) firsts.push_back(log.lines.to_vector().at(0));
    EXPECT_EQ(firsts, (std::vector<std::string>{"Filter = Due", "Filter = Due", "Filter = Cinque", "Filter = Cinque"}));
    // Rows are numbered in steps of two from 2, by their place in the day and not by when they
    // were filled.
    std::vector<std::int64_t> positions;
    for (const DailyRow& row : filled.day.rows) positions.push_back(row.position);
    EXPECT_EQ(positions, (std::vector<std::int64_t>{2, 4, 6, 8}));
}

// Five notes go in and four rows come out, since RULEOFF makes no row. The others differ in which
// flags, category and marks survive, and a time signal also depends on whether the channel is
// radio or television.
TEST(FillDay, MakesTheRowsOfNotes) {
    // Both flags are set so that the row can show them cleared: an ADVSPACE note comes out with
    // adjustable 0 and chain 0.
    PlanElement space = note("ADVSPACE 1");
    space.element.adjustable = true;
    space.element.chain = true;
    // The counterpart of the ADVSPACE note: an ordinary text keeps its chain flag and its mark out
    // of 9,000.
    PlanElement kept_flags = note("Testo", "", 9'000);
    kept_flags.element.chain = true;
    // "TIMESIGNA" is one letter short of the keyword, so it must be treated as plain text.
    const std::vector<PlanElement> elements{note("RULEOFF 7"), space, note("TIMESIGNAL 1", "Ora", 9'000),
                                            note("TIMESIGNA", "Ora", 9'000), kept_flags};
    struct Case {
        const char* name;
        bool tv;
        std::vector<std::string> rows;
    };
    // On radio the TIMESIGNAL row keeps its category and its mark out becomes 4,000 instead of
    // 9,000. On television it loses the category and keeps 9,000, just like the misspelt note,
    // which comes out the same on both.
    const Case cases[] = {
        {"radio",
         false,
         {"ADVSPACE 1| adjustable 0 chain 0 in 0 out 0", "TIMESIGNAL 1|Ora adjustable 0 chain 0 in 0 out 4000",
          "TIMESIGNA| adjustable 0 chain 0 in 0 out 9000", "Testo| adjustable 0 chain 1 in 0 out 9000"}},
        {"television",
         true,
         {"ADVSPACE 1| adjustable 0 chain 0 in 0 out 0", "TIMESIGNAL 1| adjustable 0 chain 0 in 0 out 9000",
          "TIMESIGNA| adjustable 0 chain 0 in 0 out 9000", "Testo| adjustable 0 chain 1 in 0 out 9000"}},
    };
    for (const Case& c : cases) {
        GenerationPlan plan = plan_of(elements);
        plan.channel.is_tv = c.tv;
        const Filled filled = fill(plan);
        std::vector<std::string> rows;
        for (const DailyRow& row : filled.day.rows) {
            EXPECT_EQ(row.table_element, "NOTE");
            EXPECT_EQ(row.note, row.title);
            rows.push_back(row.title + "|" + row.category + " adjustable " + std::to_string(row.adjustable) + " chain " +
                           std::to_string(row.chain) + " in " + std::to_string(row.marks.markin) + " out " +
                           std::to_string(row.marks.markout));
        }
        EXPECT_EQ(rows, c.rows) << c.name;
    }
}

// Each case plans song 7 under the title Canzone while the catalog calls it Sette. The title of
// the row therefore tells the outcome: a placed song takes the catalog's title, a refused one
// names the planned title inside the reason.
TEST(FillDay, PlacesFixedElementsOnlyWhereTheyAreValid) {
    struct Case {
        const char* name;
        RowMap row;
        Date date;
        std::string title;
    };
    // The first day of a validity range counts as valid: from the 10th, the song is refused on the
    // 9th and placed on the 10th. The months value 2 admits 8 January and refuses 5 February. In
    // the last case the catalog holds only song 8, which must not stand in for song 7.
    const Case cases[] = {
        {"valid", {{"id", "7"}, {"title", "Sette"}}, {2024, 1, 8}, "Sette"},
        {"from the 10th, on the 9th", {{"id", "7"}, {"title", "Sette"}, {"validityfrom", "2024-01-10"}}, {2024, 1, 9},
         "Validity range not enabled (songs) Title : Canzone ID : 7"},
        {"from the 10th, on the 10th", {{"id", "7"}, {"title", "Sette"}, {"validityfrom", "2024-01-10"}}, {2024, 1, 10},
         "Sette"},
        {"January only, in January", {{"id", "7"}, {"title", "Sette"}, {"validmonths", "2"}}, {2024, 1, 8}, "Sette"},
        {"January only, in February", {{"id", "7"}, {"title", "Sette"}, {"validmonths", "2"}}, {2024, 2, 5},
         "Month not enabled (songs) Title : Canzone ID : 7"},
        // Monday from midnight to one only; the slot is at 10:00.
        {"hours of Monday", {{"id", "7"}, {"title", "Sette"}, {"validhoursweekly1", "1"}}, {2024, 1, 8},
         "Hour not enabled (songs) Title : Canzone ID : 7"},
        {"gone from the catalog", {{"id", "8"}, {"title", "Otto"}}, {2024, 1, 8},
         "_UNSCHEDULED (songs) Title : Canzone ID : 7"},
    };
    for (const Case& c : cases) {
        GenerationPlan plan = plan_of({fixed("zn_songs", 7, "Canzone", 10 * kHour)});
        plan.date = c.date;
        ReadLog catalog;
        // The key is the table and the column that the fill looks up, the same words that begin
        // the recorded read "songs ID 7".
        catalog.tables["songs ID"] = {c.row};
        const Filled filled = fill(plan, {}, true, {}, catalog);
        // One read serves the element in every case, so a refusal is decided on the row already
        // fetched and does not cause a second lookup.
        EXPECT_EQ(filled.reads, (std::vector<std::string>{"songs ID 7"})) << c.name;
        ASSERT_EQ(filled.day.rows.size(), 1u) << c.name;
        EXPECT_EQ(filled.day.rows[0].title, c.title) << c.name;
        EXPECT_EQ(filled.day.rows[0].errors, c.title != "Sette") << c.name;
    }
}

// A day without placements keeps its rows, numbered, their on-air marks set and the flags of
// its error rows written into their notes.
TEST(FillDay, NumbersTheDayAndFlagsItsErrorRows) {
    // Builds a row the day already holds. An error row becomes a NOTE, as the placeholders of
    // unfilled slots are, and its note is where the flags are kept.
    const auto row = [](std::string title, std::int64_t markin, std::int64_t markout, bool errors = false,
                        std::string note = "", std::int64_t filter = 0, std::string mark = "") {
        DailyRow made;
        made.table_element = errors ? "NOTE" : "zn_songs";
        made.title = std::move(title);
        made.marks.markin = markin;
        made.marks.markout = markout;
        made.errors = errors;
        made.note = std::move(note);
        made.id_filter = filter;
        made.radiofileaudio = std::move(mark);
        return made;
    };
    // With no elements and an inactive clock nothing is placed, so the seven rows passed in
    // survive and only the final numbering touches them.
    GenerationPlan plan = plan_of({});
    plan.clocks[0].active = false;
    FillOptions options;
    options.filters = {3};
    // Filter 3 is selected and filter 4 is not. Row b has its mark out before its mark in and must
    // get a duration of 0, not a negative one. Row g has a note that looks like flags but is no
    // error row, so the note stays "101".
    const Filled filled = fill(plan, options, true,
                               {row("a", 1'000, 4'000), row("b", 5'000, 0), row("c", 0, 0, true, "101x", 3),
                                row("d", 0, 0, true, "11", 3), row("e", 0, 0, true, "010", 4),
                                row("f", 0, 0, true, "111", 3, "1_2_3 B"), row("g", 0, 0, false, "101", 3)});
    std::vector<std::string> rows;
    for (const DailyRow& made : filled.day.rows)
        rows.push_back(made.title + " " + std::to_string(made.position) + " " + made.note + " " +
                       std::to_string(made.on_air_mark_in) + "-" + std::to_string(made.on_air_mark_out) + "=" +
                       std::to_string(made.on_air_duration));
    // For c, "101x" keeps three flags and gets a fourth: 1010. The two characters of d are too few
    // and give 0000. The unselected filter 4 turns e from "010" into 0101. Row f has the selected
    // filter 3, yet ends in 1; its mark carries the B of a copied block.
    EXPECT_EQ(rows, (std::vector<std::string>{"a 2  1000-4000=3000", "b 4  5000-0=0", "c 6 1010 0-0=0",
                                              "d 8 0000 0-0=0", "e 10 0101 0-0=0", "f 12 1111 0-0=0",
                                              "g 14 101 0-0=0"}));
    EXPECT_TRUE(filled.reads.empty());
}

// An ANNOUNCE asks for the channel's announces (and the common channel's when the channel uses
// it); one that plays its song's refrain keeps that window when the day is numbered.
TEST(FillDay, ChoosesAnnouncesAndKeepsARefrainWindow) {
    struct Case {
        const char* name;
        bool common;
        std::string read;
    };
    const Case cases[] = {
        {"own channel", false, "channels announces 'R1'"},
        {"with the common channel", true, "channels announces 'R1' ''"},
    };
    for (const Case& c : cases) {
        // The announce comes before the song it refers to, so its row can be made only once that
        // song's data is known.
        GenerationPlan plan =
            plan_of({note("ANNOUNCE /S:1 /F:song-refrain", "Lancio"), fixed("zn_songs", 7, "Canzone", 10 * kHour)});
        plan.channel.use_common_channel = c.common;
        ReadLog catalog;
        // The catalog offers a song and no announces; the refrain row is built from the song,
        // which is why it too is titled Sette.
        catalog.tables["songs ID"] = {{{"id", "7"}, {"title", "Sette"}, {"markin", "0"}, {"markout", "240000"},
                                       {"duration", "240000"}}};
        const Filled filled = fill(plan, {}, true, {}, catalog);
        // The song is read first although the announce stands first in the day: fixed elements are
        // looked up before the announces.
        EXPECT_EQ(filled.reads, (std::vector<std::string>{"songs ID 7", c.read})) << c.name;
        ASSERT_EQ(filled.day.rows.size(), 2u) << c.name;
        const DailyRow& refrain = filled.day.rows[0];
        EXPECT_EQ(refrain.title, "Sette") << c.name;
        // The window is ten seconds long and begins halfway through the 240,000 ms song. Numbering
        // sets the on-air marks of ordinary rows from their own marks, as the song's row below
        // shows with 0 to 240,000; doing that here would lose the window.
        EXPECT_EQ(std::tuple(refrain.on_air_mark_in, refrain.on_air_mark_out), std::tuple(120'000, 130'000)) << c.name;
        const DailyRow& song = filled.day.rows[1];
        EXPECT_EQ(std::tuple(song.on_air_mark_in, song.on_air_mark_out, song.on_air_duration),
                  std::tuple(0, 240'000, 240'000))
            << c.name;
    }
}

// A catalog that fails ends the fill with its error, whether it fails before the first slot or
// when the announces are read.
TEST(FillDay, EndsWithTheCatalogsFailure) {
    // The two overrides hand out members that fail on demand. The test gives this catalog straight
    // to fill_day, since the helper fill takes another type and expects success.
    class Failing final : public nuv::catalog::memory::MemoryCatalog {
    public:
        bool fail_songs = false;
        nuv::catalog::DailyPlaylists& daily_playlists() override { return playlists_; }
        nuv::catalog::GenerationData& generation() override { return generation_; }

    private:
        class Playlists final : public nuv::catalog::DailyPlaylists {
        public:
            // Keeps a reference to the owner, not a copy of the flag, so fail_songs can still be
            // set after construction. A copied Failing would go on reading the flag of the
            // original.
            explicit Playlists(const Failing& owner) : owner_(owner) {}
            nuv::catalog::CatalogResult<std::vector<RowMap>> rows_by_column(std::string_view, std::string_view,
                                                                            std::span<const std::int64_t>) override {
                if (owner_.fail_songs) return nuv::fail(nuv::catalog::CatalogError::database("tabella rotta"));
                // The same row comes back whatever ids are asked for, which is enough because the
                // plan holds song 7 alone.
                return std::vector<RowMap>{{{"id", "7"}, {"title", "Sette"}}};
            }

        private:
            const Failing& owner_;
        };
        struct Generation final : nuv::catalog::GenerationData {
            nuv::catalog::CatalogResult<std::vector<RowMap>> rows_of_channels(
                std::string_view, std::span<const std::string>) override {
                return nuv::fail(nuv::catalog::CatalogError::database("annunci persi"));
            }
        };
        // Passing *this while the owner is still being built works because the constructor just
        // binds the reference; the flag is read later, when the fill asks for rows.
        Playlists playlists_{*this};
        Generation generation_;
    };
    const GenerationPlan plan = plan_of({note("ANNOUNCE /S:1"), fixed("zn_songs", 7, "Canzone", 10 * kHour)});
    // With true the song lookup fails, so the announces are never reached. With false the song is
    // found and the fill goes on until the announces are read, whose error must then be the one
    // returned.
    for (const bool songs : {true, false}) {
        Failing catalog;
        catalog.fail_songs = songs;
        const auto result = create::fill_day(catalog, plan, {}, {}, {}, [] { return false; }, 7);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message(), songs ? "database: tabella rotta" : "database: annunci persi");
    }
}

// The id is 0 because a block is found by its name, carried in the title. With days 0 it is a
// block of the planned day itself; -1 looks to earlier days.
PlanElement block_element(std::string name, std::int64_t type, std::int64_t days = 0) {
    PlanElement element = fixed("zn_blocks", 0, std::move(name), 10 * kHour);
    element.element.block_type = type;
    element.element.block_days = days;
    return element;
}

// A block of the day itself is copied once every pass is over, so it holds what the filters
// chose; a block that no day defines leaves its mirror row without a source and copies nothing.
TEST(FillDay, CopiesBlocksOfTheDayAfterThePasses) {
    // The first three elements define Rubrica within the day, and the fourth asks for it again.
    // Altra and Nessuna look to earlier days that do not define them, with types 2 and 1.
    GenerationPlan plan = plan_of({note("BLOCKBEGIN Rubrica"), slot(3, {0}, 10 * kHour), note("BLOCKEND"),
                                   block_element("Rubrica", 1), block_element("Altra", 2, -1),
                                   block_element("Nessuna", 1, -1)});
    plan.filter_map[3] = filter("Pop");
    plan.candidate_sets.push_back(set_of({song(1, "Uno", "Anna")}, 3));
    ReadLog catalog;
    catalog.block_begins = {{"BLOCKBEGIN Rubrica", plan.date}};
    const Filled filled = fill(plan, {}, true, {}, catalog);
    // A single read of the block beginnings serves all three block elements.
    EXPECT_EQ(filled.reads, (std::vector<std::string>{"block begins R1"}));
    std::vector<std::string> rows;
    for (const DailyRow& row : filled.day.rows)
        rows.push_back(row.title + " | " + row.radiofileaudio + " " + std::to_string(row.block_date.has_value()));
    // The copy holds what lay between BLOCKBEGIN and BLOCKEND without those two notes, and its
    // mark gains a B. Altra stays as a row without a source date, while Nessuna leaves no row at
    // all.
    EXPECT_EQ(rows, (std::vector<std::string>{"BLOCKBEGIN Rubrica | 1_2_3 0", "Uno | 1_2_3 0", "BLOCKEND | 1_2_3 0",
                                              "Uno | 1_2_3 B 0", "Altra | 1_2_3 0"}));
    // The copied song needs a key of its own, because slot logs are tied to rows by key.
    EXPECT_NE(filled.day.rows[3].key, filled.day.rows[1].key);
}

// One row recalculated: only the first element of the placement fills its place among the
// rows the day keeps.
TEST(FillDay, RecalculatesOneRow) {
    GenerationPlan plan = plan_of({slot(3, {0}, 10 * kHour), slot(3, {0}, 10 * kHour + 1)});
    plan.filter_map[3] = filter("Pop");
    plan.candidate_sets.push_back(set_of({song(1, "Uno", "Anna"), song(2, "Due", "Bruno")}, 3));
    // The index is the place in the finished day. The rows passed in are those that stay, without
    // the recalculated one, so index 1 puts the new row between "prima" and "dopo".
    plan.recalc_index = 1;
    plan.recalc_row = DailyRow{};
    DailyRow before;
    before.title = "prima";
    DailyRow after;
    after.title = "dopo";
    const Filled filled = fill(plan, {}, true, {before, after});
    // The set could fill both slots, so the absence of Due shows that the second slot was skipped
    // and not merely left without a song; the single log below confirms it.
    EXPECT_EQ(titles(filled.day), (std::vector<std::string>{"prima", "Uno", "dopo"}));
    EXPECT_EQ(filled.day.slot_logs.size(), 1u);
}

}  // namespace fill_day_test
