// The order of the entries of a day's commercial schedule.

#include "catalog/commsched/commercial_schedule.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;

TEST(CommercialSchedule, CommercialScheduleOrder) {
    CommercialScheduleRecord a, b, c;
    a.channel = "ÉTÉ";
    a.priority = 2;
    b.channel = "été";
    b.priority = 1;
    c.channel = "Abc";
    c.priority = 9;
    std::vector<ScheduleEntry> entries = {
        {a, 1, 600, 1}, {b, 2, 600, 1}, {c, 3, 600, 1}, {c, 3, 300, 1}, {b, 2, 600, 2}, {b, 4, 600, 2},
    };
    std::stable_sort(entries.begin(), entries.end(), schedule_entry_less);
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> order;
    for (const auto& entry : entries) order.emplace_back(entry.time, entry.position, entry.occurrence);
    // By time; then channel lower-cased (Abc before été, which ÉTÉ also is), priority,
    // occurrence, position.
    EXPECT_EQ(order, (std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>>{
                         {300, 3, 1}, {600, 3, 1}, {600, 2, 1}, {600, 2, 2}, {600, 4, 2}, {600, 1, 1}}));
}

}  // namespace
