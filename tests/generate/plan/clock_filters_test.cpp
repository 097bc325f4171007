// The pure steps of a day's filters: conditions and queries of filters, and the layout of a
// placement generated again from the rows the day already has.

#include "generate/plan/clock_filters.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace clock_filters_test {

using nuv::catalog::ClockElementRecord;
using nuv::catalog::DailyRow;
using nuv::catalog::Filter;
using nuv::catalog::FilterDetail;
using nuv::db::LiteralEscapes;
using namespace nuv::generate;

// Builds just what a condition needs, the table and the details; the id of a filter is its key in
// the plan's map.
Filter filter_of(std::string table, std::vector<FilterDetail> details) {
    Filter filter;
    filter.table_element = std::move(table);
    filter.details = std::move(details);
    return filter;
}

// One level of nesting is allowed. Filter 9 names filter 3, so it is a filter of filters itself,
// and filter 6, which names 9, would make a second level. That gives no condition and one log line
// with the id passed in.
TEST(ConditionOfFilter, AFilterOfFiltersInsideAnotherIsLoggedAndSelectsNothing) {
    GenerationPlan plan;
    plan.filter_map.emplace(3, filter_of("songs", {{"category", "Pop", "", false}}));
    plan.filter_map.emplace(9, filter_of("songs", {{"filter", "3", "", false}}));
    // Filter 6 is not in the map: its details are handed over directly, and the map serves to look
    // up the filters they name. "FILTER" here and "filter" above are the same element.
    const std::vector<FilterDetail> of_nested = {{"FILTER", "9", "", false}};
    EXPECT_EQ(plan::condition_of_filter(plan, LiteralEscapes::Backslash, 6, of_nested), std::nullopt);
    EXPECT_EQ(plan.log, (std::vector<std::string>{"Filtro 6: un filtro di filtri non può contenere altri filtri di filtri"}));

    // Asked again, the line comes again.
    EXPECT_EQ(plan::condition_of_filter(plan, LiteralEscapes::Backslash, 6, of_nested), std::nullopt);
    EXPECT_EQ(plan.log.size(), 2u);

    // Filter 9 alone stays within the one level: its part, filter 3, has a plain detail, so the
    // condition reaches down to the category.
    const auto condition = plan::condition_of_filter(plan, LiteralEscapes::Backslash, 9, plan.filter_map.at(9).details);
    ASSERT_TRUE(condition.has_value());
    EXPECT_NE(condition->sql().find("'Pop'"), std::string::npos) << condition->sql();
    // No details: no condition, and nothing to log.
    EXPECT_EQ(plan::condition_of_filter(plan, LiteralEscapes::Backslash, 1, {}), std::nullopt);
    EXPECT_EQ(plan.log.size(), 2u);
}

// Table and condition together make a query distinct; the filter and rule ids do not. The second
// call, with filter 4 and rule 11, therefore adds nothing, and the entry keeps the ids of the
// first, 3 and 0. The same condition on "clips" is a new query, and the list keeps the order of
// the calls.
TEST(AddCandidateQuery, OnePerTableAndCondition) {
    GenerationPlan plan;
    plan.filter_map.emplace(3, filter_of("songs", {{"category", "Pop", "", false}}));
    plan.filter_map.emplace(5, filter_of("songs", {{"category", "Rock", "", false}}));
    const auto pop = *plan::condition_of_filter(plan, LiteralEscapes::Backslash, 3, plan.filter_map.at(3).details);
    const auto rock = *plan::condition_of_filter(plan, LiteralEscapes::Backslash, 5, plan.filter_map.at(5).details);
    plan::add_candidate_query(plan, "songs", pop, 3, 0);
    plan::add_candidate_query(plan, "songs", pop, 4, 11);  // another filter of the same condition
    plan::add_candidate_query(plan, "clips", pop, 7, 0);
    plan::add_candidate_query(plan, "songs", rock, 5, 12);
    const std::vector<CandidateQuery> expected = {
        {"songs", pop, 3, 0}, {"clips", pop, 7, 0}, {"songs", rock, 5, 12}};
    EXPECT_EQ(plan.queries, expected);
}

// 01:00:00 in milliseconds, the begin of the placement that is rebuilt. A row with begin 0 belongs
// to another one.
constexpr std::int64_t kBegin = 3'600'000;

// The title differs from the "row title" of row_of, so comparing whole records tells whether the
// result holds the clock's own element or one made from the row.
ClockElementRecord element(std::string table, std::int64_t id, std::int64_t block_type = 0, std::string note = "") {
    ClockElementRecord record;
    record.table_element = std::move(table);
    record.id_element = id;
    record.block_type = block_type;
    record.note = std::move(note);
    record.title = "clock element";
    return record;
}

struct RowSpec {
    std::string table;
    std::int64_t id = 0;
    // Empty for a row that was not generated; an ending " B" marks the rows that a block brought
    // in.
    std::string mark;  // the generation mark
    // Together with id_filter this tells the two outcomes of a filter slot apart: set for the
    // message left by an unfilled slot, clear for the element that filled it.
    bool errors = false;
    std::int64_t id_filter = 0;
    std::int64_t begin = kBegin;
};

// The texts, the episode and the block days are fixed values that from_row expects back, so a
// field lost on the way from row to element shows.
DailyRow row_of(const RowSpec& spec) {
    DailyRow row;
    row.table_element = spec.table;
    row.id_element = spec.id;
    row.radiofileaudio = spec.mark;
    row.errors = spec.errors;
    row.id_filter = spec.id_filter;
    row.clock_begin_hour = spec.begin;
    row.title = "row title";
    row.note = "row note";
    row.id_episode = 5;
    row.block_days = -2;
    // A row of the blocks table is made a mirror, type 2, so it matches the element "mirror" and
    // not "block", whose type is 1.
    row.block_type = spec.table == "zn_blocks" ? 2 : 0;
    return row;
}

