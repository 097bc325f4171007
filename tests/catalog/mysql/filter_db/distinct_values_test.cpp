// The distinct values of a field over several tables against the harness's MariaDB: the
// search text taken literally, the limit over the union, the channel's rows, and the
// per-table statements the sheets' value lists share.

#include "catalog/mysql/filter_db/distinct_values.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace distinct_values_test {

using namespace nuv::catalog;
using Texts = std::vector<std::string>;

constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, UseCommonChannel) VALUES (1, 'RAD', 'Radio', 1), (2, 'WEB', 'Web', 0);
INSERT INTO zn_songs (Channel, Category, Year) VALUES
  ('RAD', '50% rock', 1980), ('RAD', '500 rock', 1981), ('RAD', 'a_b', 1990), ('RAD', 'axb', 1990),
  ('', 'back\\slash', 2001), ('RAD', ' ', 0), ('RAD', '', 0), ('RAD', NULL, 0), ('WEB', 'solo web', 0),
  ('RAD', '50% rock', 1980);
INSERT INTO zn_clips (Channel, Category) VALUES ('RAD', 'Jingle'), ('RAD', '50% clip'), ('WEB', 'axb');
)";

class DistinctValuesTest : public nuv::testing::CatalogSuite<DistinctValuesTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_distinct_values", kData); }
};

TEST_F(DistinctValuesTest, SearchTextsAreTakenLiterally) {
    const Texts songs_and_clips = {"songs", "clips"};
    struct Case {
        std::string channel;
        Texts tables;
        std::string field, search;
        std::uint64_t limit;
        Texts expected;
    };
    const std::vector<Case> cases = {
        {"ALL", songs_and_clips, "category", "50%", 20, {"50% clip", "50% rock"}},
        {"ALL", songs_and_clips, "Category", " a_b\t", 20, {"a_b"}},
        {"ALL", songs_and_clips, "CATEGORY", "\\", 20, {"back\\slash"}},
        // Every non-empty value (blanks compare as empty), sorted over both tables, repeats once.
        {"ALL", songs_and_clips, "Category", "", 20,
         {"50% clip", "50% rock", "500 rock", "a_b", "axb", "back\\slash", "Jingle", "solo web"}},
        {"ALL", songs_and_clips, "Category", "", 3, {"50% clip", "50% rock", "500 rock"}},
        // RAD sees its own rows and the common ones; WEB its own.
        {"RAD", songs_and_clips, "Category", "b", 20, {"a_b", "axb", "back\\slash"}},
        {"WEB", songs_and_clips, "Category", "", 20, {"axb", "solo web"}},
        // Numbers sort as texts; tables without the field or missing are passed over.
        {"ALL", {"clips", "songs", "nothing"}, "Year", "9", 20, {"1980", "1981", "1990"}},
        {"ALL", {"clips", "nothing"}, "Year", "", 20, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {} '{}' {}", c.channel, c.field, c.search, c.limit));
        NUV_ASSERT_OK(const Texts values, catalog_->filters().distinct_values(c.channel, c.tables, c.field, c.search, c.limit));
        EXPECT_EQ(values, c.expected);
    }
    const auto unknown = catalog_->filters().distinct_values("XYZ", songs_and_clips, "Category", "", 20);
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().message(), "database: canale XYZ non trovato");
}

TEST_F(DistinctValuesTest, OneStatementPerTableThatHasTheColumn) {
    auto conn = catalog_->backend().pool().acquire();
    ASSERT_TRUE(conn.has_value());
    // blocks: a table the database lacks.
    const std::vector<TableRef> tables = {"songs", "blocks", "mediaconversion", "clips"};
    const auto statements = mysql::filter_db::distinct_values(catalog_->backend(), **conn, tables, "groupname");
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_EQ(statements[0].sql, "SELECT DISTINCT `GroupName` AS V FROM `zn_songs` WHERE `GroupName`<>''");
    EXPECT_EQ(statements[1].sql, "SELECT DISTINCT `GroupName` AS V FROM `zn_clips` WHERE `GroupName`<>''");
    EXPECT_TRUE(statements[0].values.empty());
}

}  // namespace distinct_values_test
