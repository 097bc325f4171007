// The readings of stored rows and table texts, over the odd texts a station's rows hold.
#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace nuv::catalog {
namespace row_readers_test {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// The whole trimmed text must be a number, so "12 3" and "1,5" read 0. Fractions are cut toward
// zero, -12.9 to -12, and values out of range stop at the nearest 64-bit limit.
TEST(RowReaders, VbClngReadsEveryTextToADefinedNumber) {
    // The literal with the no-break space is split in two because a hex escape takes every hex
    // digit that follows, and would swallow the 8.
    const struct {
        const char* text;
        std::int64_t value;
    } cases[] = {
        {" 42 ", 42}, {"TRUE", 1}, {"true ", 1}, {"false", 0}, {"-12.9", -12}, {"12.9", 12}, {"1e3", 1000},
        {".5", 0}, {"5.", 5}, {"1,5", 0}, {"inf", kMax}, {"-inf", kMin}, {"Infinity", kMax}, {"nan", 0},
        {"+", 0}, {"-", 0}, {"99999999999999999999", kMax}, {"-99999999999999999999", kMin}, {"", 0},
        {"1e30", kMax}, {"-1e400", kMin}, {"1e-400", 0}, {"+7", 7}, {"+-3", 0}, {"12 3", 0}, {"0x10", 0},
        {"\xC2\xA0" "8\t", 8}, {"nan(1)", 0}, {"9223372036854775807", kMax}, {"-9223372036854775808", kMin},
    };
    for (const auto& c : cases) EXPECT_EQ(vb_clng(c.text), c.value) << '"' << c.text << '"';
}

// Unlike vb_clng, reading stops at the first character that does not fit, so "1 2" gives 1 and
// "-12abc" gives -12. A number too big for 64 bits gives 0, not the limit.
TEST(RowReaders, VbValTakesTheLeadingWholeNumber) {
    const struct {
        const char* text;
        std::int64_t value;
    } cases[] = {
        {"  -12abc", -12}, {"12.7", 12}, {"1 2", 1}, {"+-3", 0}, {"7 ", 7}, {"-", 0},
        {"99999999999999999999", 0}, {"", 0}, {"\xE2\x80\x83" "5", 5}, {"5\xC3\xA8", 5},
    };
    for (const auto& c : cases) EXPECT_EQ(vb_val(c.text), c.value) << '"' << c.text << '"';
}

// Column names are matched with their case, and a missing column reads as 0 or as an empty text.
TEST(RowReaders, RowIntAndRowTextReadOnlyTheExactColumn) {
    const RowMap row{{"id", " 12 "}, {"title", "Volare"}};
    EXPECT_EQ(row_int(row, "id"), 12);
    EXPECT_EQ(row_int(row, "ID"), 0);
    EXPECT_EQ(row_int(row, "markin"), 0);
    EXPECT_EQ(row_int(RowMap{}, "id"), 0);
    EXPECT_EQ(row_text(row, "title"), "Volare");
    EXPECT_EQ(row_text(row, "note"), "");
}

// Fields are two bytes each at offsets 0, 3 and 6, whatever stands between them.
TEST(RowReaders, TimesReadAndWrittenByPosition) {
    EXPECT_EQ(hms_text_to_seconds("01:02:03"), 3723);
    EXPECT_EQ(hms_text_to_seconds("01:02"), 3720);
    EXPECT_EQ(hms_text_to_seconds("01:02:03,500"), 3723);
    // The fields are "1:", "2:" and a lone "3": the first two still read 1 and 2, the last lacks
    // its second byte and counts 0, so 3600 + 120 = 3720.
    EXPECT_EQ(hms_text_to_seconds("1:02:03"), 3720);
    EXPECT_EQ(hms_text_to_seconds("5"), 0);
    // A field that would cut "è" reads 0, the others still count.
    EXPECT_EQ(hms_text_to_seconds("01:2\xC3\xA8" "03"), 3603);
    // 90,061,000 ms is 25 h 1 min 1 s, and whole days drop out; a negative time counts back from
    // midnight.
    EXPECT_EQ(time_of_day_hhmmss(90'061'000), "01:01:01");
    EXPECT_EQ(time_of_day_hhmm(-60'000), "23:59");
    EXPECT_EQ(time_of_day_hhmm(86'400'000), "00:00");
    // The remainder of a negative number is negative, so adding one day gives the same time of day
    // in range without overflow.
    EXPECT_EQ(time_of_day_hhmmss(kMin), time_of_day_hhmmss(kMin % 86'400'000 + 86'400'000));
}

// "note" matches as a bare prefix, while "Parametric" needs its hyphen.
TEST(TableKinds, ClassKindAndOwnName) {
    EXPECT_EQ(element_table_class("note"), TableClass::Note);
    EXPECT_EQ(element_table_class("NOTEBOOK"), TableClass::Note);
    EXPECT_EQ(element_table_class("Parametric-1"), TableClass::Parametric);
    EXPECT_EQ(element_table_class("PARAMETRIC"), TableClass::Element);
    EXPECT_EQ(element_table_class("NOT"), TableClass::Element);
    EXPECT_EQ(table_kind(""), TableKind::Note);
    EXPECT_EQ(table_kind("ch1_Automation"), TableKind::Automation);
    EXPECT_EQ(table_kind("automation"), TableKind::Automation);
    EXPECT_EQ(table_kind("ch1_automation_x"), TableKind::Media);
    // The own name starts after the first "_", here "b_automation", which is not automation.
    EXPECT_EQ(table_kind("a_b_automation"), TableKind::Media);
    EXPECT_EQ(table_kind("PARAMETRIC-x"), TableKind::Media);
    EXPECT_TRUE(is_blocks_table("CH2_Blocks"));
}

// The same table can allow different modes in each document: dcp has the general ones by itself,
// but none in a daily row or a clock element.
TEST(TableKinds, ExecutionModesDependOnTheDocument) {
    const ExecutionModes songs{0, 8, 9}, clips{0, 1, 2, 3, 4, 5, 6, 7}, general{0, 1, 2, 3, 4, 5, 6}, none{};
    EXPECT_EQ(allowed_execution_modes("ch1_SONGS"), songs);
    EXPECT_EQ(allowed_execution_modes("ch1_clips"), clips);
    EXPECT_EQ(allowed_execution_modes("ch1_commercials"), general);
    EXPECT_EQ(allowed_execution_modes("ch1_dcp"), general);
    EXPECT_EQ(allowed_execution_modes("NOTE"), none);
    EXPECT_EQ(allowed_execution_modes("ch1_automation"), none);
    for (const char* table : {"ch1_shows", "ch1_blocks", "ch1_dcp", "EMPTYROW", "NOTE"})
        EXPECT_EQ(daily_row_execution_modes(table), none) << table;
    EXPECT_EQ(daily_row_execution_modes("ch1_songs"), songs);
    // With 0 as the second argument even songs get no modes.
    EXPECT_EQ(clock_element_execution_modes("ch1_songs", 0, ""), none);
    EXPECT_EQ(clock_element_execution_modes("ch1_songs", 4, ""), songs);
    EXPECT_EQ(clock_element_execution_modes("ch1_dcp", 4, ""), none);
    EXPECT_EQ(clock_element_execution_modes("ch1_shows", 4, ""), general);
    // A filter takes its modes from the table in the third argument. Clips reached this way get
    // the general set, without the 7 they have on their own.
    EXPECT_EQ(clock_element_execution_modes("ch1_filters", 4, "ch1_songs"), songs);
    EXPECT_EQ(clock_element_execution_modes("ch1_filters", 4, "ch1_clips"), general);
}

// Values go through the same limits as vb_clng, so "1e30" becomes the maximum, and "MarkOut" does
// not fill markout because the case differs.
TEST(TableKinds, MarkFieldsReadEachColumnUnscaled) {
    const RowMap row{{"markin", "100"}, {"refrainmixout", "1e30"}, {"executionmode", "9"}, {"MarkOut", "5"}};
    const MarkFields marks = mark_fields(row);
    EXPECT_EQ(marks.markin, 100);
    EXPECT_EQ(marks.refrainmixout, kMax);
    EXPECT_EQ(marks.executionmode, 9);
    EXPECT_EQ(marks.markout, 0);
}

}  // namespace row_readers_test
}  // namespace nuv::catalog
