// The weekly template being edited: where added clocks begin, the 48-hour limit of a typed begin
// hour, the order by day and hour (stable), pasting between days, replacing a row's clock and
// the rows that begin at one hour of a day.
// Rows are named by their clock's name, one letter each, so that an order reads as a word.
#include "schedule/template/template_model.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace nuv::schedule::template_model_test {
namespace {

constexpr std::int64_t kHour = 3'600'000;
// Days are numbered from 1 for Monday to 7 for Sunday, while the array of day_counts starts at 0,
// so day d is counted at index d - 1.
constexpr std::int64_t kMonday = 1;
constexpr std::int64_t kTuesday = 2;

// Builds a row as if read from storage. The clock's letter also serves as its id, so 'A' gives
// id_clock 65, name "A" and note "nota A". row_id stays at its default, because load_rows hands
// out the row ids.
TemplateRow stored_row(std::int64_t id, std::int64_t day, std::int64_t begin, char clock,
                       std::int64_t duration = kHour) {
    TemplateRow row;
    row.id = id;
    row.day_of_week = day;
    row.begin_hour = begin;
    row.id_clock = clock;
    row.clock_name = std::string(1, clock);
    row.clock_note = std::string("nota ") + clock;
    row.clock_duration = duration;
    return row;
}

// Gives a clock the same id, name and note that stored_row derives from the same letter, so rows
// made either way can be compared field by field.
ClockSummary clock_of(char name, std::int64_t duration = kHour) {
    return {name, std::string(1, name), std::string("nota ") + name, duration};
}

// Joins the clock names in the current list order, so one string comparison checks both which rows
// exist and how they are sorted.
std::string names_of(const TemplateRows& rows) {
    std::string names;
    for (const TemplateRow& row : rows.rows.rows()) names += row.clock_name;
    return names;
}

// Returns the hours in the order of the ids, not in list order. The result of find is dereferenced
// unchecked, so each id must belong to a row that is still in the list.
std::vector<std::int64_t> begins_of(const TemplateRows& rows, std::span<const editing::RowId> ids) {
    std::vector<std::int64_t> begins;
    for (const editing::RowId id : ids) begins.push_back(rows.rows.find(id)->begin_hour);
    return begins;
}

// Row ids follow the input and not the sorted list: A, B and C get 1, 2 and 3, then sorting puts C
// (Monday 8:00) before B (Monday 12:00) and A (Tuesday 10:00). The next free row id is therefore
// 4, whatever the storage ids 41 to 43 are.
TEST(TemplateLoadRows, GivesRowIdsInTheGivenOrderThenSortsByDayAndHour) {
    const TemplateRows rows = templates::load_rows({stored_row(41, kTuesday, 10 * kHour, 'A'),
                                                    stored_row(42, kMonday, 12 * kHour, 'B'),
                                                    stored_row(43, kMonday, 8 * kHour, 'C')});
    EXPECT_EQ(names_of(rows), "CBA");
    const std::vector<TemplateRow>& loaded = rows.rows.rows();
    EXPECT_EQ(loaded[0].row_id, 3u);
    EXPECT_EQ(loaded[0].id, 43);
    EXPECT_EQ(loaded[2].row_id, 1u);
    EXPECT_EQ(loaded[2].clock_note, "nota A");
    EXPECT_EQ(rows.rows.next_row_id(), 4u);
    EXPECT_EQ(templates::day_counts(rows), (std::array<std::int64_t, 7>{2, 1, 0, 0, 0, 0, 0}));
}

// The first added clock begins where the day's last row ends, and each further clock where the one
// before it ends. X at 23:00 lasting two hours ends at hour 25, so A begins there and B at hour
// 26. With X from 9:00 to 10:00 and Y from 6:00 to 6:30, the new clock begins at 10:00, although Y
// was given last.
TEST(TemplateAddClocks, PlacesClocksOneAfterTheOtherFromTheEndOfTheDaysLastClock) {
    const struct {
        const char* name;
        std::vector<TemplateRow> stored;
        std::vector<std::vector<ClockSummary>> batches;  // added one call after the other, on Monday
        std::vector<std::int64_t> begins;                // of every added row, in the order added
        // The expected order covers the whole list, stored rows included, while begins covers just
        // the added ones.
        std::string order;
    } cases[] = {
        {"two then one more on an empty day", {}, {{clock_of('A'), clock_of('B')}, {clock_of('C')}},
         {0, kHour, 2 * kHour}, "ABC"},
        {"after a two-hour clock at 23:00, no 48-hour limit", {stored_row(7, kMonday, 23 * kHour, 'X', 2 * kHour)},
         {{clock_of('A'), clock_of('B', 30 * kHour)}}, {25 * kHour, 26 * kHour}, "XAB"},
        {"the latest row of the day counts, not the last given",
         {stored_row(7, kMonday, 9 * kHour, 'X'), stored_row(8, kMonday, 6 * kHour, 'Y', 30 * 60'000)},
         {{clock_of('A')}}, {10 * kHour}, "YXA"},
        {"rows of other days do not count", {stored_row(7, kTuesday, 5 * kHour, 'X')}, {{clock_of('A')}}, {0},
         "AX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case loads its own list, so that rows added by one case cannot shift the begin
        // hours of the next.
        TemplateRows rows = templates::load_rows(c.stored);
        std::vector<editing::RowId> added;
        for (const auto& batch : c.batches) {
            // A second batch has to continue from the rows that the first one added: A and B fill
            // hours 0 and 1, so C begins at hour 2.
            const std::vector<editing::RowId> ids = templates::add_clocks(rows, kMonday, batch).value();
            ASSERT_EQ(ids.size(), batch.size());
            added.insert(added.end(), ids.begin(), ids.end());
        }
        EXPECT_EQ(begins_of(rows, added), c.begins);
        EXPECT_EQ(names_of(rows), c.order);
    }
}

// An added row gets the next row id but storage id 0, which marks it as not stored yet. X fills
// the first hour of Monday, so the new row begins at one hour.
TEST(TemplateAddClocks, NewRowsCarryTheClockAndAreNotStoredYet) {
    TemplateRows rows = templates::load_rows({stored_row(7, kMonday, 0, 'X')});
    const ClockSummary clock{12, "Mattino", "notizie", 45 * 60'000};
    const std::vector<editing::RowId> ids = templates::add_clocks(rows, kMonday, std::span(&clock, 1)).value();
    ASSERT_EQ(ids, (std::vector<editing::RowId>{2}));
    const TemplateRow* row = rows.rows.find(2);
    ASSERT_NE(row, nullptr);
    // The values stand in the order row id, storage id, day, begin hour, clock id, name, note and
    // duration. Comparing the whole row also catches a field that was left unfilled.
    EXPECT_EQ(*row, (TemplateRow{2, 0, kMonday, kHour, 12, "Mattino", "notizie", 45 * 60'000}));
}

TEST(TemplateNextBegin, SaturatesInsteadOfWrapping) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // The row begins 10 below the largest value and lasts 100, so a plain sum would overflow by
    // 90. The end must stay at the limit, because a wrapped, negative hour would sort the next
    // clock to the front of the day.
    TemplateRows rows = templates::load_rows({stored_row(7, kMonday, kMax - 10, 'X', 100)});
    EXPECT_EQ(templates::next_begin(rows, kMonday), kMax);
    EXPECT_EQ(templates::next_begin(rows, kTuesday), 0);
    const std::vector<ClockSummary> clocks{clock_of('A', kMax), clock_of('B')};
    // A begins at the limit and is itself as long as the limit, so the hour computed for B
    // saturates again and both rows begin at the same value.
    const std::vector<editing::RowId> ids = templates::add_clocks(rows, kMonday, clocks).value();
    EXPECT_EQ(begins_of(rows, ids), (std::vector<std::int64_t>{kMax, kMax}));
}

// The hour is tested against the limit first, then the row is looked up, and the list is sorted
// after the change. Moving A to 48:00:00 gives BAC: A goes behind B but stays ahead of C, since
// the day is compared before the hour. Moving B to 8:00, where A already is, leaves ABC.
TEST(TemplateSetBeginHour, AcceptsUpTo48HoursAndSortsOrFailsChangingNothing) {
    // Monday A 08:00 (row 1), B 12:00 (row 2), Tuesday C 10:00 (row 3).
    const struct {
        const char* name;
        editing::RowId row;
        std::int64_t hour;
        std::string error;  // empty: accepted
        std::string order;
    } cases[] = {
        {"exactly 48:00:00", 1, 172'800'000, "", "BAC"},
        {"one millisecond more", 1, 172'800'001, "Ora: al più 48:00:00", "ABC"},
        {"the limit is checked before the row", 99, 172'800'001, "Ora: al più 48:00:00", "ABC"},
        {"unknown row", 99, kHour, "riga non trovata", "ABC"},
        {"before another row of its day", 2, 7 * kHour, "", "BAC"},
        {"equal to an earlier row's hour stays after it", 2, 8 * kHour, "", "ABC"},
        {"same hour as before", 2, 12 * kHour, "", "ABC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemplateRows rows = templates::load_rows({stored_row(1, kMonday, 8 * kHour, 'A'),
                                                  stored_row(2, kMonday, 12 * kHour, 'B'),
                                                  stored_row(3, kTuesday, 10 * kHour, 'C')});
        // The copy is taken before the call, so that a refused change can be compared with the
        // complete earlier rows and not just with their order.
        const std::vector<TemplateRow> before = rows.rows.rows();
        const auto result = templates::set_begin_hour(rows, c.row, c.hour);
        if (c.error.empty()) {
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(rows.rows.find(c.row)->begin_hour, c.hour);
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), c.error);
            EXPECT_EQ(rows.rows.rows(), before);
        }
        EXPECT_EQ(names_of(rows), c.order);
    }
}

// Sorting has to be stable, because rows of equal day and hour have nothing else to order them. A
// and B both begin at 10:00 and keep their input order behind C at 8:00.
TEST(TemplateOrder, RowsOfEqualDayAndHourKeepTheOrderInWhichTheyEntered) {
    TemplateRows rows = templates::load_rows({stored_row(1, kMonday, 10 * kHour, 'A'),
                                              stored_row(2, kMonday, 10 * kHour, 'B'),
                                              stored_row(3, kMonday, 8 * kHour, 'C')});
    EXPECT_EQ(names_of(rows), "CAB");
    // Pasted copies of A and C at their hours: each after the rows already at that hour.
    const std::vector<TemplateRow> copied = templates::copy_rows(rows, std::vector<editing::RowId>{1, 3});
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_EQ(copied[0].clock_name, "C");  // list order, not the order of the ids
    // The copies enter in list order, C as row 4 and A as row 5. The new C lands behind the old C
    // at 8:00 and the new A behind A and B at 10:00, which gives CCABA with the copies at indexes
    // 1 and 4.
    templates::paste_rows(rows, kMonday, copied).value();
    EXPECT_EQ(names_of(rows), "CCABA");
    EXPECT_EQ(rows.rows.rows()[1].row_id, 4u);
    EXPECT_EQ(rows.rows.rows()[4].row_id, 5u);
}

// Pasting changes the day and resets the storage id, but keeps hour and clock. Tuesday then holds
// A at 8:00, C at 10:00 and B at 12:00, so the week reads ABACB.
TEST(TemplatePasteRows, FromMondayOntoTuesdayKeepsHoursAndClocksAsNewUnstoredRows) {
    TemplateRows rows = templates::load_rows({stored_row(41, kMonday, 8 * kHour, 'A'),
                                              stored_row(42, kMonday, 12 * kHour, 'B', 2 * kHour),
                                              stored_row(43, kTuesday, 10 * kHour, 'C')});
    const std::vector<TemplateRow> monday = rows.rows.rows();
    // The ids are given out of order and 77 belongs to no row. The copy skips it and follows the
    // list, so A becomes row 4 and B row 5.
    const std::vector<TemplateRow> copied = templates::copy_rows(rows, std::vector<editing::RowId>{2, 1, 77});
    const std::vector<editing::RowId> ids = templates::paste_rows(rows, kTuesday, copied).value();
    ASSERT_EQ(ids, (std::vector<editing::RowId>{4, 5}));
    EXPECT_EQ(names_of(rows), "ABACB");
    EXPECT_EQ(*rows.rows.find(4), (TemplateRow{4, 0, kTuesday, 8 * kHour, 'A', "A", "nota A", kHour}));
    EXPECT_EQ(*rows.rows.find(5), (TemplateRow{5, 0, kTuesday, 12 * kHour, 'B', "B", "nota B", 2 * kHour}));
    // The copied Monday rows are still there, unchanged.
    EXPECT_EQ(*rows.rows.find(1), monday[0]);
    EXPECT_EQ(*rows.rows.find(2), monday[1]);
    EXPECT_EQ(templates::day_counts(rows), (std::array<std::int64_t, 7>{2, 3, 0, 0, 0, 0, 0}));
}

// Replacing a clock touches only the clock's fields: row id 1, storage id 41, day and begin hour
// remain. Z runs from 8:00 to 11:00 and so reaches past B at 9:00, yet B is not pushed back.
TEST(TemplateReplaceClock, KeepsDayAndBeginHourAndDoesNotSortAgain) {
    TemplateRows rows = templates::load_rows({stored_row(41, kMonday, 8 * kHour, 'A'),
                                              stored_row(42, kMonday, 9 * kHour, 'B')});
    // A's new clock is longer than the gap to B: the rows stay where they are.
    EXPECT_TRUE(templates::replace_clock(rows, 1, clock_of('Z', 3 * kHour)));
    EXPECT_EQ(names_of(rows), "ZB");
    EXPECT_EQ(*rows.rows.find(1), (TemplateRow{1, 41, kMonday, 8 * kHour, 'Z', "Z", "nota Z", 3 * kHour}));

    const std::vector<TemplateRow> before = rows.rows.rows();
    // An unknown row id gives false and leaves the list as it was.
    EXPECT_FALSE(templates::replace_clock(rows, 9, clock_of('Y')));
    EXPECT_EQ(rows.rows.rows(), before);
}

TEST(TemplateDeleteRows, RemovesTheRowsAndIgnoresUnknownIds) {
    TemplateRows rows = templates::load_rows({stored_row(41, kMonday, 8 * kHour, 'A'),
                                              stored_row(42, kMonday, 9 * kHour, 'B'),
                                              stored_row(43, 7, 9 * kHour, 'C')});
    // The ids are row ids and not storage ids: 1 removes A, which is stored as 41. The unknown 99
    // does not keep the other row from being removed.
    templates::delete_rows(rows, std::vector<editing::RowId>{1, 99});
    EXPECT_EQ(names_of(rows), "BC");
    EXPECT_EQ(templates::day_counts(rows), (std::array<std::int64_t, 7>{1, 0, 0, 0, 0, 0, 1}));
    const std::vector<const TemplateRow*> sunday = templates::day_rows(rows, 7);
    ASSERT_EQ(sunday.size(), 1u);
    EXPECT_EQ(sunday[0]->id, 43);
}

// Rows of one day at one hour form a group, whatever their clocks' lengths; the same hour on
// another day, or a clock that only overlaps the next, does not.
TEST(TemplateSameBegin, GroupsTheRowsOfADayThatBeginAtOneHour) {
    // After loading, the list reads B, A, C, E, F, G, D. B runs from 21:00 to midnight and
    // overlaps A and C, but begins earlier and stays out of their group. D shares their hour on
    // another day.
    TemplateRows rows = templates::load_rows({stored_row(1, kMonday, 22 * kHour, 'A'),
                                              stored_row(2, kMonday, 21 * kHour, 'B', 3 * kHour),
                                              stored_row(3, kMonday, 22 * kHour, 'C'),
                                              stored_row(4, kTuesday, 22 * kHour, 'D'),
                                              stored_row(5, kTuesday, 8 * kHour, 'E'),
                                              stored_row(6, kTuesday, 8 * kHour, 'F'),
                                              stored_row(7, kTuesday, 8 * kHour, 'G')});
    std::vector<std::string> groups;
    for (const auto& group : templates::same_begin_groups(rows.rows.rows())) {
        std::string names;
        for (const TemplateRow* row : group) names += row->clock_name;
        groups.push_back(names);
    }
    // A row that is alone at its hour, such as B or D, yields no group at all, so only groups of
    // two or more appear.
    EXPECT_EQ(groups, (std::vector<std::string>{"AC", "EFG"}));
    EXPECT_TRUE(templates::same_begin_groups(std::span<const TemplateRow>()).empty());
}

}  // namespace
}  // namespace nuv::schedule::template_model_test
