#include "domain/date_time.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nuv::domain::DateTime;
using nuv::domain::format_date_time_pattern;

TEST(DateTimePattern, Strftime) {
    struct Case {
        DateTime value;
        const char* pattern;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{2024, 3, 5, 7, 8, 9, 999'999'999}, "%d/%m/%Y %H:%M:%S", "05/03/2024 07:08:09"},
        {{2024, 12, 31, 0, 0, 0, 0}, "%j %A %B", "366 Tuesday December"},
        {{2023, 1, 1, 23, 59, 0, 0}, "%a %y %I%p", "Sun 23 11PM"},
        {{2024, 3, 5, 0, 0, 0, 0}, "", ""},
        {{2024, 3, 5, 0, 0, 0, 0}, "plain text", "plain text"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_date_time_pattern(c.value, c.pattern), c.expected) << c.pattern;
}

TEST(DateTimePattern, LongExpansionsAreWrittenWhole) {
    std::string pattern;
    for (int i = 0; i < 200; ++i) pattern += "%A ";
    const std::string text = format_date_time_pattern({2024, 3, 4, 0, 0, 0, 0}, pattern);
    EXPECT_EQ(text.size(), 200u * 7);  // "Monday "
}

}  // namespace
