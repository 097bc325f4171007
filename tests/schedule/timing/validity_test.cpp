// Whether a row may play in a month and at an hour of a weekday.
#include "schedule/timing/validity.hpp"

#include <gtest/gtest.h>

namespace nuv::schedule {
namespace {

// Masks are decimal text. Bit n of validmonths stands for month n, so 8190 sets bits 1 to 12 and 2
// is January alone. Bit h of an hours column stands for hour h, so 8192 is hour 13.
TEST(Validity, MonthAndHourBits) {
    const domain::Date january_monday{2024, 1, 1};
    // Monday reads validhoursweekly1 and Sunday validhoursweekly7, so a zero mask in Monday's
    // column leaves this date unrestricted.
    const domain::Date august_sunday{2024, 8, 4};
    const struct {
        const char* what;
        // A missing or blank column restricts nothing, but text that is no number, such as
        // "tutti", excludes.
        catalog::RowMap row;
        domain::Date date;
        // Out-of-range hours are clamped, not wrapped: 30 tests bit 23 (8388608), where wrapping
        // would test bit 6.
        std::int64_t hour;
        // Month first, then hour; each is judged separately.
        Validity validity;
    } cases[] = {
        {"every month", {{"validmonths", "8190"}}, august_sunday, 0, {true, true}},
        {"January only in January", {{"validmonths", "2"}}, january_monday, 0, {true, true}},
        {"January only in August", {{"validmonths", "2"}}, august_sunday, 0, {false, true}},
        {"bit 0 is never read", {{"validmonths", "1"}}, january_monday, 0, {false, true}},
        {"no columns", {}, august_sunday, 13, {true, true}},
        {"Monday's hour 13", {{"validhoursweekly1", "8192"}}, january_monday, 13, {true, true}},
        {"Monday's hour 12", {{"validhoursweekly1", "8192"}}, january_monday, 12, {true, false}},
        {"Monday's column on a Sunday", {{"validhoursweekly1", "0"}}, august_sunday, 12, {true, true}},
        {"Sunday's column", {{"validhoursweekly7", "1"}}, august_sunday, 0, {true, true}},
        {"hour 30 is hour 23", {{"validhoursweekly7", "8388608"}}, august_sunday, 30, {true, true}},
        {"hour -4 is hour 0", {{"validhoursweekly7", "1"}}, august_sunday, -4, {true, true}},
        {"unreadable mask", {{"validmonths", "tutti"}}, august_sunday, 0, {false, true}},
        // NULL in the catalog, as old and imported elements have it: no restriction.
        {"blank month and hours", {{"validmonths", ""}, {"validhoursweekly7", ""}}, august_sunday, 5, {true, true}},
        {"white space is blank", {{"validmonths", " \t"}, {"validhoursweekly1", " "}}, january_monday, 5,
         {true, true}},
        {"blank months, hours that exclude", {{"validmonths", ""}, {"validhoursweekly1", "1"}}, january_monday, 5,
         {true, false}},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch.
    for (const auto& c : cases) EXPECT_EQ(is_valid_in_month_and_hour(c.row, c.date, c.hour), c.validity) << c.what;
}

}  // namespace
}  // namespace nuv::schedule
