// The play-history condition on artists and elements: its text with one placeholder per
// artist, and, against the harness's MariaDB, names with quotes and backslashes matching
// exactly the songs that carry them.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/mysql/daily_db/artist_condition.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace artist_condition_test {

using nuv::catalog::mysql::history_db::artist_condition;
using nuv::domain::Value;

using Texts = std::vector<std::string>;
using Ids = std::vector<std::int64_t>;

// Names are bound as values, one placeholder each, while ids are written into the text as numbers.
// An empty name is dropped when a real one stands beside it, so {"X", ""} binds X alone. With no
// real name left a single empty text is bound, since IN () without an item is not valid SQL.
TEST(ArtistCondition, OnePlaceholderPerNamedArtist) {
    const struct {
        Texts artists;
        Ids ids;
        const char* sql;
        std::vector<Value> values;
    } cases[] = {
        {{"X", "Y"}, {4, 9}, "(b.Artist IN (?,?) OR a.ID_Element IN (4,9))", {Value::text("X"), Value::text("Y")}},
        {{"X", ""}, {}, "(b.Artist IN (?))", {Value::text("X")}},
        {{}, {}, "(b.Artist IN (?))", {Value::text("")}},  // only rows without an artist
        {{""}, {3}, "(b.Artist IN (?) OR a.ID_Element IN (3))", {Value::text("")}},
        {{"O'Hara"}, {}, "(b.Artist IN (?))", {Value::text("O'Hara")}},
    };
    for (const auto& c : cases) {
        const nuv::db::BoundSql condition = artist_condition(c.artists, c.ids, "b", "a");
        EXPECT_EQ(condition.sql, c.sql);
        EXPECT_EQ(condition.values, c.values) << c.sql;
    }
}

// The raw string hands its backslashes to SQL as they are, and the SQL literal 'Back\\slash' then
// stores one backslash. Song 3 holds Backslash, the text that a lone backslash read as an escape
// would produce, so a wrongly escaped name would match it instead of song 2.
constexpr const char* kRows = R"(
INSERT INTO zn_songs (ID, Title, Artist)
VALUES (1, 'a', 'O''Hara'), (2, 'b', 'Back\\slash'), (3, 'c', 'Backslash'), (4, 'd', ''), (5, 'e', NULL),
       (6, 'f', 'Other');
)";

class ArtistConditionTest : public nuv::testing::CatalogSuite<ArtistConditionTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_day_artists", kRows); }
    // A fatal failure in SetUp keeps the test body from running, so the bodies can use catalog_
    // without checking it.
    void SetUp() override { ASSERT_TRUE(catalog_); }

    // The songs the condition selects, each song standing for its own play.
    static Ids matching(const Texts& artists, const Ids& elements) {
        // The aliases given here must be those of the query below: b carries Artist and a carries
        // ID_Element.
        const nuv::db::BoundSql condition = artist_condition(artists, elements, "b", "a");
        auto conn = catalog_->backend().pool().acquire();
        // ASSERT macros can't be used in a function that returns a value, hence an expectation
        // followed by an early return.
        EXPECT_TRUE(conn);
        if (!conn) return {};
        // The subquery offers the song's own ID as ID_Element too, so an element id of 3 selects
        // song 3.
        auto rows = (*conn)->query("SELECT b.ID FROM zn_songs b JOIN (SELECT ID, ID AS ID_Element FROM zn_songs) a "
                                   "ON a.ID=b.ID WHERE " + condition.sql + " ORDER BY b.ID",
                                   condition.params());
        // The streamed message is evaluated only when the expectation fails, so error() is not
        // called on a good result.
        EXPECT_TRUE(rows) << rows.error().message();
        Ids ids;
        if (rows)
            for (nuv::db::Row row : *rows) ids.push_back(nuv::db::column_i64(row, nuv::db::ColumnRef(0)));
        return ids;
    }
};

TEST_F(ArtistConditionTest, NamesAreComparedAsTheyAre) {
    EXPECT_EQ(matching({"O'Hara", "Back\\slash"}, {}), (Ids{1, 2}));
    EXPECT_EQ(matching({"Back\\slash"}, {}), (Ids{2}));
    // Bound as a value, this is just an unusual name that no song has. Pasted into the text it
    // would close the list and make the condition true for every row.
    EXPECT_EQ(matching({"X') OR ('1'='1"}, {}), (Ids{}));
    EXPECT_EQ(matching({}, {}), (Ids{4}));  // the empty artist only, not NULL
    // Names and elements are joined by OR: song 6 comes from its artist, songs 1 and 3 from their
    // ids.
    EXPECT_EQ(matching({"Other"}, {1, 3}), (Ids{1, 3, 6}));
}

}  // namespace artist_condition_test
