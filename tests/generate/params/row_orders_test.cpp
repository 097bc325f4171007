// The orders in which the generation sorts element rows.

#include "generate/params/row_orders.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace nuv::generate {
namespace {

using catalog::RowMap;

// The "id" texts of the rows in their order.
std::vector<std::string> ids(const std::vector<RowMap>& rows) {
    std::vector<std::string> out;
    for (const RowMap& row : rows) out.push_back(row.at("id"));
    return out;
}

TEST(RowOrders, ScheduledThenPositionAsIntegers) {
    std::vector<RowMap> rows = {
        {{"id", "a"}, {"scheduled", "2025-01-06"}, {"position", "12"}},
        {{"id", "b"}, {"scheduled", "2025-01-05"}, {"position", "40"}},
        {{"id", "c"}, {"scheduled", "2025-01-06"}, {"position", "5"}},
        {{"id", "d"}, {"scheduled", "2025-01-06"}, {"position", "12"}},
        {{"id", "e"}, {"position", "99"}},
    };
    std::stable_sort(rows.begin(), rows.end(), scheduled_position_less);
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"e", "b", "c", "a", "d"}));
}

TEST(RowOrders, TitlesByTheirBytes) {
    std::vector<RowMap> rows = {
        {{"id", "1"}, {"title", "abba"}},  {{"id", "2"}, {"title", "Abba"}}, {{"id", "3"}, {"title", "ab"}},
        {{"id", "4"}, {"title", "Èdith"}}, {{"id", "5"}},                     {{"id", "6"}, {"title", "Zoo"}},
        {{"id", "7"}, {"title", "Abba"}},
    };
    std::stable_sort(rows.begin(), rows.end(), title_less);
    // Upper case before lower case, a prefix first, a character beyond ASCII last.
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"5", "2", "7", "6", "3", "1", "4"}));
}

TEST(RowOrders, LastPlayByPositionsOfTheList) {
    const std::vector<RowMap> rows = {
        {{"id", "0"}, {"lastplay", "2025-01-03 10:00:00"}},
        {{"id", "1"}},
        {{"id", "2"}, {"lastplay", "2024-12-31 23:00:00"}},
        {{"id", "3"}, {"lastplay", ""}},
    };
    std::vector<std::size_t> order = {0, 1, 2, 3};
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return lastplay_less(rows, a, b); });
    // No column and an empty text sort alike, first, in their order.
    EXPECT_EQ(order, (std::vector<std::size_t>{1, 3, 2, 0}));
}

}  // namespace
}  // namespace nuv::generate
