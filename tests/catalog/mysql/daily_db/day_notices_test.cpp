// The change notices of a channel's day against the harness's MariaDB: found by command and
// day with acronyms and commands holding quotes and backslashes, and removed one by one.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/mysql/daily_db/day_notices.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace day_notices_test {

using namespace nuv::catalog;
using nuv::domain::Date;

// The raw string leaves the escaping to SQL: O''K\\X is stored as O'K\X, the same text as the C++
// literal "O'K\\X" in the cases below. Rows 1 and 2 differ in ID alone. Row 6 holds the acronym of
// row 4 without its quote, on another day, so a lookup that confused the two would give a wrong
// answer.
constexpr const char* kRows = R"(
INSERT INTO table_commands (ID, Command, Argument)
VALUES (1, 'REFRESH_IMPORT_ADV', 'zn_playlist:RADIO1:20240305'),
       (2, 'REFRESH_IMPORT_ADV', 'zn_playlist:RADIO1:20240305'),
       (3, 'REFRESH_IMPORT_ADV', 'zn_playlist:RADIO1:20240306'),
       (4, 'REFRESH_IMPORT_ADV', 'zn_playlist:O''K\\X:20240305'),
       (5, 'IT''S\\CMD', 'zn_playlist:A:20240305'),
       (6, 'REFRESH_IMPORT_ADV', 'zn_playlist:OK\\X:20240306');
)";

class DayNoticesTest : public nuv::testing::CatalogSuite<DayNoticesTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_day_notices", kRows); }
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can dereference
    // catalog_ unchecked.
    void SetUp() override { ASSERT_TRUE(catalog_); }
};

// Month and day are padded to two digits, 3 and 5 giving 0305, and the acronym keeps its letter
// case.
TEST(DayNoticeArgument, TableAcronymAndDay) {
    EXPECT_EQ(mysql::daily_db::day_notice_argument("zn", "Radio1", {2024, 3, 5}), "zn_playlist:Radio1:20240305");
}

TEST_F(DayNoticesTest, NoticesOfADayAreBoundAndFoundOneByOne) {
    // RADIO1 on 5 March is left out: two rows match it, so no single ID can be expected here.
    const struct {
        const char* command;
        const char* channel;
        Date day;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"REFRESH_IMPORT_ADV", "RADIO1", {2024, 3, 6}, 3},
        {"REFRESH_IMPORT_ADV", "RADIO1", {2024, 3, 7}, std::nullopt},
        {"REFRESH_IMPORT_ADV", "O'K\\X", {2024, 3, 5}, 4},
        {"REFRESH_IMPORT_ADV", "OK\\X", {2024, 3, 5}, std::nullopt},
        {"REFRESH_IMPORT_ADV", "OK\\X", {2024, 3, 6}, 6},
        {"IT'S\\CMD", "A", {2024, 3, 5}, 5},
        {"OTHER", "A", {2024, 3, 5}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(catalog_->daily_playlists().find_command(c.command, c.channel, c.day), c.expected) << c.command << " " << c.channel;

    // Two notices of one day: each import removes the one it found, the next load finds the other.
    const Date day{2024, 3, 5};
    const auto first = catalog_->daily_playlists().find_command("REFRESH_IMPORT_ADV", "RADIO1", day);
    ASSERT_TRUE(first);
    NUV_EXPECT_OK(catalog_->daily_playlists().delete_command(*first));
    const auto second = catalog_->daily_playlists().find_command("REFRESH_IMPORT_ADV", "RADIO1", day);
    ASSERT_TRUE(second);
    // Which of rows 1 and 2 comes first is left open; the second lookup must just not return the
    // ID already removed.
    EXPECT_NE(*second, *first);
    NUV_EXPECT_OK(catalog_->daily_playlists().delete_command(*second));
    EXPECT_FALSE(catalog_->daily_playlists().find_command("REFRESH_IMPORT_ADV", "RADIO1", day));
    // Deleting an ID that has no row counts as success.
    NUV_EXPECT_OK(catalog_->daily_playlists().delete_command(*second));  // gone already
}

}  // namespace day_notices_test