// The element a row without a match becomes.
ClockElementRecord from_row(std::string table, std::int64_t id, std::int64_t block_type = 0) {
    // Table and id are those of the expected element, which for an unfilled slot differ from the
    // row's: a NOTE row with filter 4 becomes element 4 of "zn_filters". The row's id_episode of 5
    // arrives as id_episode_schedule.
    ClockElementRecord record;
    record.table_element = std::move(table);
    record.id_element = id;
    record.title = "row title";
    record.note = "row note";
    record.id_episode_schedule = 5;
    record.block_days = -2;
    record.block_type = block_type;
    return record;
}

// The rows decide the layout and the clock's elements are matched to them. A match gives back the
// clock's element and uses it up; a row without one becomes an element of its own. A run of block
// rows stands for one block element: in the first case songs 40 and clip 41 together give "block".
// Without a block element to stand for them, as with song 12 marked "m B", such a row is matched
// like an ordinary one.
TEST(RebuildClockElements, LaysThePlacementOutAsTheDayHasIt) {
    const ClockElementRecord song = element("zn_songs", 12);
    const ClockElementRecord block = element("zn_blocks", 30, 1);
    const ClockElementRecord mirror = element("zn_blocks", 31, 2);
    const ClockElementRecord note = element("NOTE", 0, 0, "Ciao");
    const ClockElementRecord pop = element("zn_filters", 3);
    const struct {
        const char* name;
        std::vector<ClockElementRecord> elements;
        std::vector<RowSpec> rows;
        // Empty when no row has the placement's begin, which differs from a layout without
        // elements.
        std::optional<std::vector<ClockElementRecord>> expected;
    } cases[] = {
        {"the clock's song, a block's rows, a note",
         {song, block, note},
         {{"zn_songs", 12, "1_2_3"}, {"zn_songs", 40, "1_2_3 B"}, {"zn_clips", 41, "1_2_3 B"}, {"note", 0, "1_2_3"}},
         std::vector{song, block, note}},
        {"a note row that was not generated",
         {song, block, note},
         {{"zn_songs", 12, "1_2_3"}, {"zn_songs", 40, "1_2_3 B"}, {"NOTE", 0, ""}},
         std::vector{song, block, from_row("NOTE", 0)}},
        {"a note row of another table", {note}, {{"NOTE2", 0, "1_2_3"}}, std::vector{from_row("NOTE2", 0)}},
        {"no row at the begin", {song}, {{"zn_songs", 12, "1_2_3", false, 0, 0}}, std::nullopt},
        {"a filled slot keeps its song", {pop}, {{"zn_songs", 44, "1_2_3", false, 3}},
         std::vector{from_row("zn_songs", 44)}},
        {"an unfilled slot gets its filter back", {pop}, {{"NOTE", 0, "1_2_3", true, 3}}, std::vector{pop}},
        {"an unfilled slot of another filter", {pop}, {{"NOTE", 0, "1_2_3", true, 4}},
         std::vector{from_row("zn_filters", 4)}},
        {"an unfilled slot not generated", {pop}, {{"NOTE", 0, "", true, 3}}, std::vector{from_row("zn_filters", 3)}},
        {"each element taken once", {song}, {{"zn_songs", 12, "1_2_3"}, {"ZN_SONGS", 12, "1_2_3"}},
         std::vector{song, from_row("ZN_SONGS", 12)}},
        {"matches look after the last taken",
         {song, pop, element("zn_songs", 12)},
         {{"NOTE", 0, "m", true, 3}, {"zn_songs", 12, "m"}},
         std::vector{pop, element("zn_songs", 12)}},
        {"a mirror row takes a mirror element", {song, mirror}, {{"zn_blocks", 31, ""}}, std::vector{mirror}},
        {"a mirror row without one", {song, block}, {{"zn_blocks", 31, "m"}}, std::vector{from_row("zn_blocks", 31, 2)}},
        // The rows of a block run up to the first row that is neither marked nor in error, or
        // to the message row of the filter that follows the block element.
        {"a block's rows end at the next slot's message",
         {block, pop},
         {{"zn_songs", 1, "m B"}, {"NOTE", 0, "m", true, 9}, {"zn_songs", 2, "m B"}, {"NOTE", 0, "m", true, 3}},
         std::vector{block, pop}},
        {"block rows without a block element", {song}, {{"zn_songs", 12, "m B"}}, std::vector{song}},
        {"rows between of other begins count",
         {song, note},
         {{"zn_songs", 12, "m"}, {"zn_songs", 13, "m", false, 0, 0}, {"NOTE", 0, "m"}},
         std::vector{song, from_row("zn_songs", 13), note}},
    };
    // In the case of the next slot's message, the message of filter 9 lies inside the block and is
    // passed over, while that of filter 3 belongs to "pop", the element after the block, and ends
    // the run. In the last case the row of begin 0 lies between two rows of this placement and so
    // becomes an element too.
    for (const auto& c : cases) {
        std::vector<DailyRow> rows;
        for (const RowSpec& spec : c.rows) rows.push_back(row_of(spec));
        // The prefix matches the "zn_" of the table names in the cases.
        EXPECT_EQ(plan::rebuild_clock_elements(c.elements, kBegin, rows, "zn"), c.expected) << c.name;
    }
}

}  // namespace clock_filters_test
