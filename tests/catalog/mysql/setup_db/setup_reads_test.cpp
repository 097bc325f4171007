// The small reads of the setup tables against the harness's MariaDB: the rights row that a
// copy of rights updates, and a channel's database export mode.

#include "catalog/mysql/setup_db/setup_reads.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"

#include <gtest/gtest.h>

namespace setup_reads_test {

using namespace nuv::catalog;

// Checks two lookups made through the catalog: the ID of the rights row for a user, operation and
// channel, and the mode number of a channel. These rows are loaded once for the suite, and two
// tests run tables of cases over them without writing. The last test renames a table and a column
// in that same schema, so it must put both names back before it ends.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, HosmerMode) VALUES
  (1, 'CH1', 'Uno', '1'), (2, 'CH2', 'Due', '2'), (3, 'CH3', 'Tre', '3'), (4, 'CH4', 'Quattro', '-1'),
  (5, 'CH5', 'Cinque', 'sì'), (6, 'CH6', 'Sei', NULL), (7, 'CH7', 'Sette', '');
INSERT INTO zn_userrights (ID, User, Channel, Operation, Rights) VALUES
  (9, 'Rossi', 'CH1', 'MENU-DB', 1), (4, 'Rossi', 'CH1', 'MENU-DB', 2), (6, 'Rossi', NULL, 'MENU-TOOLS', 1),
  (7, 'Rossi', '', 'MENU-DB-SONGS', 1), (8, 'Bianchi', 'CH1', 'MENU-DB', 1);
)";

class SetupReadsTest : public nuv::testing::CatalogSuite<SetupReadsTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_setup_reads", kData); }
};

TEST_F(SetupReadsTest, TheRightsRowOfAUserOperationAndChannel) {
    struct Case {
        std::string_view user;
        std::string_view operation;
        std::string_view channel;
        std::optional<std::int64_t> id;
    };
    const Case cases[] = {
        {"Rossi", "MENU-DB", "CH1", 4},          // two rows: the smaller ID
        {"Rossi", "MENU-TOOLS", "", 6},          // a NULL channel is the empty one
        {"Rossi", "MENU-DB-SONGS", "", 7},
        {"rossi", "menu-db", "ch1", 4},          // the database's collation ignores letter case
        {"Rossi", "MENU-DB", "CH2", std::nullopt},
        {"Rossi", "MENU-TOOLS", "CH1", std::nullopt},
        {"Verdi", "MENU-DB", "CH1", std::nullopt},
    };
    for (const Case& c : cases) {
        // The result has two layers: the outer one fails on an error, the inner optional is empty
        // when no row matches. Verdi therefore passes the assertion below and is then compared
        // with nullopt.
        const auto id = catalog_->users().user_right_id(c.user, c.operation, c.channel);
        ASSERT_TRUE(id) << id.error();
        EXPECT_EQ(*id, c.id) << c.user << " " << c.operation << " " << c.channel;
    }
}

TEST_F(SetupReadsTest, ExportModeOfAChannel) {
    struct Case {
        std::string_view acronym;
        int mode;
    };
    // Only '1' and '2' come through as themselves. Another number, a text, NULL, an empty value
    // and an unknown acronym all read as 0, so a caller cannot tell these apart.
    const Case cases[] = {{"CH1", 1}, {"CH2", 2}, {"CH3", 0}, {"CH4", 0}, {"CH5", 0},
                          {"CH6", 0}, {"CH7", 0}, {"NONE", 0}, {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(catalog_->setup().hosmer_mode(c.acronym), c.mode) << c.acronym;
}

TEST_F(SetupReadsTest, WithoutTheTableOrTheColumn) {
    schema_->run("RENAME TABLE zn_userrights TO zn_userrights_away; "
                 "ALTER TABLE zn_channel RENAME COLUMN HosmerMode TO HosmerModeAway");
    // A new catalog is opened on the altered schema, and another once the names are restored, so
    // that later tests do not work with one opened while they were missing.
    catalog_ = nuv::testing::open_catalog(*schema_);
    const auto id = catalog_->users().user_right_id("Rossi", "MENU-DB", "CH1");
    const int mode = catalog_->setup().hosmer_mode("CH1");
    // The names go back before anything is asserted: a failed ASSERT leaves the test at once and
    // would leave the shared schema altered.
    schema_->run("RENAME TABLE zn_userrights_away TO zn_userrights; "
                 "ALTER TABLE zn_channel RENAME COLUMN HosmerModeAway TO HosmerMode");
    catalog_ = nuv::testing::open_catalog(*schema_);
    // The two absences are handled differently: a missing table is an error for the caller, a
    // missing column gives the same 0 as a channel without a mode.
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error().message(), "tabella userrights sconosciuta");
    EXPECT_EQ(mode, 0);
}

}  // namespace setup_reads_test
