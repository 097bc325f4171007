// The filter and commercial lookups against the harness's MariaDB: rows of the stored days by
// filter and errors over every begin hour, replacement filters among given ids, the codes of
// a category with the common channel only as a fallback, and commercials by code with the
// common channel's first and codes holding quotes.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace filter_lookups_test {

using namespace nuv::catalog;

// Filters 0, -1 and -5 need the explicit ids kept as written.
constexpr const char* kRows = R"(
SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_AUTO_VALUE_ON_ZERO');
INSERT INTO zn_playlist (ID, Channel, DT_Element, ClockBeginHour, ID_Filter, Errors)
VALUES (1, 'A', '2024-03-01', 0, 5, 0), (2, 'A', '2024-03-01', 3, 5, 0), (3, 'A', '2024-03-02', 23, 5, 1),
       (4, 'A', '2024-03-03', 2147483647, 5, 2), (5, 'A', '2024-03-03', 7, 7, 0), (6, 'A', '2024-03-03', 7, 0, 0),
       (7, 'A', '2024-03-03', 7, -2, 1), (8, 'A', '2024-02-29', 7, 7, 0), (9, 'A', '2024-03-04', 7, 7, 0),
       (10, 'B', '2024-03-02', 7, 7, 0), (11, 'O''K', '2024-03-02', 7, 9, 0);
INSERT INTO zn_filters (ID, Description)
VALUES (0, 'REPLACE zero'), (3, 'REPLACE the jingles'), (4, 'Rock, REPLACE later'), (-1, 'REPLACE minus one'),
       (-5, 'REPLACE minus five'), (5, 'Rock lento');
INSERT INTO zn_commercials (ID, Channel, Code, Category, MarkIn, MarkOut, IgnoreMark, Source, FileAudio)
VALUES (1, '', 'Z1', 'JINGLE', 0, 0, 0, '0', ''), (2, '', 'A2', 'JINGLE', 0, 0, 0, '0', ''),
       (3, '', 'M3', 'JINGLE', 0, 0, 0, '0', ''), (4, 'A', 'OWN', 'JINGLE', 0, 0, 0, '0', ''),
       (5, 'A', 'OTHER', 'CLOSER', 0, 0, 0, '0', ''), (6, 'O''K', 'QUOTED', 'JINGLE', 0, 0, 0, '0', ''),
       (10, 'A', 'X''1', 'SPOT', 100, 9000, 1, '4', 'a.wav'), (11, '', 'X''1', 'SPOT', 200, 8000, 0, '3', 'c.wav'),
       (12, '', 'Y', 'SPOT', 0, 0, 0, '0', 'y.wav'), (13, 'B', 'Y', 'SPOT', 0, 0, 0, '0', 'yb.wav'),
       (14, 'A', 'X', 'SPOT', 0, 0, 0, '0', 'x.wav');
)";

// The rows are loaded once and shared by the tests through one catalog. Only the last test touches
// the schema, and it undoes its change before it checks anything.
class FilterLookupsTest : public nuv::testing::CatalogSuite<FilterLookupsTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_filter_lookups", kRows); }
    void SetUp() override { ASSERT_TRUE(catalog_); }
};

// Counts the stored rows by filter and errors within a range of days and of begin hours, both ends
// of each included. Rows 6 and 7, with filters 0 and -2, lie inside the ranges but are never
// counted: only filters above 0 are.
TEST_F(FilterLookupsTest, RowsByFilterAndErrors) {
    // The largest unsigned 64-bit number, so that no begin hour is cut off, not even the
    // 2147483647 of row 4.
    constexpr auto kNoLimit = std::numeric_limits<std::uint64_t>::max();
    const struct {
        const char* what;
        const char* channel;
        nuv::domain::Date first, last;
        std::int64_t first_hour;
        std::uint64_t last_hour;
        // Each entry is the filter, whether there were errors, and the number of rows. Over every
        // hour, filter 5 gives 2 for rows 1 and 2, then two entries of 1 with errors: row 3 has
        // Errors 1 and row 4 has Errors 2, and different values are not added together. From hour
        // 3 on, row 1 at hour 0 drops out and the first count falls to 1. Callers that want one
        // total per filter have to add the entries up.
        std::vector<FilterErrorCount> expected;
    } cases[] = {
        {"every hour", "A", {2024, 3, 1}, {2024, 3, 3}, 0, kNoLimit,
         {{5, false, 2}, {5, true, 1}, {5, true, 1}, {7, false, 1}}},
        {"up to hour 7", "A", {2024, 3, 1}, {2024, 3, 3}, 0, 7, {{5, false, 2}, {7, false, 1}}},
        {"from hour 3", "A", {2024, 3, 1}, {2024, 3, 3}, 3, kNoLimit,
         {{5, false, 1}, {5, true, 1}, {5, true, 1}, {7, false, 1}}},
        {"both ends of the days", "A", {2024, 2, 29}, {2024, 3, 1}, 0, kNoLimit, {{5, false, 2}, {7, false, 1}}},
        {"a channel holding a quote", "O'K", {2024, 3, 1}, {2024, 3, 3}, 0, kNoLimit, {{9, false, 1}}},
        {"a channel without rows", "C", {2024, 3, 1}, {2024, 3, 3}, 0, kNoLimit, {}},
    };
    for (const auto& c : cases) {
        NUV_ASSERT_OK(const auto counts,
                      catalog_->daily_playlists().filter_error_counts(c.channel, c.first, c.last, c.first_hour, c.last_hour));
        EXPECT_EQ(counts, c.expected) << c.what;
    }
}

