// The status rows of a channel's days read from the harness's MariaDB: the days of a range,
// both ends included, by day; NULLs as 0 or no export; rows without a day left out.

#include "catalog/mysql/daily_db/day_status.hpp"

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace day_status_test {

using namespace nuv::catalog;
using nuv::domain::Date;
using nuv::domain::DateTime;

// R1 has days 4, 5 (twice, written by another program) and 7 March and a row without a
// day; TV1 has day 5.
constexpr const char* kRows = R"(
INSERT INTO zn_playlist_status (ID, Channel, DT_Element, MissingTime, Exported, RuntimeStart, RuntimeEnd,
    RuntimeStartDay, LastUpdate) VALUES
  (1, 'R1', '2024-03-07', 0, NULL, 0, 0, 0, NULL),
  (2, 'R1', '2024-03-05', 10, NULL, 20, 30, 2, '2024-03-05 10:00:00'),
  (3, 'R1', '2024-03-04', NULL, '2024-03-04 11:12:13', NULL, NULL, NULL, NULL),
  (4, 'R1', '2024-03-05', 1, '2024-03-05 12:00:00', 2, 3, 4, NULL),
  (5, 'R1', NULL, 1, NULL, 2, 3, 4, NULL),
  (6, 'TV1', '2024-03-05', 1, NULL, 2, 3, 4, NULL);
)";

// The rows are loaded once for the suite, so the tests share one schema and one catalog. A test
// that alters a table must put it back before it can stop, or the tests after it read a changed
// schema.
class DayStatusTest : public nuv::testing::CatalogSuite<DayStatusTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_day_status", kRows); }
    // A fatal failure here keeps the test body from running, so the bodies use catalog_ without
    // checking it again.
    void SetUp() override { ASSERT_TRUE(catalog_); }
};

TEST_F(DayStatusTest, TheStatusRowsOfARangeOfDays) {
    // Row 3: its NULL MissingTime and runtimes are expected as 0, while Exported keeps its time
    // down to the second.
    const PlaylistStatusRecord fourth{{2024, 3, 4}, 0, 0, 0, 0, DateTime{2024, 3, 4, 11, 12, 13, 0}};
    // Row 2: Exported is NULL, hence nullopt; the LastUpdate it does have, 10:00:00, must not show
    // up in its place.
    const PlaylistStatusRecord fifth{{2024, 3, 5}, 10, 20, 30, 2, std::nullopt};
    // Row 4 has the channel and day of row 2. Neither replaces the other: both are expected, row 2
    // first.
    const PlaylistStatusRecord fifth_again{{2024, 3, 5}, 1, 2, 3, 4, DateTime{2024, 3, 5, 12, 0, 0, 0}};
    const PlaylistStatusRecord seventh{{2024, 3, 7}, 0, 0, 0, 0, std::nullopt};
    // Row 1 holds the latest day but the lowest ID, so the first case fails if rows come by ID
    // instead of by day. Row 5, without a day, is in no expected list. A range whose first day is
    // after its last is an empty answer, not an error.
    const struct {
        const char* what;
        const char* channel;
        Date first;
        Date last;
        std::vector<PlaylistStatusRecord> expected;
    } cases[] = {
        {"both ends included, by day", "R1", {2024, 3, 4}, {2024, 3, 7}, {fourth, fifth, fifth_again, seventh}},
        {"one day", "R1", {2024, 3, 5}, {2024, 3, 5}, {fifth, fifth_again}},
        {"no stored days", "R1", {2024, 3, 8}, {2024, 4, 1}, {}},
        {"first after last", "R1", {2024, 3, 7}, {2024, 3, 4}, {}},
        {"another channel", "TV1", {2024, 3, 1}, {2024, 3, 31}, {{{2024, 3, 5}, 1, 2, 3, 4, std::nullopt}}},
    };
    for (const auto& c : cases) {
        NUV_ASSERT_OK(const auto statuses, catalog_->daily_playlists().playlist_statuses(c.channel, c.first, c.last));
        EXPECT_EQ(statuses, c.expected) << c.what;
    }
}

TEST_F(DayStatusTest, NoStatusTableGivesNone) {
    // The table is away only while the second catalog opens and is back before the read. The range
    // would match four rows of R1, so an empty answer shows that the catalog goes by the tables it
    // found when it opened.
    schema_->run("RENAME TABLE zn_playlist_status TO zn_playlist_status_gone");
    auto bare = nuv::testing::open_catalog(*schema_);
    schema_->run("RENAME TABLE zn_playlist_status_gone TO zn_playlist_status");
    // Checked only after the table has its name back, since a failed assertion leaves the test at
    // once.
    ASSERT_TRUE(bare);
    NUV_ASSERT_OK(const auto statuses, bare->daily_playlists().playlist_statuses("R1", {2024, 3, 1}, {2024, 3, 31}));
    EXPECT_TRUE(statuses.empty());
}

}  // namespace day_status_test
