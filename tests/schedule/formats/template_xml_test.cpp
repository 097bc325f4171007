// The template file for the playout system: the header, the rows in day and begin-hour order
// under their numbers with their keys, the clocks the template uses each once, and the reader
// of a begin hour typed as digits.
#include "schedule/formats/template_xml.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuv::schedule::template_xml_test {
namespace {

using Pairs = std::vector<config::SettingsSection::Pair>;

// Begin hours are milliseconds since midnight, so 8 * kHour is the "28800000" expected in the
// file.
constexpr std::int64_t kHour = 3'600'000;

// Fills more fields than the file holds, so that a comparison of whole sections also notices a
// field written by mistake.
catalog::TemplateRow week_row(std::int64_t id, std::int64_t day, std::int64_t begin, std::int64_t clock,
                              std::string name) {
    catalog::TemplateRow row;
    // Kept apart from `id` by 100: writing the wrong one for the first row would give 141 in place
    // of 41.
    row.row_id = static_cast<std::uint64_t>(id) + 100;
    row.id = id;
    row.day_of_week = day;
    row.begin_hour = begin;
    row.id_clock = clock;
    row.clock_name = std::move(name);
    // Neither this note nor the duration below may turn up in a section; the expected pairs have
    // no key for them.
    row.clock_note = "non scritta";
    row.clock_duration = kHour;
    return row;
}

// Tuesday 10:00, Monday 12:00, Monday 08:00, in that order; clock 5 on both Tuesday and
// Monday 08:00 under two spellings of its name.
const std::vector<catalog::TemplateRow> kWeek{
    week_row(41, 2, 10 * kHour, 5, "Mattino (vecchio)"),
    week_row(42, 1, 12 * kHour, 6, "Mezzogiorno"),
    week_row(0, 1, 8 * kHour, 5, "Mattino"),
};

TEST(TemplateXml, WritesTheHeaderThenTheRowsByDayAndBeginHour) {
    // The name contains "&" and is expected back unchanged, since the document holds plain values
    // at this stage.
    const config::SettingsDoc document = exports::template_xml(9, "Settimana & estate", kWeek);
    EXPECT_EQ(document.root, "Settings");
    // The day decides before the hour: Tuesday 10:00 (36000000) comes after Monday 12:00
    // (43200000). Each row keeps its own spelling of the clock name, and id 0 is written like any
    // other id.
    const std::vector<std::pair<std::string, Pairs>> expected{
        {"Header", {{"id", "9"}, {"name", "Settimana & estate"}}},
        {"row1", {{"id", "0"}, {"clockid", "5"}, {"clockname", "Mattino"}, {"dayofweek", "1"},
                  {"beginhour", "28800000"}}},
        {"row2", {{"id", "42"}, {"clockid", "6"}, {"clockname", "Mezzogiorno"}, {"dayofweek", "1"},
                  {"beginhour", "43200000"}}},
        {"row3", {{"id", "41"}, {"clockid", "5"}, {"clockname", "Mattino (vecchio)"}, {"dayofweek", "2"},
                  {"beginhour", "36000000"}}},
    };
    // Flattening the sections lets a single comparison cover their names, their number, their
    // order and the pairs in each.
    std::vector<std::pair<std::string, Pairs>> written;
    for (const config::SettingsSection& section : document.sections())
        written.emplace_back(section.name(), section.pairs());
    EXPECT_EQ(written, expected);
}

TEST(TemplateXml, RowsOfEqualDayAndHourKeepTheirOrderAndAnEmptyTemplateHasOnlyItsHeader) {
    // Both rows have day 3 and hour 1, so only their input order is left to decide. With "B" given
    // before "A", breaking the tie by name would swap them.
    const std::vector<catalog::TemplateRow> rows{week_row(1, 3, kHour, 7, "B"), week_row(2, 3, kHour, 8, "A")};
    const config::SettingsDoc document = exports::template_xml(4, "Doppio", rows);
    // The header counts as a section too: one plus two rows.
    ASSERT_EQ(document.sections().size(), 3u);
    EXPECT_EQ(document.get("row1", "clockname", ""), "B");
    EXPECT_EQ(document.get("row2", "clockname", ""), "A");

    const config::SettingsDoc empty = exports::template_xml(4, "Vuoto", {});
    ASSERT_EQ(empty.sections().size(), 1u);
    EXPECT_EQ(empty.get("Header", "name", ""), "Vuoto");
}

// "First" refers to the sorted order and not to the input. Clock 5 is given first on Tuesday as
// "Mattino (vecchio)", but its earliest row is Monday 08:00, so the name listed is "Mattino".
TEST(TemplateClocks, ListsEachClockOnceAtItsFirstRowInDayAndHourOrder) {
    EXPECT_EQ(exports::template_clocks(kWeek),
              (std::vector<exports::TemplateClock>{{5, "Mattino"}, {6, "Mezzogiorno"}}));
    EXPECT_TRUE(exports::template_clocks({}).empty());
}

// Whatever is not a digit is dropped, and the rest is read from the right: two digits of seconds,
// two of minutes, then hours. So "930" is 9 minutes 30 seconds, and "ore 6.30.15 circa" becomes
// 63015, which is 6:30:15. Minutes or seconds of 60 are refused, as is a time past 48:00:00 by
// even one second. Seven digits are refused even when all are zero, and a text without digits
// gives no value, while "000000" gives 0.
TEST(ParseBeginDigits, ReadsOnlyTheDigitsAsHoursMinutesSecondsUpTo48Hours) {
    const struct {
        const char* text;
        std::optional<std::int64_t> ms;
    } cases[] = {
        {"07:30:00", 7 * kHour + 30 * 60'000},
        {"930", 9 * 60'000 + 30'000},
        {"48:00:00", 48 * kHour},
        {"12:30", 12 * 60'000 + 30'000},
        {"7", 7'000},
        {"000000", 0},
        {"ore 6.30.15 circa", 6 * kHour + 30 * 60'000 + 15'000},
        {"23:59:59", 23 * kHour + 59 * 60'000 + 59'000},
        {"48:00:01", std::nullopt},
        {"12:60:00", std::nullopt},
        {"12:00:60", std::nullopt},
        {"1234567", std::nullopt},
        {"0000000", std::nullopt},
        {"", std::nullopt},
        {"ore :", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(templates::parse_begin_digits(c.text), c.ms);
    }
}

}  // namespace
}  // namespace nuv::schedule::template_xml_test
