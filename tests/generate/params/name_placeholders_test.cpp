// Date and time placeholders in the replacement names of clocks.

#include "generate/params/name_placeholders.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nuv::generate::params {
namespace {

using domain::DateTime;

DateTime at(int year, int month, int day, int hour, int minute, int second = 0) {
    return DateTime{year,
                    static_cast<std::uint8_t>(month),
                    static_cast<std::uint8_t>(day),
                    static_cast<std::uint8_t>(hour),
                    static_cast<std::uint8_t>(minute),
                    static_cast<std::uint8_t>(second),
                    250'000'000};
}

TEST(NamePlaceholders, Expansions) {
    const DateTime sunday = at(2025, 1, 5, 14, 5, 9);  // Sunday 5 January 2025, 14:05:09
    struct Case {
        std::string text;
        DateTime when;
        std::string expanded;
    };
    const Case cases[] = {
        {"News <HH>", sunday, "News 14"},
        {"News <H>", at(2025, 1, 5, 9, 0), "News 9"},
        {"<ddd> <dd>/<MM>/<yy>", sunday, "dom 05/01/25"},
        {"<dddd>", at(2025, 1, 6, 0, 0), "lunedì"},
        {"<MMMM>", at(2025, 8, 1, 0, 0), "agosto"},
        {"<MMM> <M> <MM> <MMMM>", at(2025, 9, 1, 0, 0), "set 9 09 settembre"},
        {"<yyyy> <yy> <d> <mm> <m> <ss> <s>", sunday, "2025 25 5 05 5 09 9"},
        {"<yyyy>/<yy>", at(907, 3, 1, 0, 0), "0907/07"},
        {"<dw> <DW>", sunday, "0 0"},
        {"<dw><DW>", at(2025, 1, 11, 0, 0), "66"},
        // An offset moves the date and time for every value of the text.
        {"<HH+1> <ddd> <dd>", at(2025, 1, 5, 23, 30), "00 lun 06"},
        {"<ddd> <HH+1>", at(2025, 1, 5, 23, 30), "lun 00"},
        {"<MM+1> <dd>", at(2025, 1, 31, 8, 0), "02 28"},
        {"<MM+1> <dd>", at(2024, 1, 31, 8, 0), "02 29"},
        {"<yy-1>", sunday, "24"},
        {"<yyyy+1> <dd>", at(2024, 2, 29, 0, 0), "2025 28"},
        {"<mm-10> <HH>", sunday, "55 13"},
        {"<ss+51> <m>", sunday, "00 6"},
        {"<d-5> <MMMM> <yyyy>", sunday, "31 dicembre 2024"},
        {"<dw+1>", sunday, "0"},
        // Offsets forward are read before offsets back: +1 day first, then -1 month.
        {"<MM-1> <dd+1>", at(2025, 3, 30, 0, 0), "02 28"},
        // The number: white space around the sign, no digits.
        {"<dd+ 2>", sunday, "07"},
        {"<dd- 2>", sunday, "03"},
        {"<dd+x>", sunday, "05"},
        {"<dd+>", sunday, "05"},
        {"<dd+3x>", sunday, "08"},
        {"<dd+-2>", sunday, "05"},
        // An offset without its ">" stops the reading; one that runs on takes the next ">".
        {"<dd> <HH+1", sunday, "<dd> <HH+1"},
        {"<HH+1 <dd>", sunday, "15"},
        {"<HH+1 <dd>", at(2025, 1, 5, 23, 30), "00"},
        // Only the first occurrence of a form is read; all occurrences of it are replaced.
        {"<dd+1> <dd+2>", sunday, "06 <dd+2>"},
        {"<dd+1> <dd+1>", sunday, "06 06"},
        {"<dd> <dd>", sunday, "05 05"},
        {"Morning show", sunday, "Morning show"},
        {"<hh> <HH>", sunday, "<hh> 14"},
        {"<HH", sunday, "<HH"},
        {"", sunday, ""},
        {"è<HH>è", sunday, "è14è"},
    };
    for (const Case& c : cases) EXPECT_EQ(expand_name_placeholders(c.text, c.when), c.expanded) << c.text;
}

// Offsets far beyond the calendar leave the date and time as they are, whatever the number.
TEST(NamePlaceholders, ExtremeOffsets) {
    const DateTime sunday = at(2025, 1, 5, 14, 5, 9);
    struct Case {
        std::string text;
        DateTime when;
        std::string expanded;
    };
    const Case cases[] = {
        {"<yyyy+7974>", sunday, "9999"},
        {"<yyyy+7975>", sunday, "2025"},
        {"<yyyy-2024>", sunday, "0001"},
        {"<yyyy-2025>", sunday, "2025"},
        {"<yyyy+9223372036854775807> <dd>", sunday, "2025 05"},
        {"<yyyy-9223372036854775807> <dd>", sunday, "2025 05"},
        {"<MM+9223372036854775807> <dd>", sunday, "01 05"},
        {"<MM-9223372036854775807> <dd>", sunday, "01 05"},
        {"<dd+9223372036854775807> <HH>", sunday, "05 14"},
        {"<dd-9223372036854775807> <HH>", sunday, "05 14"},
        {"<HH+9223372036854775807>", sunday, "14"},
        {"<mm-9223372036854775807>", sunday, "05"},
        {"<ss+9223372036854775807>", sunday, "09"},
        {"<ss-9223372036854775807>", sunday, "09"},
        // Digits beyond the 64-bit range count 0.
        {"<dd+9223372036854775808>", sunday, "05"},
        {"<dd-99999999999999999999999>", sunday, "05"},
        {"<HH+1> <yyyy>", at(9999, 12, 31, 23, 30), "23 9999"},
        {"<ss-1> <yyyy>", at(1, 1, 1, 0, 0), "00 0001"},
        {"<ss+1> <yyyy>", at(9999, 12, 31, 23, 59, 58), "59 9999"},
        {"<dd+3652058> <yyyy>", at(1, 1, 1, 0, 0), "31 9999"},
    };
    for (const Case& c : cases) EXPECT_EQ(expand_name_placeholders(c.text, c.when), c.expanded) << c.text;
}

}  // namespace
}  // namespace nuv::generate::params
