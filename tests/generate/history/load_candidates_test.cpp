// The pieces of the play history that need no catalog: how far around the day plays are
// read, and where an invented play of a never played candidate falls.

#include "generate/history/load_candidates.hpp"
#include "generate/plan/plan_records.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace nuv::generate {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

RuleConstraint constraint(std::int64_t type, std::int64_t distance_type, std::int64_t max_number,
                          std::int64_t max_days) {
    RuleConstraint c;
    c.rule_type = type;
    c.distance_type = distance_type;
    c.max_number = max_number;
    c.max_days = max_days;
    return c;
}

TEST(LookBack, DaysAroundTheGeneratedDay) {
    const struct {
        const char* name;
        std::vector<RuleConstraint> constraints;
        std::int64_t days;
    } cases[] = {
        {"no rule in days", {constraint(0, 0, 500, 500), constraint(1, 0, 500, 500), constraint(3, 1, 500, 500)}, 90},
        {"offset in days and numbers, 120 days", {constraint(1, 2, 5, 120)}, 120},
        {"offset in days and numbers, 30 days", {constraint(1, 2, 5, 30)}, 90},
        {"offset in days reads max_number", {constraint(1, 1, 150, 10)}, 150},
        {"separation in days reads max_days", {constraint(0, 1, 10, 200)}, 200},
        {"separation in numbers", {constraint(0, 2, 300, 300)}, 90},
        {"the largest", {constraint(0, 1, 0, 100), constraint(1, 1, 130, 0), constraint(1, 2, 0, 110)}, 130},
        {"any 64-bit number", {constraint(0, 1, 0, kMax)}, kMax},
    };
    for (const auto& c : cases) {
        GenerationPlan plan;
        plan.rules[3] = PlanRule{"", "", c.constraints, 3, true};
        EXPECT_EQ(history::look_back_days(plan), c.days) << c.name;
    }
}

// 1825 days before now, moved on by the draw modulo 86,399 seconds from now's time of day;
// a date before the storable ones stops at the first.
TEST(LookBack, AssumedPlayDates) {
    const struct {
        domain::DateTime now;
        std::uint64_t draw;
        domain::Date date;
    } cases[] = {
        {{2024, 1, 8, 10, 0, 0, 0}, 0, {2019, 1, 9}},
        {{2024, 1, 8, 10, 0, 0, 0}, 86'399, {2019, 1, 9}},
        {{2024, 1, 8, 10, 0, 0, 0}, 50'399, {2019, 1, 9}},
        {{2024, 1, 8, 10, 0, 0, 0}, 50'400, {2019, 1, 10}},
        {{2024, 1, 8, 23, 59, 59, 999'999'999}, 1, {2019, 1, 10}},
        {{2024, 1, 8, 0, 0, 0, 0}, std::numeric_limits<std::uint64_t>::max(), {2019, 1, 9}},
        {{3, 6, 1, 0, 0, 0, 0}, 0, {1, 1, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(history::assumed_play_date(c.now, c.draw), c.date) << c.draw;
}

}  // namespace
}  // namespace nuv::generate