TEST_F(FilterLookupsTest, FilterNamesAndReplacementFilters) {
    // Filter 99 is not stored; it is simply absent from the answer, without an error or an empty
    // name.
    const std::vector<std::int64_t> some = {5, 3, 99};
    NUV_ASSERT_OK(const auto names, catalog_->daily_playlists().filter_names(some));
    EXPECT_EQ(names, (FilterNames{{3, "REPLACE the jingles"}, {5, "Rock lento"}}));
    NUV_ASSERT_OK(const auto no_names, catalog_->daily_playlists().filter_names({}));
    EXPECT_TRUE(no_names.empty());

    // A replacement filter is one whose description begins with REPLACE. The answer comes in
    // ascending order whatever the order asked, so {3, -1, 0} gives {0, 3}. Zero counts as an id
    // here, while -1 and -5 are passed over although their descriptions would qualify.
    const struct {
        std::vector<std::int64_t> ids;
        std::vector<std::int64_t> expected;
    } cases[] = {
        {{3, -1, 0}, {0, 3}},   // the negative id is not asked for
        {{-5}, {}},
        {{3, 4, 5}, {3}},       // REPLACE later in the text is no replacement filter
        {{}, {}},
    };
    for (const auto& c : cases) {
        NUV_ASSERT_OK(const auto found, catalog_->daily_playlists().replace_filters(c.ids));
        EXPECT_EQ(found, c.expected) << ::testing::PrintToString(c.ids);
    }
}

// The fallback is decided per category: the common channel is used only if the channel has no code
// of its own in that category, and the two are never mixed.
TEST_F(FilterLookupsTest, CommercialCodesFallBackToTheCommonChannel) {
    // Z1, A2, M3 are rows 1, 2 and 3, so the expected order is by ID and not by the alphabet. An
    // empty category gives no codes, just as one that no row has.
    const struct {
        const char* channel;
        const char* category;
        std::vector<std::string> expected;
    } cases[] = {
        {"B", "JINGLE", {"Z1", "A2", "M3"}},  // none of its own: the common channel's, by ID
        {"A", "JINGLE", {"OWN"}},             // its own hide the common channel's
        {"A", "CLOSER", {"OTHER"}},
        {"O'K", "JINGLE", {"QUOTED"}},
        {"A", "NONE", {}},
        {"A", "", {}},
    };
    for (const auto& c : cases) {
        NUV_ASSERT_OK(const auto codes, catalog_->daily_playlists().commercial_codes(c.channel, c.category));
        EXPECT_EQ(codes, c.expected) << c.channel << " " << c.category;
    }
}

// Both the common channel's row and the channel's own are returned for a code, so one code may
// come twice; nothing is hidden here as it is in the lookup by category.
TEST_F(FilterLookupsTest, CommercialsByCodeCommonChannelFirst) {
    // The stored Source is text, '3' here, and is expected as a number. The last field is the
    // channel, empty for the common one, and tells two records of the same code apart.
    const CommercialCodeRecord common_x{11, "X'1", 200, 8000, 0, 3, "c.wav", ""};
    const CommercialCodeRecord own_x{10, "X'1", 100, 9000, 1, 4, "a.wav", "A"};
    const CommercialCodeRecord common_y{12, "Y", 0, 0, 0, 0, "y.wav", ""};
    const CommercialCodeRecord b_y{13, "Y", 0, 0, 0, 0, "yb.wav", "B"};
    // For A the order is 11, 12, 10: the common channel's rows come first even though the own row
    // has the lowest ID. B asks for the codes in reverse and still gets X'1 before Y. Row 13, B's
    // own Y, must not appear for A.
    const struct {
        const char* channel;
        std::vector<std::string> codes;
        std::vector<CommercialCodeRecord> expected;
    } cases[] = {
        {"A", {"X'1", "Y"}, {common_x, common_y, own_x}},
        {"B", {"Y", "X'1"}, {common_x, common_y, b_y}},
        {"C", {"X'"}, {}},  // the quote is part of the code, not of the statement
        {"A", {}, {}},
    };
    for (const auto& c : cases) {
        NUV_ASSERT_OK(const auto found, catalog_->daily_playlists().commercials_by_code(c.channel, c.codes));
        EXPECT_EQ(found, c.expected) << c.channel << " " << ::testing::PrintToString(c.codes);
    }
}

TEST_F(FilterLookupsTest, AFailedStatementIsADatabaseError) {
    // The catalog is already open and still expects the table, so the statement itself fails in
    // the database.
    schema_->run("RENAME TABLE zn_commercials TO zn_commercials_away");
    const auto codes = catalog_->daily_playlists().commercial_codes("A", "JINGLE");
    // Renamed back before the assertions: a failed ASSERT returns at once and would leave the
    // shared schema without its table.
    schema_->run("RENAME TABLE zn_commercials_away TO zn_commercials");
    // Fatal, because the error is read next and there is none if the call succeeded.
    ASSERT_FALSE(codes.has_value());
    EXPECT_EQ(codes.error().message(), "database: Table '" + schema_->name() + ".zn_commercials' doesn't exist");
}

}  // namespace filter_lookups_test
