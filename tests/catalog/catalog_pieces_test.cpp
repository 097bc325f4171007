// The catalog's pure pieces: errors, channel scopes, table names, numbers in texts.

#include "catalog/catalog_error.hpp"
#include "catalog/channel_scope.hpp"
#include "catalog/mysql/table_names.hpp"
#include "catalog/number_list.hpp"
#include "catalog/setup/setup_tables.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace nuv::catalog;

// Exercises the catalog's pure helpers on literal values: error texts, scope codes, SQL names and
// patterns, the table list, setup names and numbers in texts. Database names go through
// catalog_tables to become TableInfo rows, and check_table judges a requested name against such
// rows. The tests share no state, so their order does not matter.
TEST(CatalogError, RendersItsThreeTexts) {
    EXPECT_EQ(CatalogError::unknown_table("Songs_X").message(), "tabella Songs_X sconosciuta");
    EXPECT_EQ(CatalogError::database("Lost connection").message(), "database: Lost connection");
    EXPECT_EQ(CatalogError::composed("Descrizione già inserita").message(), "Descrizione già inserita");
    EXPECT_EQ(CatalogError(nuv::db::DbError{"Table 'x' doesn't exist", "42S02", 1146}).message(),
              "database: Table 'x' doesn't exist");
    EXPECT_EQ(fmt::format("{}", CatalogError::unknown_table("A")), "tabella A sconosciuta");
}

TEST(ChannelScope, ParsesCodes) {
    struct Case {
        std::string text;
        ChannelScope expected;
        std::string code;
    };
    // Blank text means all channels, and the common words match after trimming, whatever their
    // case. COMMONS shows that the whole word must match and not just its beginning.
    const std::vector<Case> cases = {
        {" cmn ", ChannelScope::common(), "CMN"},
        {"Common", ChannelScope::common(), "CMN"},
        {"CMN", ChannelScope::common(), "CMN"},
        {"all", ChannelScope::all(), "ALL"},
        {"", ChannelScope::all(), "ALL"},
        {"   ", ChannelScope::all(), "ALL"},
        {" Abc ", ChannelScope::channel("Abc"), "Abc"},
        {"COMMONS", ChannelScope::channel("COMMONS"), "COMMONS"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChannelScope::parse(c.text), c.expected) << c.text;
        EXPECT_EQ(ChannelScope::parse(c.text).code(), c.code) << c.text;
    }
}

TEST(TableNames, SqlNames) {
    EXPECT_EQ(mysql::table_sql_name("zn", "songs"), "`zn_songs`");
    // A backtick inside the name is doubled, otherwise it would end the quoted identifier early.
    EXPECT_EQ(mysql::table_sql_name("zn", "so`ngs"), "`zn_so``ngs`");
    // An underscore is a wildcard in LIKE, so unescaped zn_% would also match a name such as znx1.
    // Where backslashes are escapes in literals, the escaping backslash must itself be doubled:
    // the SQL text carries zn\\_% here and zn\_% with QuotesOnly.
    EXPECT_EQ(mysql::table_list_statement("zn", nuv::db::LiteralEscapes::Backslash), "SHOW TABLES LIKE 'zn\\\\_%'");
    EXPECT_EQ(mysql::table_list_statement("zn", nuv::db::LiteralEscapes::QuotesOnly), "SHOW TABLES LIKE 'zn\\_%'");
    // The pattern's characters are %\\a\_b.mp3: any beginning, one literal backslash, then the
    // name with its underscore taken literally.
    EXPECT_EQ(mysql::file_name_pattern("a_b.mp3"), "%\\\\a\\_b.mp3");
}

