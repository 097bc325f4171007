// How the MySQL backend names its tables: SQL names, the table list, the checks of names.

#include "catalog/mysql/core/table_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;

TEST(TableNames, SqlNames) {
    // A backtick inside a name is doubled in the quoted SQL name, because a single one would end
    // the identifier early: so`ngs becomes `zn_so``ngs`.
    EXPECT_EQ(mysql::table_sql_name("zn", "songs"), "`zn_songs`");
    EXPECT_EQ(mysql::table_sql_name("zn", "so`ngs"), "`zn_so``ngs`");
    // The underscore is a LIKE wildcard and must be escaped to stand for itself. Where the server
    // reads backslashes in literals as escapes, the SQL holds two, and the literal's parsing
    // leaves the one that LIKE needs.
    EXPECT_EQ(mysql::table_list_statement("zn", nuv::db::LiteralEscapes::Backslash), "SHOW TABLES LIKE 'zn\\\\_%'");
    // With quotes as the only escapes, a backslash passes through the literal unchanged, so the
    // SQL holds just one.
    EXPECT_EQ(mysql::table_list_statement("zn", nuv::db::LiteralEscapes::QuotesOnly), "SHOW TABLES LIKE 'zn\\_%'");
    // The pattern matches paths that end in a backslash followed by the file name, with the
    // underscore taken literally.
    EXPECT_EQ(mysql::file_name_pattern("a_b.mp3"), "%\\\\a\\_b.mp3");
}

TEST(TableNames, TheTableListKeepsThePresentTablesInItsOrder) {
    const std::vector<std::string> present = {"zn_channel", "zn_properties", "zn_songs", "zn_other", "xx_clips"};
    // The order is that of the known tables, not of the input: channel comes first in present but
    // last here. The single zn_properties gives two entries, while zn_other and xx_clips give
    // none.
    const std::vector<TableInfo> expected = {
        {"songs", "Canzoni", "Libreria"},
        {"properties_songs", "Proprietà canzoni", "Impostazioni"},
        {"properties_clips", "Proprietà clip", "Impostazioni"},
        {"channel", "Canali", "Impostazioni"},
    };
    EXPECT_EQ(mysql::catalog_tables("zn", present), expected);
    EXPECT_EQ(mysql::known_tables().size(), 35u);
    const std::vector<std::string> settings = {"zn_settings"};
    EXPECT_EQ(mysql::catalog_tables("zn", settings).size(), 2u);  // settings_graphic and settings_mix
}

TEST(TableNames, ChecksNamesAgainstTheTableList) {
    const std::vector<TableInfo> tables = {{"songs", "Canzoni", "Libreria"},
                                           {"properties_songs", "Proprietà canzoni", "Impostazioni"}};
    EXPECT_TRUE(mysql::check_table(tables, TableRef("songs")).has_value());
    // The bare name properties passes although the list holds just properties_songs.
    EXPECT_TRUE(mysql::check_table(tables, TableRef("properties")).has_value());
    EXPECT_TRUE(mysql::check_table(tables, TableRef("properties_songs")).has_value());
    const auto missing = mysql::check_table(tables, TableRef("clips"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "tabella clips sconosciuta");

    const mysql::FoundTables found("zn", {"zn_songs", "zn_source"});
    EXPECT_TRUE(found.has("songs"));
    EXPECT_TRUE(found.has("source"));
    EXPECT_FALSE(found.has("clips"));
    // The names found are compared in any ASCII case, the prefix too.
    EXPECT_TRUE(mysql::FoundTables("ZN", {"zn_Songs"}).has("songs"));
    mysql::FoundTables grown("zn", {});
    grown.add("zn_clips");
    // A name that differs from a stored one only in case is not added again, so sql_names() stays
    // at one.
    grown.add("ZN_CLIPS");
    EXPECT_TRUE(grown.has("clips"));
    EXPECT_EQ(grown.sql_names().size(), 1u);
}

}  // namespace
