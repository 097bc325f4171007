// The SQL pieces of the rules-and-filters statements against the harness's MariaDB: the
// WHERE clause of a table for a channel, (ID, Description) lists, the title order and the
// SET list.

#include "catalog/mysql/filter_db/filter_sql.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"

#include <gtest/gtest.h>

namespace filter_sql_test {

using namespace nuv::catalog;
using namespace nuv::catalog::mysql;
using nuv::db::BoundSql;
using nuv::domain::Value;

// Calls the filter_db helpers directly, on a connection from the catalog's pool, and compares the
// SQL text and bound values they return. Only where_clause and id_description_rows need the
// database: the first looks up the table's columns and the channel, the second runs a finished
// statement. The title order and the SET list are pure text and are tested without this fixture.
class FilterSqlTest : public nuv::testing::CatalogSuite<FilterSqlTest> {
protected:
    static void SetUpTestSuite() {
        // The filters are inserted out of order, one with a NULL description and one in the common
        // channel, so that both the sorting and the handling of NULL show.
        open_suite("cat_filter_sql", R"(
INSERT INTO zn_channel (ID, Acronym, Name, UseCommonChannel, RefChannel_Songs) VALUES
  (1, 'RAD', 'Radio', 0, NULL), (2, 'TV', 'Televisione', 1, 'RAD');
INSERT INTO zn_filters (ID, Channel, Description) VALUES (4, 'RAD', 'Zeta'), (2, 'RAD', NULL), (9, '', 'Alfa');
)");
    }
};

TEST_F(FilterSqlTest, WhereClausesJoinTheChannelConditionAndTheOthers) {
    struct Case {
        const char* table;
        TableRef catalog_name;
        const char* channel;
        std::vector<std::string> conditions;
        BoundSql expected;
    };
    // A clause starts with a space, ready to follow a table name, and is empty when nothing
    // restricts the rows. The channel condition comes first, so its bound value precedes those of
    // placeholders in the other conditions. 'rad' is bound as 'RAD', the acronym as stored.
    const std::vector<Case> cases = {
        {"zn_origin", "origin", "RAD", {}, {}},  // no channel column
        {"zn_origin", "origin", "RAD", {"x", "y"}, {" WHERE x and y", {}}},
        {"zn_songs", "songs", "ALL", {}, {}},
        {"zn_songs", "songs", "CMN", {"x"}, {" WHERE channel='' and x", {}}},
        {"zn_songs", "songs", "rad", {"x"}, {" WHERE channel=? and x", {Value::text("RAD")}}},
        // TV's songs are RAD's, with the common ones.
        {"zn_songs", "songs", "TV", {}, {" WHERE (channel=? OR channel='')", {Value::text("RAD")}}},
        {"zn_missing", "songs", "TV", {"x"}, {" WHERE x", {}}},  // columns unreadable
    };
    auto conn = catalog_->backend().pool().acquire();
    ASSERT_TRUE(conn.has_value());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.channel);
        NUV_ASSERT_OK(const BoundSql clause, filter_db::where_clause(catalog_->backend(), **conn, c.table,
                                                                      c.catalog_name, c.channel, c.conditions));
        EXPECT_EQ(clause, c.expected);
    }
    // An unknown channel is an error and not an empty clause, which would select every channel's
    // rows.
    const auto unknown = filter_db::where_clause(catalog_->backend(), **conn, "zn_songs", "songs", "XYZ", {});
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().message(), "database: canale XYZ non trovato");
}

TEST_F(FilterSqlTest, IdDescriptionRowsComeInTheStatementsOrder) {
    auto conn = catalog_->backend().pool().acquire();
    ASSERT_TRUE(conn.has_value());
    NUV_ASSERT_OK(auto rows, filter_db::id_description_rows(
                                 **conn, {"SELECT CAST(ID AS SIGNED) AS ID,Description FROM `zn_filters` WHERE "
                                          "Channel=? OR ID=9 ORDER BY Description",
                                          {Value::text("RAD")}}));
    // The server sorts NULL before any text, so filter 2 comes first, and its missing description
    // is read as an empty string.
    EXPECT_EQ(rows, (std::vector<IdText>{{2, ""}, {9, "Alfa"}, {4, "Zeta"}}));
    const auto failed = filter_db::id_description_rows(**conn, {"SELECT ID FROM `zn_nothing`", {}});
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().message().starts_with("database: ")) << failed.error();
}

TEST(FilterSqlTextTest, TitleOrderAndSetLists) {
    const std::vector<nuv::db::schema::ColumnDef> columns = {{"ID", "int(11)"}, {"TITLE", "varchar(255)"},
                                                            {"Title", "varchar(255)"}};
    // Both spellings match; the first in column order wins.
    EXPECT_EQ(filter_db::find_title_column(columns), "TITLE");
    EXPECT_EQ(filter_db::find_title_column(std::span(columns).first(1)), std::nullopt);
    EXPECT_EQ(filter_db::order_by_clause("Ti`tle"), " ORDER BY `Ti``tle`");
    // Names are quoted, with backticks doubled, but the right-hand sides go in untouched: a caller
    // passes a placeholder or a literal that is already quoted.
    const std::vector<std::pair<std::string, std::string>> pairs = {{"From", "?"}, {"a`b", "'x'"}};
    EXPECT_EQ(filter_db::set_list(pairs), "`From`=?,`a``b`='x'");
    EXPECT_EQ(filter_db::set_list({}), "");
}

}  // namespace filter_sql_test