TEST(TableNames, TheTableListKeepsThePresentTablesInItsOrder) {
    // The single zn_properties yields two entries, one per group, while zn_other is no known table
    // and xx_clips has another prefix. The result follows the known tables' order: channel is
    // first here and last there.
    const std::vector<std::string> present = {"zn_channel", "zn_properties", "zn_songs", "zn_other", "xx_clips"};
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
    EXPECT_TRUE(mysql::check_table(tables, "SONGS").has_value());
    // The bare name passes although the list holds only properties_songs.
    EXPECT_TRUE(mysql::check_table(tables, "Properties").has_value());
    EXPECT_TRUE(mysql::check_table(tables, "properties_songs").has_value());
    const auto unknown = mysql::check_table(tables, "Clips");
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().message(), "tabella Clips sconosciuta");

    // Here the names are the full database names, prefix included, and the case of both prefix and
    // table is ignored.
    const std::vector<std::string> present = {"zn_songs", "zn_source"};
    EXPECT_TRUE(mysql::table_exists("zn", present, "Songs"));
    EXPECT_TRUE(mysql::table_exists("ZN", present, "source"));
    EXPECT_FALSE(mysql::table_exists("zn", present, "clips"));
}

TEST(TableNames, SettingsAreStoredByGroup) {
    // Only settings is redirected. Group 1 leads to settings_mix just when the flag is true; with
    // false the group is ignored. Songs comes back with its spelling untouched.
    EXPECT_EQ(mysql::storage_table("Settings", true, 1), "settings_mix");
    EXPECT_EQ(mysql::storage_table("settings", true, 0), "settings_graphic");
    EXPECT_EQ(mysql::storage_table("settings", false, 1), "settings_graphic");
    EXPECT_EQ(mysql::storage_table("Songs", true, 1), "Songs");
}

TEST(SetupTables, RecognisedNames) {
    using setup::SetupTable;
    EXPECT_EQ(setup::setup_table("USERS"), (SetupTable{"users", std::nullopt}));
    // Plain settings already means group 0, whereas plain properties carries no group.
    EXPECT_EQ(setup::setup_table("settings"), (SetupTable{"settings", 0}));
    EXPECT_EQ(setup::setup_table("Settings_Mix"), (SetupTable{"settings", 1}));
    EXPECT_EQ(setup::setup_table("properties_clips"), (SetupTable{"properties", 1}));
    EXPECT_EQ(setup::setup_table("properties"), (SetupTable{"properties", std::nullopt}));
    // Case is folded but blanks are not trimmed, so a leading blank makes the name unknown.
    EXPECT_EQ(setup::setup_table(" users"), std::nullopt);
    EXPECT_EQ(setup::setup_table("songs"), std::nullopt);
}

TEST(SetupTables, FoldersEndWithOneSeparator) {
    struct Case {
        std::string path;
        std::string expected;
    };
    // A path with only forward slashes gets a forward slash; one with no separator, or with both
    // kinds, gets a backslash. The empty path stays empty, so an unset folder does not turn into
    // the root.
    const std::vector<Case> cases = {
        {"", ""},
        {"C:\\Media", "C:\\Media\\"},
        {"/srv/media", "/srv/media/"},
        {"/srv/media/", "/srv/media/"},
        {"C:\\Media\\", "C:\\Media\\"},
        {"media", "media\\"},
        {"a/b\\c", "a/b\\c\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(setup::folder_with_separator(c.path), c.expected) << c.path;
}

TEST(NumberList, ReadsSignedNumbers) {
    // Left-out numbers are compared by value, so +7 is dropped. The repeated 4 stays, as removing
    // duplicates is left to distinct_numbers.
    const std::vector<std::int64_t> leave_out = {7};
    EXPECT_EQ(parse_signed_numbers("4, x, +7, -2, 4", leave_out), (std::vector<std::int64_t>{4, -2, 4}));
    EXPECT_EQ(parse_signed_numbers("", {}), (std::vector<std::int64_t>{}));
    // 9223372036854775808 is one above the largest signed 64-bit number and is skipped, not
    // clamped. The lone minus, 12a and the empty pieces are skipped too, which leaves 3.
    EXPECT_EQ(parse_signed_numbers(" , -, 9223372036854775808, 12a, 3 ,", {}), (std::vector<std::int64_t>{3}));
}

TEST(NumberList, DistinctNumbersKeepTheirFirstPlace) {
    const std::vector<std::int64_t> numbers = {5, 3, 5, -1, 3, 0};
    EXPECT_EQ(distinct_numbers(numbers), (std::vector<std::int64_t>{5, 3, -1, 0}));
    EXPECT_TRUE(distinct_numbers({}).empty());
}

}  // namespace
