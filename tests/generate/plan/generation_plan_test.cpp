// The pure steps of a day's plan: the replacement chain of a placement's clock and the index
// of the elements the active placements use.

#include "generate/plan/generation_plan.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace generation_plan_test {

using nuv::catalog::ClockRecord;
using nuv::domain::DateTime;
using namespace nuv::generate;

ClockRecord clock(std::int64_t id, std::string name, std::string replace_name) {
    ClockRecord record;
    record.id = id;
    record.name = std::move(name);
    record.replace_name = std::move(replace_name);
    return record;
}

TEST(ClockChain, FollowsReplacementsToTheirEnd) {
    const DateTime at{2025, 1, 5, 14, 5, 0, 0};
    const struct {
        const char* name;
        std::vector<ClockRecord> clocks;
        std::int64_t from;
        std::int64_t expected;
    } cases[] = {
        {"A and B replace each other: A", {clock(1, "A", "B"), clock(2, "B", "a")}, 1, 1},
        {"from B it is B", {clock(1, "A", "B"), clock(2, "B", "a")}, 2, 2},
        {"a replacement no clock has", {clock(1, "A", "C")}, 1, 1},
        {"its own name in another case", {clock(1, "Mattina", "MATTINA")}, 1, 1},
        {"no replacement", {clock(1, "A", ""), clock(2, "B", "")}, 1, 1},
        {"an id that is not a clock", {clock(1, "A", "B"), clock(2, "B", "")}, 9, 9},
        {"A to B to C", {clock(1, "A", "B"), clock(2, "B", "C"), clock(3, "C", "")}, 1, 3},
        // C's replacement leads back to B: the chain ends at the clock before C.
        {"A to B to C back to B", {clock(1, "A", "B"), clock(2, "B", "C"), clock(3, "C", "b")}, 1, 2},
        {"the first clock of a name", {clock(1, "A", "B"), clock(2, "b", ""), clock(3, "B", "")}, 1, 2},
        {"Unicode case", {clock(1, "A", "ÉTÉ"), clock(2, "été", "")}, 1, 2},
        {"placeholders for the time", {clock(1, "Ora", "News <HH>"), clock(2, "news 14", "")}, 1, 2},
        {"placeholders for the date", {clock(1, "Ora", "<ddd> <dd>/<MM>/<yy>"), clock(2, "DOM 05/01/25", "")}, 1, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(plan::clock_chain(at, c.clocks, c.from), c.expected) << c.name;
}

// A chain through fifty thousand clocks is walked, not recursed into.
TEST(ClockChain, WalksALongChain) {
    constexpr std::int64_t kClocks = 50'000;
    std::vector<ClockRecord> clocks;
    for (std::int64_t i = 1; i <= kClocks; ++i)
        clocks.push_back(clock(i, "c" + std::to_string(i), i < kClocks ? "c" + std::to_string(i + 1) : ""));
    EXPECT_EQ(plan::clock_chain(DateTime{}, clocks, 1), kClocks);
    // The last one leads back to the first: the chain ends at the one before it.
    clocks.back().replace_name = "c1";
    EXPECT_EQ(plan::clock_chain(DateTime{}, clocks, 1), kClocks - 1);
}

PlanClock placement(bool active, std::vector<std::pair<std::string, std::int64_t>> elements) {
    PlanClock clock;
    clock.active = active;
    for (auto& [table, id] : elements) {
        PlanElement slot;
        slot.element.table_element = table;
        slot.element.id_element = id;
        clock.elements.push_back(slot);
    }
    return clock;
}

TEST(IndexElements, ListsTheElementsOfActivePlacementsByTableWord) {
    GenerationPlan plan;
    plan.clocks.push_back(placement(true, {{"zn_songs", 7},
                                           {"ZN_SONGS", 7},
                                           {"zn_songs", 3},
                                           {"zn_Blocks", 2},
                                           {"NOTE", 4},
                                           {"note", 5},
                                           {"Parametric-Jingle", 6},
                                           {"zn_clips", 0},
                                           {"zn_clips", -1},
                                           {"", 8},
                                           {"zn_filters", 9},
                                           {"songs", 10}}));
    plan.clocks.push_back(placement(false, {{"zn_songs", 11}}));
    plan.clocks.push_back(placement(true, {{"zn_songs", 7}, {"zn_rules", 12}}));
    plan::index_elements(plan);
    const std::map<std::string, std::vector<std::int64_t>> expected = {
        {"songs", {7, 3, 10}}, {"parametric-jingle", {6}}, {"filters", {9}}, {"rules", {12}}};
    EXPECT_EQ(plan.element_ids, expected);
    // Indexed again after the layout changed, the lists keep their ids and add new ones.
    plan.clocks[0] = placement(true, {{"zn_songs", 44}});
    plan::index_elements(plan);
    EXPECT_EQ(plan.element_ids.at("songs"), (std::vector<std::int64_t>{7, 3, 10, 44}));
}

}  // namespace generation_plan_test
