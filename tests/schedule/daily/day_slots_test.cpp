// How the schedule view reads an open day (its rows with the holes between them, its span and
// free time, where a clock's row goes in) and the numbers of the daily schedule's rights
// entries.
#include "schedule/daily/day_slots.hpp"

#include "schedule/daily/daily_fixtures.hpp"
#include "schedule/daily/keyed_entries.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace nuv::schedule::day_slots_test {
namespace {

using namespace daily_test;
using daily::DaySlot;
using daily::GapSlot;
using daily::RowSlot;

// A day whose rows start and end as given, in clocks 6, 7, 8... hours: the times as the
// computation left them, fixed times and overlaps included.
struct Timed {
    // Milliseconds from the day's midnight. A start may be negative and an end may pass 24 hours,
    // for rows that reach into the neighbouring days.
    std::int64_t start;
    std::int64_t end;
};
// The times are written over those that loading computed, so a test must read the day without
// editing it first: an edit would compute them again.
DailyPlaylist day_timed(const std::vector<Timed>& times) {
    std::vector<catalog::DailyRow> rows(times.size(), song(1));
    DailyPlaylist day = day_of(std::move(rows));
    for (std::size_t i = 0; i < times.size(); ++i) {
        day.rows[i].run_time = times[i].start;
        day.rows[i].run_time_end = times[i].end;
        day.rows[i].on_air_duration = times[i].end - times[i].start;
        // Each row gets a clock of its own, so the clock in an expected gap tells which row it was
        // taken from.
        day.rows[i].clock_begin_hour = static_cast<std::int64_t>(6 + i) * kHour;
    }
    return day;
}

// A gap holds its start, its length and the clock of the row listed before it. With rows 0-10,
// 30-40 and 25-45 the third starts earlier and ends no earlier than the second, so the gap runs
// from 10 to 25, 15 long. If the third ends at 35 instead, it does not count and the gap runs to
// 30, 20 long.
TEST(DailyRowsByStart, AGapWhereTheNextRowStartsAfterTheScheduleReached) {
    struct Case {
        const char* name;
        std::vector<Timed> times;
        std::vector<DaySlot> slots;
    };
    const Case cases[] = {
        {"rows one after the other", {{0, 10}, {10, 20}}, {RowSlot{0}, RowSlot{1}}},
        {"a hole, in the clock of the row before it", {{0, 10}, {20, 30}},
         {RowSlot{0}, GapSlot{10, 10, 6 * kHour}, RowSlot{1}}},
        {"a row pulled back before the next, ending no earlier, starts the schedule",
         {{0, 10}, {30, 40}, {25, 45}},
         {RowSlot{0}, GapSlot{10, 15, 6 * kHour}, RowSlot{1}, RowSlot{2}}},
        {"a row pulled back that ends earlier does not", {{0, 10}, {30, 40}, {25, 35}},
         {RowSlot{0}, GapSlot{10, 20, 6 * kHour}, RowSlot{1}, RowSlot{2}}},
        {"a row inside a longer one: the schedule reached the longer one's end",
         {{0, 50}, {10, 20}, {60, 70}},
         {RowSlot{0}, RowSlot{1}, GapSlot{50, 10, 7 * kHour}, RowSlot{2}}},
        {"no gap before the first row", {{kHour, kHour + 10}}, {RowSlot{0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(daily::rows_by_start(day_timed(c.times)), c.slots);
    }
    EXPECT_TRUE(daily::rows_by_start(day_of({})).empty());
}

// A span is the first start, the last end and what the rows leave free of 24 hours. For rows at
// 6-7 and 8-9 that is 6 hours before, 1 between and 15 after: 22. Rows from -1 to 25 hours cover
// the whole day and leave 0, not a negative time.
TEST(DailyDaySpan, FreeTimeBeforeBetweenAndAfterTheRows) {
    struct Case {
        const char* name;
        std::vector<Timed> times;
        daily::DaySpan span;
    };
    const Case cases[] = {
        {"an empty day", {}, {0, 0, 24 * kHour}},
        {"rows without holes", {{6 * kHour, 7 * kHour}, {7 * kHour, 8 * kHour}}, {6 * kHour, 8 * kHour, 22 * kHour}},
        {"an hour's hole", {{6 * kHour, 7 * kHour}, {8 * kHour, 9 * kHour}}, {6 * kHour, 9 * kHour, 22 * kHour}},
        {"past midnight and from the day before",
         {{-kHour, 12 * kHour}, {12 * kHour, 25 * kHour}},
         {-kHour, 25 * kHour, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(daily::day_span(day_timed(c.times)), c.span);
    }
}

TEST(DailyInsertPosition, AmongTheRowsOfTheClockElseBeforeALaterClock) {
    std::vector<catalog::DailyRow> rows(5, song(1));
    // In order of the day, with no row in clock 8, so that a missing clock between two others can
    // be asked for.
    const std::int64_t clocks[] = {6, 6, 7, 7, 9};
    DailyPlaylist day = day_of(std::move(rows));
    for (std::size_t i = 0; i < 5; ++i) day.rows[i].clock_begin_hour = clocks[i] * kHour;
    struct Case {
        std::int64_t clock;
        std::size_t wanted;
        std::size_t position;
    };
    // The wanted index is held within the clock's own rows. Clock 7 has rows 2 and 3, so 0 becomes
    // 2, 3 stays, and 10 becomes 4, just after its last row. For a clock without rows the wanted
    // index is ignored: 8 goes before the row of clock 9, 10 to the end, 5 to the top.
    const Case cases[] = {{7, 0, 2}, {7, 3, 3}, {7, 10, 4}, {8, 0, 4}, {10, 0, 5}, {5, 3, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(daily::insert_position_for_time(day, c.clock * kHour, c.wanted), c.position)
            << c.clock << "h, " << c.wanted;
}

TEST(ParseMiddleNumber, TheNumberBetweenTheUnderscoresOfThreeParts) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> number;
    };
    // White space around the number is dropped, the no-break space included, but a blank inside it
    // spoils it. One sign is accepted, two are not. The pair of long numbers stands on either side
    // of the largest 64-bit value: one more gives no number instead of wrapping round.
    const Case cases[] = {
        {"A_12_B", 12},  // the trailing B goes first: A_12_ still has three parts
        {"A_12_X", 12},
        {"A_-3_C", -3},
        {"A_+5_C", 5},
        {"A_ 7\u00a0_BB B ", 7},
        {"A_12", std::nullopt},
        {"A_x_B", std::nullopt},
        {"A__C", std::nullopt},
        {"A_1 2_C", std::nullopt},
        {"A_1_2_3", std::nullopt},
        {"A_+-1_C", std::nullopt},
        {"A_9223372036854775807_C", 9223372036854775807},
        {"A_9223372036854775808_C", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_middle_number(c.text), c.number) << c.text;
}

// For SCHED the first text has no readable number, so the next one's 3 is taken and the later 4 is
// ignored. ADD has no number at all and still keeps its entry.
TEST(MergeKeyedEntries, OneEntryAKeySortedWithItsFirstNumber) {
    const std::vector<daily::KeyedText> entries = {
        {"SCHED", "S_x_B"}, {"EDIT", "E_5_B"}, {"SCHED", "S_3_B"}, {"SCHED", "S_4_B"}, {"ADD", "nessuno"}};
    const std::vector<daily::KeyedNumber> merged = daily::merge_keyed_entries(entries);
    EXPECT_EQ(merged, (std::vector<daily::KeyedNumber>{{"ADD", std::nullopt}, {"EDIT", 5}, {"SCHED", 3}}));
}

}  // namespace
}  // namespace nuv::schedule::day_slots_test
