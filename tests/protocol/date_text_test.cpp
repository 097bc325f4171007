/*
 * Pins down how ISO date and date-time text is parsed and written back, down to the exact error
 * messages. Dates go through a table that parses a text and then either formats the result or
 * takes the error, so one string comparison covers both outcomes. Date-times are parsed against
 * literal values, and their writer has a table of its own.
 */
#include "protocol/json/date_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace date_text_test {

using nuv::domain::Date;
using nuv::domain::DateTime;

TEST(DateText, ReadsDatesWithTheParsersMessages) {
    struct Case {
        std::string text;
        std::string expected;  // the date written back, or the message
    };
    // The year takes at most four digits and the day at most two: in 20240-03-31 the fifth digit
    // stands where a dash is due, while in 2024-03-311 the last digit is trailing input. A
    // complete date that cannot exist is out of range, and one cut short ends prematurely.
    const std::vector<Case> cases = {
        {"2024-03-31", "2024-03-31"},
        {"2024-02-29", "2024-02-29"},
        {"2024-2-5", "2024-02-05"},
        {"0001-01-01", "0001-01-01"},
        {"2023-02-29", "input is out of range"},
        {"2024-02-30", "input is out of range"},
        {"2024-13-01", "input is out of range"},
        {"2024-00-01", "input is out of range"},
        {"2024-04-31", "input is out of range"},
        {"2024-01-32", "input is out of range"},
        {"", "premature end of input"},
        {"2024", "premature end of input"},
        {"2024-03-", "premature end of input"},
        {"2024/03/31", "input contains invalid characters"},
        {"24x-03-31", "input contains invalid characters"},
        {"2024-03-3x", "trailing input"},
        {" 2024-03-31", "input contains invalid characters"},
        {"20240-03-31", "input contains invalid characters"},
        {"2024-03-31T00:00:00", "trailing input"},
        {"2024-03-31 ", "trailing input"},
        {"2024-03-311", "trailing input"},
    };
    for (const auto& c : cases) {
        const auto date = nuv::protocol::parse_iso_date(c.text);
        EXPECT_EQ(date ? nuv::protocol::format_iso_date(*date) : date.error(), c.expected) << c.text;
    }
}

TEST(DateText, ReadsAndWritesDateTimes) {
    EXPECT_EQ(nuv::protocol::parse_iso_date_time("2024-05-01T08:30:00"), (DateTime{2024, 5, 1, 8, 30, 0, 0}));
    EXPECT_EQ(nuv::protocol::parse_iso_date_time("2024-05-01T08:30:00.000000001"), (DateTime{2024, 5, 1, 8, 30, 0, 1}));
    // Nine fraction digits are kept as nanoseconds; a tenth is accepted but does not reach the
    // value.
    EXPECT_EQ(nuv::protocol::parse_iso_date_time("2024-05-01T08:30:00.1234567891"),
              (DateTime{2024, 5, 1, 8, 30, 0, 123'456'789}));
    EXPECT_FALSE(nuv::protocol::parse_iso_date_time("2024-05-01T08:60:00"));
    EXPECT_FALSE(nuv::protocol::parse_iso_date_time("2024-05-01t08:30:00"));
    EXPECT_FALSE(nuv::protocol::parse_iso_date_time("2024-05-01T08:30"));

    struct Case {
        DateTime value;
        std::string text;
    };
    // The fraction is written in groups of three digits, as few as hold the value: 250'000 ns
    // needs six digits, 7 ns needs nine, and zero gets no fraction.
    const std::vector<Case> cases = {
        {{2024, 5, 1, 8, 30, 0, 0}, "2024-05-01T08:30:00"},
        {{2024, 5, 1, 8, 30, 0, 250'000'000}, "2024-05-01T08:30:00.250"},
        {{2024, 5, 1, 8, 30, 0, 250'000}, "2024-05-01T08:30:00.000250"},
        {{2024, 5, 1, 8, 30, 0, 7}, "2024-05-01T08:30:00.000000007"},
        {{999, 1, 2, 3, 4, 5, 0}, "0999-01-02T03:04:05"},
    };
    for (const auto& c : cases) EXPECT_EQ(nuv::protocol::format_iso_date_time(c.value), c.text);
    EXPECT_EQ(nuv::protocol::format_iso_date(Date{2024, 1, 2}), "2024-01-02");
}

}  // namespace date_text_test
