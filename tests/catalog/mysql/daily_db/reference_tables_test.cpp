// The schedule's reference reads against the harness's MariaDB: the alternatives of the
// common channel and of given channels, and the template the calendar plans for a day, with
// channels holding quotes and backslashes bound as they are.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/server_catalog.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace reference_tables_test {

using namespace nuv::catalog;
using nuv::domain::Date;

// The string is raw, so its backslashes reach SQL as typed: 'O''K\\X' is stored as O'K\X, which is
// also what the C++ literal "O'K\\X" holds. The OK\X rows beside it would turn up instead if the
// quote were lost on the way. Alternatives are inserted out of ID order, and event 21 comes before
// event 20, so the order of insertion can't pass for a sort.
constexpr const char* kRows = R"(
INSERT INTO zn_alternative (ID, Channel, Table_Element, Id_Element, Description, TableQuery, TitleQuery, CategoryQuery)
VALUES (3, 'B', 'zn_clips', 6, 'Of B', NULL, NULL, NULL),
       (1, '', 'zn_songs', 5, 'Common', 'songs', 'T*', 'ROCK'),
       (2, 'A', 'zn_songs', 5, 'Of A', 'songs', NULL, 'POP'),
       (4, 'O''K\\X', 'zn_songs', 7, 'Quoted', NULL, NULL, NULL),
       (5, 'OK\\X', 'zn_songs', 8, 'Not quoted', NULL, NULL, NULL);
INSERT INTO zn_template (ID, Channel, Name) VALUES (10, 'A', 'Morning'), (11, 'A', 'Evening');
INSERT INTO zn_calendar_events (ID, Channel, EventType, ID_Element, StartAt, EndAt)
VALUES (1, 'LATE', 0, 10, '2024-03-05 10:00:00', '2024-03-06 00:00:00'),
       (2, 'MID', 0, 10, '2024-03-05 00:00:00', '2024-03-05 00:00:00'),
       (3, 'ENDED', 0, 10, '2024-03-01 00:00:00', '2024-03-04 23:59:59'),
       (21, 'TWO', 0, 10, '2024-03-01 00:00:00', '2024-03-31 00:00:00'),
       (20, 'TWO', 0, 11, '2024-03-04 00:00:00', '2024-03-05 00:00:00'),
       (5, 'GONE', 0, 99, '2024-03-01 00:00:00', '2024-03-31 00:00:00'),
       (6, 'TYPE1', 1, 10, '2024-03-01 00:00:00', '2024-03-31 00:00:00'),
       (7, 'NULLS', 0, 10, NULL, '2024-03-31 00:00:00'),
       (8, 'NULLS', 0, 11, '2024-03-01 00:00:00', NULL),
       (9, 'NULLS', 0, 11, '2024-03-01 00:00:00', '2024-03-31 00:00:00'),
       (10, 'ENDS', 0, 11, '2024-03-01 00:00:00', '2024-03-05 13:00:00'),
       (11, 'O''K\\X', 0, 10, '2024-03-01 00:00:00', '2024-03-31 00:00:00'),
       (12, 'OK\\X', 0, 11, '2024-03-01 00:00:00', '2024-03-31 00:00:00');
)";

class ReferenceTablesTest : public nuv::testing::CatalogSuite<ReferenceTablesTest> {
protected:
    // Runs once for the whole suite. The tests below only read, so they can share these rows in
    // either order.
    static void SetUpTestSuite() { open_suite("cat_day_references", kRows); }
    // A fatal check in SetUp keeps the test body from running, so the tests may use catalog_
    // without checking it again.
    void SetUp() override { ASSERT_TRUE(catalog_); }
};

// The common row, ID 1, comes back in every case, even for an empty list of channels. The last
// case holds quotes that would match all five rows if pasted into the statement; bound as a value
// it names no channel, which leaves ID 1 alone.
TEST_F(ReferenceTablesTest, AlternativesOfTheCommonChannelAndTheChannels) {
    const struct {
        std::vector<std::string> channels;
        std::vector<std::int64_t> expected;  // IDs, in any order
    } cases[] = {
        {{}, {1}},
        {{"A"}, {1, 2}},
        {{"A", "B"}, {1, 2, 3}},
        {{"O'K\\X"}, {1, 4}},
        {{"X' OR '1'='1"}, {1}},
    };
    for (const auto& c : cases) {
        const auto alternatives = catalog_->daily_playlists().alternatives(c.channels);
        ASSERT_TRUE(alternatives) << alternatives.error();
        std::vector<std::int64_t> ids;
        for (const AlternativeRecord& alternative : *alternatives) ids.push_back(alternative.id);
        // The order of the result is not part of what is checked, so the IDs are sorted before the
        // comparison.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.expected) << c.channels.size();
    }
    const auto common = catalog_->daily_playlists().alternatives({});
    ASSERT_TRUE(common);
    ASSERT_EQ(common->size(), 1u);
    EXPECT_EQ(common->front(), (AlternativeRecord{1, "", "zn_songs", 5, "Common", "songs", "T*", "ROCK"}));
}

// An event counts when StartAt <= the day's 00:00 <= EndAt, both ends included. LATE runs from the
// 5th at 10:00 to the 6th at 00:00, so it misses the 5th and covers the 6th. For TWO both events
// cover the 5th, and event 20, with template 11, wins over event 21.
TEST_F(ReferenceTablesTest, CalendarEventsCoverTheDayFromItsMidnight) {
    const Date day{2024, 3, 5};
    const struct {
        const char* what;
        const char* channel;
        Date date;
        // No value means that no event covers the day; an empty string means that one does but its
        // template, such as 99 for GONE, has no row.
        std::optional<std::string> expected;
    } cases[] = {
        {"begins at 10:00 that day", "LATE", day, std::nullopt},
        {"covers the next day's midnight", "LATE", {2024, 3, 6}, "Morning"},
        {"from and to the day's midnight", "MID", day, "Morning"},
        {"ended the day before", "ENDED", day, std::nullopt},
        {"the smaller ID of two", "TWO", day, "Evening"},
        {"its template is gone", "GONE", day, ""},
        {"not a template event", "TYPE1", day, std::nullopt},
        {"rows without a start or an end are skipped", "NULLS", day, "Evening"},
        {"an end during the day counts", "ENDS", day, "Evening"},
        {"a channel with a quote and a backslash", "O'K\\X", day, "Morning"},
        {"no event", "NONE", day, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(catalog_->daily_playlists().calendar_events(c.channel, c.date), c.expected) << c.what;
}

}  // namespace reference_tables_test
