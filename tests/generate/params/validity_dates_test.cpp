// The reader of element validity dates.

#include "generate/params/validity_dates.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace nuv::generate::params {
namespace {

using domain::Date;

// The compact form must be exactly eight digits, so a ninth makes it unreadable. The dashed form
// is read from the first ten bytes and may be followed by a time or other text. In both the day
// must exist in the calendar: 29 February is read for 2024 and refused for 2023, and year 0 is
// refused.
TEST(ValidityDates, BothStoredForms) {
    struct Case {
        std::string text;
        std::optional<Date> date;
    };
    const Case cases[] = {
        {"20240110", Date{2024, 1, 10}},
        {"2024-01-10", Date{2024, 1, 10}},
        {"2024-01-10 00:00:00", Date{2024, 1, 10}},
        {"2024-01-10T08:30", Date{2024, 1, 10}},
        {"20240229", Date{2024, 2, 29}},
        {"00011231", Date{1, 12, 31}},
        {"99991231", Date{9999, 12, 31}},
        // Unreadable texts set no limit.
        {"", std::nullopt},
        {"2024011", std::nullopt},
        {"202401100", std::nullopt},
        {"20230229", std::nullopt},
        {"20241301", std::nullopt},
        {"20240100", std::nullopt},
        {"00000101", std::nullopt},
        {"0000-01-01", std::nullopt},
        {"2024-1-10", std::nullopt},
        {"2024/01/10", std::nullopt},
        {"2024-01-1x", std::nullopt},
        {"2024-02-30", std::nullopt},
        {"+2024-01-10", std::nullopt},
        {" 20240110", std::nullopt},
        {"2024011a", std::nullopt},
        {"10/01/2024", std::nullopt},
        {"2024-01-10\x80", std::nullopt},  // the date's end would cut a character
        {"2024-01-10è", Date{2024, 1, 10}},
    };
    // An unreadable text gives an empty date, so good and bad texts go through the same
    // comparison.
    for (const Case& c : cases) EXPECT_EQ(validity_date(c.text), c.date) << c.text;
}

// The reader by column name accepts either form in the same row.
TEST(ValidityDates, FromARow) {
    const catalog::RowMap row = {{"validityfrom", "20240110"}, {"validityto", "2024-03-31"}, {"note", ""}};
    EXPECT_EQ(validity_date(row, "validityfrom"), (Date{2024, 1, 10}));
    EXPECT_EQ(validity_date(row, "validityto"), (Date{2024, 3, 31}));
    EXPECT_EQ(validity_date(row, "note"), std::nullopt);
    // The row has no such column, which reads like the empty "note": no date.
    EXPECT_EQ(validity_date(row, "validmonths"), std::nullopt);
}

}  // namespace
}  // namespace nuv::generate::params
