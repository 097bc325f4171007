// The names of a day's playlist file for each playout automation system.
#include "schedule/formats/automation_file_name.hpp"

#include <gtest/gtest.h>

namespace nuv::schedule {
namespace {

TEST(AutomationFileName, EachTypeWritesTheDateItsWay) {
    const domain::Date march{2024, 3, 5};
    const domain::Date new_years_eve{2025, 12, 31};
    const struct {
        AutomationType type;
        domain::Date date;
        const char* name;
    } cases[] = {
        {0, march, "05-03-24.txt"},         {1, march, "2024-03-05.txt"},       {2, march, "2024-03-05.txt"},
        {3, march, "050324.out"},           {4, march, "20240305.sch"},         {5, march, "20240305.sch"},
        {2, new_years_eve, "2025-12-31.txt"}, {3, new_years_eve, "311225.out"}, {0, {2000, 1, 9}, "09-01-00.txt"},
        {6, march, "05-03-24.txt"},         {-1, march, "05-03-24.txt"},  // unknown types name as type 0
    };
    for (const auto& c : cases) EXPECT_EQ(automation_file_name(c.type, c.date), c.name) << c.type;
}

}  // namespace
}  // namespace nuv::schedule
