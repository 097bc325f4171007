// The rows a slot starts from and ends with for a single element, and whether an element's row
// may play on a day at an hour.

#include "generate/create/slot_rows.hpp"
#include "generate/plan/plan_records.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::generate::create {
namespace {

using catalog::DailyRow;
using catalog::RowMap;

// Checks two groups of functions that a slot relies on. validity_failure tests an element's row
// against its date range, months and weekday hours and names the first limit that fails, with
// hour_enabled as the hour part alone. The row builders work in sequence: slot_row makes a row
// from a placement and a clock element, then element_row or message_note_row turns it into the
// final row. The key, the mark and the running time must survive that second step, so the tests
// compare them against the slot.
constexpr domain::Date kWednesday{2024, 1, 10};

// The column is a bit mask in which bit n is month n and bit 0 is unused: February is 1 << 2 = 4,
// and 8190 is the sum of bits 1 to 12. Zero and blank are opposites here: "0" allows no month,
// blank sets no limit.
TEST(Validity, Months) {
    struct Case {
        std::string validmonths;  // "-" for a row without the column
        domain::Date day;
        bool enabled;
    };
    const std::vector<Case> cases = {
        {"4", {2024, 2, 15}, true},   // bit 2 only: February
        {"4", {2024, 1, 15}, false},  //
        {"4", {2024, 3, 15}, false},  //
        {"2", {2024, 1, 15}, true},   // bit 1 only: January
        {"0", {2024, 1, 15}, false},  // no month
        {"0", {2024, 12, 15}, false},
        {"", {2024, 7, 15}, true},  // blank: every month
        {"  ", {2024, 7, 15}, true},
        {"-", {2024, 7, 15}, true},
        {"8190", {2024, 12, 31}, true},  // bits 1 to 12
    };
    for (const Case& c : cases) {
        RowMap row;
        // "-" leaves the column out, which keeps an absent column apart from one that is present
        // but blank.
        if (c.validmonths != "-") row.emplace("validmonths", c.validmonths);
        const std::optional<ValidityFailure> failure = validity_failure(row, c.day, 0);
        EXPECT_EQ(failure == std::nullopt, c.enabled) << c.validmonths << " month " << c.day.month;
        if (failure) {
            EXPECT_EQ(*failure, ValidityFailure::Month);
        }
    }
}

// Bounds are read with or without dashes and with an hour after the date. The day itself passes at
// either end: the 10th is valid both "to" and "from" the 10th, while "to" the 9th and "from" the
// 11th fail.
TEST(Validity, DateRangeBoundsAreInclusive) {
    struct Case {
        RowMap row;
        bool enabled;
    };
    const std::vector<Case> cases = {
        {{{"validityto", "2024-01-10"}}, true},
        {{{"validityto", "20240110"}}, true},
        {{{"validityto", "2024-01-09"}}, false},
        {{{"validityfrom", "2024-01-10 00:00:00"}}, true},
        {{{"validityfrom", "2024-01-11"}}, false},
        {{{"validityfrom", "20240111"}}, false},
        {{{"validityfrom", "2024-01-01"}, {"validityto", "2024-01-31"}}, true},
        {{{"validityfrom", ""}, {"validityto", "not a date"}}, true},  // a bound that does not read does not restrict
    };
    // The failure message reads the row's first column, so a case needs at least one.
    for (const Case& c : cases) {
        const std::optional<ValidityFailure> failure = validity_failure(c.row, kWednesday, 0);
        EXPECT_EQ(failure == std::nullopt, c.enabled) << c.row.begin()->second;
        if (failure) {
            EXPECT_EQ(*failure, ValidityFailure::DateRange);
        }
    }
}

// The digit in the column name is the weekday, 3 for Wednesday, and bit n is hour n. Times outside
// the day are held to its ends: 91,800,000 / 3,600,000 is hour 25, which reads bit 23 (8,388,608)
// of the same weekday, and -60,000 reads bit 0. The limits of other weekdays have no effect.
TEST(Validity, HoursOfTheWeekday) {
    struct Case {
        RowMap row;
        std::int64_t time_ms;
        bool enabled;
    };
    const std::vector<Case> cases = {
        {{{"validhoursweekly3", "1"}}, 0, true},                 // Wednesday, 00:00 to 01:00 only
        {{{"validhoursweekly3", "1"}}, 3'599'999, true},         //
        {{{"validhoursweekly3", "1"}}, 3'600'000, false},        // 01:00
        {{{"validhoursweekly3", "1"}, {"validhoursweekly4", "0"}}, 0, true},  // another weekday's column
        {{{"validhoursweekly2", "0"}}, 43'200'000, true},
        {{{"validhoursweekly3", "8388608"}}, 91'800'000, true},  // 25:30 reads bit 23
        {{{"validhoursweekly3", "1"}}, 91'800'000, false},
        {{{"validhoursweekly3", "1"}}, -60'000, true},  // before midnight reads bit 0
        {{{"validhoursweekly3", " "}}, 50'000'000, true},
    };
    for (const Case& c : cases) {
        // Both functions must agree: these rows have no date or month limits, so the hour alone
        // decides validity_failure.
        EXPECT_EQ(hour_enabled(c.row, kWednesday, c.time_ms), c.enabled) << c.time_ms;
        const std::optional<ValidityFailure> failure = validity_failure(c.row, kWednesday, c.time_ms);
        EXPECT_EQ(failure == std::nullopt, c.enabled) << c.time_ms;
        if (failure) {
            EXPECT_EQ(*failure, ValidityFailure::Hour);
        }
    }
}

// The first row breaks all three limits on 10 January: it starts in February, allows only February
// and has no open hour. Taking away the date limit uncovers the month, which shows the order of
// the checks.
TEST(Validity, DateRangeIsReportedBeforeMonthAndMonthBeforeHour) {
    const RowMap all_three = {{"validityfrom", "2024-02-01"}, {"validmonths", "4"}, {"validhoursweekly3", "0"}};
    EXPECT_EQ(validity_failure(all_three, kWednesday, 0), ValidityFailure::DateRange);
    const RowMap month_and_hour = {{"validmonths", "4"}, {"validhoursweekly3", "0"}};
    EXPECT_EQ(validity_failure(month_and_hour, kWednesday, 0), ValidityFailure::Month);
}

// None means nothing was written; text that is not a number gives 0 instead, so a caller can't
// tell "abc" from a real zero. Spaces around a number are ignored.
TEST(RowOptInt, BlankOrMissingIsNone) {
    EXPECT_EQ(row_opt_int({{"x", "12"}}, "x"), 12);
    EXPECT_EQ(row_opt_int({{"x", " 7 "}}, "x"), 7);
    EXPECT_EQ(row_opt_int({{"x", "abc"}}, "x"), 0);
    EXPECT_EQ(row_opt_int({{"x", " \t"}}, "x"), std::nullopt);
    EXPECT_EQ(row_opt_int({}, "x"), std::nullopt);
}

// The ids 3, 8 and 21 are what slot_row joins into the mark "3_8_21", in the order template,
// clock, template row.
PlanClock placement_at_ten() {
    PlanClock placement;
    placement.template_id = 3;
    placement.clock_id = 8;
    placement.template_row_id = 21;
    placement.begin = 36'000'000;
    return placement;
}

// The running time comes from the element (10:03) and clock_begin_hour from the placement (10:00).
// The element's title and markout are set only to show that they stay out of the row, which is why
// the whole row is compared.
TEST(SlotRow, KeyMarkClockTimeAndFlags) {
    catalog::ClockElementRecord element;
    element.run_time = 36'180'000;
    element.adjustable = true;
    element.chain = true;
    element.title = "not taken";
    element.marks.markout = 5000;
    RandomState keys(1);
    const DailyRow row = slot_row(keys, placement_at_ten(), element);

    DailyRow expected;
    expected.key = "47e4ce4b896cdd1dabcfa6a8e079651d";  // the first two draws of state 1
    expected.radiofileaudio = "3_8_21";
    expected.clock_begin_hour = 36'000'000;
    expected.run_time = 36'180'000;
    expected.adjustable = true;
    expected.chain = true;
    EXPECT_EQ(row, expected);
    // The state has moved on by exactly one key, so the next key differs from the slot's.
    EXPECT_EQ(random_key(keys), "b9d10d8feb731f574db418a0bb1b019d");
}

// Content comes from the element's row and place from the slot. Where both have a value, as with
// radiofileaudio, the slot's wins.
TEST(ElementRow, ElementWithTheSlotsPlaceAndFlags) {
    GenerationPlan plan;
    plan.prefix = "zn";
    RandomState keys(1);
    catalog::ClockElementRecord element;
    element.run_time = 36'180'000;
    element.suspended = true;
    DailyRow slot = slot_row(keys, placement_at_ten(), element);
    // Set after slot_row, which doesn't fill them here, to show that element_row carries over
    // later changes to the slot as well.
    slot.id_filter = 5;
    slot.ignored_unimportant_rules = true;

    // The table is given without its prefix; the plan's "zn" is put in front to make "zn_songs".
    const DailyRow row = element_row(plan, slot, "songs",
                                     {{"id", "41"}, {"title", "Song"}, {"markout", "180000"}, {"radiofileaudio", "x.mp3"}});
    EXPECT_EQ(row.table_element, "zn_songs");
    EXPECT_EQ(row.id_element, 41);
    EXPECT_EQ(row.title, "Song");
    EXPECT_EQ(row.marks.markout, 180'000);
    ASSERT_TRUE(row.element);
    EXPECT_EQ(row.element->at("id"), "41");
    EXPECT_EQ(row.key, slot.key);
    EXPECT_EQ(row.radiofileaudio, "3_8_21");  // the mark, not the element's file
    EXPECT_EQ(row.clock_begin_hour, 36'000'000);
    EXPECT_EQ(row.run_time, 36'180'000);
    EXPECT_TRUE(row.suspended);
    EXPECT_FALSE(row.adjustable);
    EXPECT_EQ(row.id_filter, 5);
    EXPECT_TRUE(row.ignored_unimportant_rules);
}

// The slot already holds an element, so the test shows what a note clears: the id, the marks, the
// duration and the element's map. Key, mark, running time and chain stay.
TEST(MessageNoteRow, NoteWithTheSlotsFlagsAndTheErrorsFlag) {
    DailyRow slot;
    slot.key = "k";
    slot.radiofileaudio = "3_8_21";
    slot.table_element = "zn_songs";
    slot.id_element = 41;
    slot.duration = 9;
    slot.marks.markin = 1;
    slot.marks.markout = 9;
    slot.element = std::make_shared<const RowMap>(RowMap{{"id", "41"}});
    slot.adjustable = true;
    slot.chain = true;
    slot.run_time = 36'180'000;

    const DailyRow note = message_note_row(slot, "_UNSCHEDULED (songs) Pop");
    DailyRow expected;
    expected.key = "k";
    expected.radiofileaudio = "3_8_21";
    expected.run_time = 36'180'000;
    expected.table_element = "NOTE";
    expected.title = "_UNSCHEDULED (songs) Pop";
    // Digits one and three are adjustable and chain. The note's own adjustable flag is off, so
    // this text is where the slot's setting remains readable.
    expected.note = "1010";
    expected.chain = true;
    expected.errors = true;
    EXPECT_EQ(note, expected);
}

// The limit counts characters, not bytes: 100 two-byte characters (200 bytes) stay whole, and one
// more character cuts the title to 99 (198 bytes). A message just over the limit thus loses two
// characters, not one.
TEST(MessageNoteRow, TitleOfAtMostOneHundredCharactersElseNinetyNine) {
    struct Case {
        std::string message;
        std::string title;
    };
    const std::string e_grave = "\xC3\xA8";  // two bytes, one character
    std::string hundred_wide;
    for (int i = 0; i < 100; ++i) hundred_wide += e_grave;
    std::string ninety_nine_wide;
    for (int i = 0; i < 99; ++i) ninety_nine_wide += e_grave;
    const std::vector<Case> cases = {
        {std::string(100, 'a'), std::string(100, 'a')},
        {std::string(101, 'a'), std::string(99, 'a')},
        {hundred_wide, hundred_wide},
        {hundred_wide + "b", ninety_nine_wide},
    };
    // The byte sizes 100, 101, 200 and 201 differ, so the printed size tells which case failed.
    for (const Case& c : cases) EXPECT_EQ(message_note_row({}, c.message).title, c.title) << c.message.size();
}

}  // namespace
}  // namespace nuv::generate::create
