// The generation window's routines: the days of a range, the filters the template's clocks use
// within the hours and how often, the saved lists of a folder's files and id lists.
#include "schedule/genwindow/folder_lists.hpp"
#include "schedule/genwindow/generation_window.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace nuv::schedule::generation_window_test {
namespace {

using domain::Date;

TEST(GenerationWindow, TheDaysOfARange) {
    // Both ends belong to the range, and the cases cross a year's end and a leap day. An end
    // before the start gives an empty list, not an error.
    EXPECT_EQ(days_between({2023, 12, 31}, {2024, 1, 2}),
              (std::vector<Date>{{2023, 12, 31}, {2024, 1, 1}, {2024, 1, 2}}));
    EXPECT_EQ(days_between({2024, 2, 28}, {2024, 3, 1}), (std::vector<Date>{{2024, 2, 28}, {2024, 2, 29}, {2024, 3, 1}}));
    EXPECT_EQ(days_between({2024, 1, 2}, {2024, 1, 2}), (std::vector<Date>{{2024, 1, 2}}));
    EXPECT_TRUE(days_between({2024, 1, 2}, {2024, 1, 1}).empty());
    // The largest year the type can hold. The day after its 31 December cannot be represented, so
    // the walk has to stop on reaching the last day, before stepping on.
    constexpr std::int32_t kLastYear = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(days_between({kLastYear, 12, 30}, {kLastYear, 12, 31}),
              (std::vector<Date>{{kLastYear, 12, 30}, {kLastYear, 12, 31}}));
}

// Sets just the day, the hour and the clock, which are what places a row in the week here; the
// other fields keep their defaults.
catalog::TemplateRow placed(std::int64_t day_of_week, std::int64_t begin_hour, std::int64_t clock) {
    catalog::TemplateRow row;
    row.day_of_week = day_of_week;
    row.begin_hour = begin_hour;
    row.id_clock = clock;
    return row;
}

// Each placement of a clock within the hours counts its filters once per matching day, and ids are
// listed in the order they are first met.
TEST(GenerationWindow, TheFiltersOfTheClocksWithinTheHours) {
    constexpr std::int64_t kHour = 3'600'000;
    // The table name counts as filters when the part after its first "_", or the whole name if it
    // has none, equals "filters" in any case.
    const std::vector<ClockElementRef> elements{
        {1, "TV1_Filters", 30}, {1, "filters", 10}, {1, "TV1_Filters", 30},  // listed twice: counts twice
        {1, "TV1_b_filters", 99},                                          // after the first "_": b_filters
        {1, "TV1_filters", 0},                                             // no id
        {2, "zn_FILTERS", 20},   {2, "zn_songs", 50},
    };
    // Clock 1 runs on Monday at 06:00 and 20:00, clock 2 on Monday at 07:00 and Tuesday at 06:00.
    // Day 8 matches no date, and clock 77 has no elements, so neither adds anything.
    const std::vector<catalog::TemplateRow> week{placed(1, 6 * kHour, 1), placed(1, 7 * kHour, 2),
                                                 placed(1, 20 * kHour, 1), placed(2, 6 * kHour, 2),
                                                 placed(8, 6 * kHour, 1), placed(1, 8 * kHour, 77)};
    const std::vector<Date> two_mondays{{2024, 3, 4}, {2024, 3, 11}};
    const struct {
        const char* why;
        std::vector<Date> days;
        std::int64_t begin;
        // -1 leaves the end of the hours open.
        std::int64_t end;
        // The ids in order, then the count for each. For two Mondays clock 1 is placed 2 * 2 = 4
        // times, giving 8 for filter 30, which it lists twice, and 4 for filter 10; clock 2 gives
        // 2 for filter 20. From 07:00 clock 2 is met first, so 20 leads.
        WindowFilters expected;
    } cases[] = {
        {"two Mondays, every hour", two_mondays, 0, -1, {{30, 10, 20}, {{30, 8}, {10, 4}, {20, 2}}}},
        {"from 07:00", two_mondays, 7 * kHour, -1, {{20, 30, 10}, {{30, 4}, {10, 2}, {20, 2}}}},
        {"up to 07:00 on a Tuesday", {{2024, 3, 5}}, 0, 7 * kHour, {{20}, {{20, 1}}}},
        {"bounds are inclusive", {{2024, 3, 4}}, 7 * kHour, 7 * kHour, {{20}, {{20, 1}}}},
        {"no days", {}, 0, -1, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(generation_window_filters(c.days, week, c.begin, c.end, elements), c.expected) << c.why;
}

TEST(GenerationWindow, IdLists) {
    // Spaces around a piece and a leading sign are accepted. The last number is one above the
    // largest 64-bit value and is dropped, not clamped.
    EXPECT_EQ(parse_id_list(" 4 ;;x; -7;+2;9223372036854775808"), (std::vector<std::int64_t>{4, -7, 2}));
    // Duplicates stay and the smallest 64-bit value is still accepted. A piece that is not wholly
    // a number is dropped entirely: "3 4" does not yield 3, nor "0x10" a 0.
    EXPECT_EQ(parse_id_list("1;1;-9223372036854775808;+-3;-;+;3 4;0x10"),
              (std::vector<std::int64_t>{1, 1, std::numeric_limits<std::int64_t>::min()}));
    EXPECT_TRUE(parse_id_list("").empty());
}

TEST(FolderLists, EachFileWithItsLinesSortedByName) {
    // The literal is split before "12" because a hex escape would otherwise take those digits in
    // as well. Both byte order marks are removed and blank lines dropped.
    const std::vector<NamedLines> lists = lists_of_files({{"b", "\xEF\xBB\xBF\xEF\xBB\xBF" "12\r\n\r\n13\n14"},
                                                        {"A", "1\n"},
                                                        {"blank.txt", "\n\r\n\n"},
                                                        {"latin1.txt", "caf\xE9\n"},
                                                        {"cr_end", "5\r"},
                                                        {"unread", std::nullopt}});
    // Every file keeps its name in the result, even with no lines: one that could not be read, one
    // with only blank lines, and one whose bytes are not valid UTF-8. A carriage return is removed
    // only as part of a line end, so "5\r" keeps it.
    EXPECT_EQ(lists, (std::vector<NamedLines>{{"A", {"1"}},
                                              {"b", {"12", "13", "14"}},
                                              {"blank.txt", {}},
                                              {"cr_end", {"5\r"}},
                                              {"latin1.txt", {}},
                                              {"unread", {}}}));
    EXPECT_TRUE(lists_of_files({}).empty());
}

}  // namespace
}  // namespace nuv::schedule::generation_window_test
