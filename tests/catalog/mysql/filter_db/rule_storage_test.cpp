// Reading rules against the harness's MariaDB: the head with its defaults and the detail
// rows in id order.

#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"

#include <gtest/gtest.h>

namespace rule_storage_test {

using namespace nuv::catalog;
using nuv::testing::ScratchSchema;

// A rule goes from rows in a scratch schema through `read_rule`, which answers in three ways: a
// rule, a success holding nothing, or an error. The first schema checks values and NULL defaults;
// the second is stripped before its catalog opens, then loses the rules table while that catalog
// stays open.
TEST(RuleStorageTest, ReadsARuleWithItsDetailsAndDefaults) {
    ScratchSchema schema("cat_rule_read");
    schema.run(R"(
INSERT INTO zn_rules (ID, Channel, Description, `From`, Important) VALUES
  (1, 'RAD', 'Separazione', 'songs', 0), (2, NULL, NULL, NULL, NULL), (3, 'RAD', 'Uno', 'clips', 1);
INSERT INTO zn_rules_detail (ID, IDRules, RuleType, FieldName, Value, ValueUndefined, ValueMin, ValueMax, Distance,
                             MaxNumber, DistanceType, SelectionMode, MaxDays, ApplyTo) VALUES
  (21, 1, 2, 'CATEGORY', 'Rock', 1, -1, 9, 30, 2, 1, 3, 7, 4),
  (20, 1, 0, 'ARTIST', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
)");
    auto catalog = nuv::testing::open_catalog(schema);
    ASSERT_NE(catalog, nullptr);
    NUV_ASSERT_OK(auto first, catalog->filters().read_rule(1));
    // Detail 21 is inserted before detail 20, so ARTIST coming first shows the sort by id. Its
    // NULL columns read as 0, false or the empty text; the other row carries set values, a minimum
    // of -1 among them.
    const Rule expected{"RAD", "Separazione", "songs", false,
                        {{0, "ARTIST", "", false, 0, 0, 0, 0, 0, 0, 0, 0},
                         {2, "CATEGORY", "Rock", true, -1, 9, 30, 2, 1, 3, 7, 4}}};
    EXPECT_EQ(first, expected);
    // NULL reads as the empty text, and an unknown importance as important.
    NUV_ASSERT_OK(auto bare, catalog->filters().read_rule(2));
    EXPECT_EQ(bare, (Rule{"", "", "", true, {}}));
    NUV_ASSERT_OK(auto important, catalog->filters().read_rule(3));
    ASSERT_TRUE(important.has_value());
    EXPECT_TRUE(important->important);
    // An id without a row is no failure: the call succeeds with an empty optional.
    NUV_ASSERT_OK(auto none, catalog->filters().read_rule(99));
    EXPECT_FALSE(none.has_value());

    // A database of before the column, and one without the detail table.
    ScratchSchema older("cat_rule_older");
    older.run("ALTER TABLE zn_rules DROP COLUMN Important; DROP TABLE zn_rules_detail; "
              "INSERT INTO zn_rules (ID, Channel, Description) VALUES (1, 'RAD', 'Vecchia')");
    auto old_catalog = nuv::testing::open_catalog(older);
    ASSERT_NE(old_catalog, nullptr);
    NUV_ASSERT_OK(auto old_rule, old_catalog->filters().read_rule(1));
    EXPECT_EQ(old_rule, (Rule{"RAD", "Vecchia", "", true, {}}));
    // Dropped after the catalog connected: this read must give an error, whereas the missing
    // detail table only left the rule without details.
    older.run("DROP TABLE zn_rules");
    const auto failed = old_catalog->filters().read_rule(1);
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().message().starts_with("database: ")) << failed.error();
}

}  // namespace rule_storage_test
