// The MySQL catalog core against the harness's MariaDB: connection, table list, channels,
// users and rights, stamps, sources, file users, filters and the start-up warnings.

#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "db/db_test_support.hpp"
#include "db/last_update.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace nuv::catalog;
using nuv::domain::DateTime;
using nuv::domain::LengthFormat;
using nuv::testing::ScratchSchema;
using mysql::MysqlCatalog;

// Runs the catalog against a live server and checks what its table, user and filter services
// return for known rows. Each test connects through open(), then queries the catalog or the
// backend beneath it. Tests that only read share one schema loaded with these three channels;
// those that insert rows or drop tables create their own, so no test sees another's changes.
// Several tests alter the schema after connecting, to tell what the catalog remembers from what it
// reads again.
constexpr const char* kChannels = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, UseCommonChannel, RefChannel_Songs)
VALUES (1, 'TV2', 'Tele Due', 2, 1, 0, NULL),
       (2, 'ABC', 'Radio Abc', 0, 1, 1, 'XYZ'),
       (3, 'XYZ', 'Radio Xyz', 1, 2, 0, NULL);
)";

// The shared schema_ must stay as SetUpTestSuite leaves it, because the tests that use it count on
// exactly the three channels of kChannels and may run in any order. A test that needs other rows
// should make a local ScratchSchema.
class MysqlCatalogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        schema_ = new ScratchSchema("cat_core");
        schema_->run(kChannels);
    }
    static void TearDownTestSuite() { delete schema_; }

    // Returns null after recording a failure, because a fatal assertion can't be used in a
    // function that returns a value. Callers therefore check the pointer before using it. Only the
    // catalog is kept from the connection result.
    static std::unique_ptr<MysqlCatalog> open(const ScratchSchema& schema, ChannelScope scope = ChannelScope::all(),
                                              mysql::CatalogOptions options = {}) {
        auto catalog = mysql::connect(schema.settings(), std::move(scope), std::move(options));
        EXPECT_TRUE(catalog.has_value()) << (catalog ? "" : catalog.error().message());
        return catalog ? std::move(catalog->catalog) : nullptr;
    }

    static ScratchSchema* schema_;
};
ScratchSchema* MysqlCatalogTest::schema_ = nullptr;

TEST_F(MysqlCatalogTest, TheTableListHoldsThePresentTables) {
    // Starts without the usual tables so that the list depends on these five alone. znxclips is
    // there because an underscore is a wildcard in LIKE: a pattern such as zn_% would take it in,
    // but the prefix has to match literally.
    ScratchSchema schema("cat_tables", ScratchSchema::Tables::None);
    schema.run("CREATE TABLE ZN_SONGS (ID int); CREATE TABLE zn_properties (ID int); "
               "CREATE TABLE zn_channel (ID int, Acronym varchar(10)); CREATE TABLE znxclips (ID int); "
               "CREATE TABLE other_clips (ID int)");
    auto catalog = open(schema);
    ASSERT_TRUE(catalog);
    // Three present tables give four entries, since zn_properties serves both songs and clips.
    // ZN_SONGS is found whatever its case and reported in lower case by present_tables.
    const std::vector<TableInfo> expected = {
        {"songs", "Canzoni", "Libreria"},
        {"properties_songs", "Proprietà canzoni", "Impostazioni"},
        {"properties_clips", "Proprietà clip", "Impostazioni"},
        {"channel", "Canali", "Impostazioni"},
    };
    EXPECT_EQ(catalog->tables().tables(), expected);
    EXPECT_EQ(catalog->backend().present_tables(),
              (std::vector<std::string>{"zn_channel", "zn_properties", "zn_songs"}));
    EXPECT_EQ(catalog->tables().database_name(), schema.name());
    EXPECT_EQ(catalog->tables().channel_choices(), (std::vector<ChannelChoice>{{"ALL", "<Tutti>"}, {"CMN", "<Comune>"}}));
    // All and Common need no channel, not even with an empty channel list.
    EXPECT_TRUE(mysql::connect(schema.settings(), ChannelScope::common(), {}).has_value());
    // With no channel rows to take flags from, the common choice falls back to milliseconds and
    // radio.
    const auto resolved = catalog->tables().resolve_channel("CMN");
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(*resolved, (ResolvedChannel{"CMN", LengthFormat::Millisecond, ChannelKind::Radio}));
}

TEST_F(MysqlCatalogTest, ConnectingNeedsTheScopesChannel) {
    auto abc = open(*schema_, ChannelScope::parse(" abc "));
    ASSERT_TRUE(abc);
    // The current channel is the argument without its spaces, in the case it was given, although
    // the stored acronym is ABC.
    EXPECT_EQ(abc->tables().current_channel(), "abc");
    auto missing = mysql::connect(schema_->settings(), ChannelScope::parse("QQQ"), {});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "database: canale QQQ non trovato");

    // The server's own error text must reach the caller behind the "database: " prefix, so only
    // the start of the message is compared.
    nuv::db::DbSettings wrong = schema_->settings();
    wrong.schema = "no_such_schema";
    auto refused = mysql::connect(wrong, ChannelScope::all(), {});
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().message().starts_with("database: Unknown database")) << refused.error();
}

TEST_F(MysqlCatalogTest, ChannelsAndTheirResolution) {
    auto catalog = open(*schema_);
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->tables().channel_choices(),
              (std::vector<ChannelChoice>{{"ALL", "<Tutti>"}, {"CMN", "<Comune>"}, {"TV2", "Tele Due"},
                                          {"ABC", "Radio Abc"}, {"XYZ", "Radio Xyz"}}));
    struct Case {
        std::string argument;
        std::optional<ResolvedChannel> expected;
    };
    // ABC has the same stored LengthFormat as TV2, 1, but its type is radio, so it gets
    // milliseconds where TV2 gets PAL frames. A resolved channel carries the stored acronym, not
    // the argument's spelling.
    const std::vector<Case> cases = {
        {"ALL", ResolvedChannel{"ALL", LengthFormat::FramePal, ChannelKind::Tv}},  // the first channel's flags
        {"abc", ResolvedChannel{"ABC", LengthFormat::Millisecond, ChannelKind::Radio}},  // radio: milliseconds
        {"xyz", ResolvedChannel{"XYZ", LengthFormat::FrameNtsc, ChannelKind::TvMusic}},
        {"nope", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(catalog->tables().resolve_channel(c.argument), c.expected) << c.argument;

    // ABC refers to XYZ for songs only, so for clips it answers with itself, in its stored case.
    // TV2 has a NULL reference and also answers with itself. ALL stands for no single channel and
    // gives nothing, as an unknown name does.
    EXPECT_EQ(catalog->tables().ref_channel("abc", "songs"), "XYZ");
    EXPECT_EQ(catalog->tables().ref_channel("abc", "clips"), "ABC");
    EXPECT_EQ(catalog->tables().ref_channel("TV2", "songs"), "TV2");
    EXPECT_EQ(catalog->tables().ref_channel("ALL", "songs"), std::nullopt);
    EXPECT_EQ(catalog->tables().ref_channel("nope", "songs"), std::nullopt);
}

TEST_F(MysqlCatalogTest, ReloadingChannelsKeepsTheListOnFailure) {
    ScratchSchema schema("cat_reload");
    schema.run("INSERT INTO zn_channel (ID, Acronym, Name) VALUES (1, 'RAD', 'Radio')");
    auto catalog = open(schema);
    ASSERT_TRUE(catalog);
    // Added after the catalog has loaded its channels, so the count of 2 proves that the reload
    // went back to the table.
    schema.run("INSERT INTO zn_channel (ID, Acronym, Name) VALUES (2, 'NEW', 'Nuovo')");
    catalog->tables().reload_channels();
    EXPECT_EQ(catalog->backend().channels().size(), 2u);
    // With the table gone the read fails. The reload must then leave the two known channels in
    // place instead of emptying the list.
    schema.run("DROP TABLE zn_channel");
    catalog->tables().reload_channels();
    EXPECT_EQ(catalog->backend().channels().size(), 2u);
}

TEST_F(MysqlCatalogTest, ChannelConditionsSelectRows) {
    ScratchSchema schema("cat_condition");
    // The acronym is O'B followed by one backslash. Row 3 lacks the quote and the backslash, and
    // row 4 has two backslashes, so either would show up if the text were altered on its way. Row
    // 2 has the empty channel and belongs to the result because UseCommonChannel is 1.
    schema.run(R"(INSERT INTO zn_channel (ID, Acronym, UseCommonChannel) VALUES (1, 'O''B\\', 1);
                  INSERT INTO zn_songs (ID, Channel) VALUES (1, 'O''B\\'), (2, ''), (3, 'OB'), (4, 'O''B\\\\'))");
    auto catalog = open(schema);
    ASSERT_TRUE(catalog);
    // Confirms that the acronym was stored as intended, so a later mismatch can only come from the
    // condition.
    ASSERT_EQ(catalog->backend().channels().at(0).acronym, "O'B\\");
    const auto selection = mysql::resolve_channel(catalog->backend().channels(), "O'B\\");
    ASSERT_TRUE(selection.has_value());
    NUV_ASSERT_OK(nuv::db::PooledConnection conn, catalog->backend().pool().acquire());
    // The same connection runs the query twice, first in its initial mode and then with
    // backslashes as plain characters. A bound code must select rows 1 and 2 both times, whatever
    // the mode does to literals.
    for (bool plain_backslashes : {false, true}) {
        if (plain_backslashes) {
            ASSERT_TRUE(conn->execute_text("SET SESSION sql_mode=CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')"));
        }
        const auto condition = mysql::channel_condition(*selection, "songs");
        ASSERT_TRUE(condition.has_value());
        NUV_ASSERT_OK(nuv::db::Rows rows, conn->query("SELECT GROUP_CONCAT(ID ORDER BY ID) FROM zn_songs WHERE " +
                                                          condition->sql,
                                                      condition->params()));
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(nuv::db::column_text(rows.row(), nuv::db::ColumnRef(0)), "1,2") << condition->sql;
    }
    conn->mark_broken();  // its session mode is not the pool's
}

TEST_F(MysqlCatalogTest, UsersAndRights) {
    ScratchSchema schema("cat_users");
    // bruno is inserted before anna so that the sorted result differs from the order of insertion.
    // The level 5 and the NULL level test two different ways of not being a usable right.
    schema.run(R"(
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('bruno', 'x', 'M'), ('anna', NULL, 'I');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES
  ('anna', 'RAD', 'MENU-DB', 5), ('anna', 'RAD', 'MENU-DB-SONGS', 2), ('anna', NULL, 'MENU-TOOLS', NULL),
  ('bruno', 'RAD', 'MENU-DB', 1);
)");
    auto catalog = open(schema);
    ASSERT_TRUE(catalog);
    NUV_ASSERT_OK(RightsSnapshot rights, catalog->users().users_and_rights());
    ASSERT_EQ(rights.users.size(), 2u);
    EXPECT_EQ(rights.users[0].user, "anna");
    // A NULL password reads as an empty one.
    EXPECT_EQ(rights.users[0].password, "");
    EXPECT_EQ(rights.users[0].user_type, "I");
    EXPECT_EQ(rights.users[1].password, "x");
    ASSERT_EQ(rights.rights.size(), 4u);
    // Ordered by user, channel, operation: NULL channel first.
    EXPECT_EQ(rights.rights[0].operation, "MENU-TOOLS");
    EXPECT_EQ(rights.rights[0].channel, "");
    EXPECT_EQ(rights.rights[0].level, 0);
    EXPECT_EQ(rights.rights[1].level, 0);  // 5 is no level
    EXPECT_EQ(rights.rights[2].level, 2);
    EXPECT_EQ(rights.rights[3].level, 1);

    // Only the 5 is counted. The NULL right also became level 0 above but raises no warning.
    const auto warnings = mysql::compatibility_warnings(catalog->backend());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "attenzione: 1 diritti in zn_userrights hanno un valore diverso da 0, 1 e 2 e valgono "
                           "come accesso pieno, per esempio anna / RAD / MENU-DB = 5");
}

TEST_F(MysqlCatalogTest, AMissingUsersTableMeansNoUsers) {
    ScratchSchema schema("cat_nousers");
    // The right for anna stays behind without a users table: it must still be returned, while the
    // user list is empty and the call succeeds.
    schema.run("DROP TABLE zn_users; DROP TABLE table_record_lock; "
               "INSERT INTO zn_userrights (User, Operation, Rights) VALUES ('anna', 'MENU-DB', 2)");
    auto catalog = open(schema);
    ASSERT_TRUE(catalog);
    NUV_ASSERT_OK(RightsSnapshot rights, catalog->users().users_and_rights());
    EXPECT_TRUE(rights.users.empty());
    ASSERT_EQ(rights.rights.size(), 1u);
    // Each missing table has its own warning, and the comparison fixes their order as well.
    EXPECT_EQ(mysql::compatibility_warnings(catalog->backend()),
              (std::vector<std::string>{
                  "attenzione: la tabella zn_users non c'è: nessun utente, si entra senza login",
                  "attenzione: la tabella table_record_lock non c'è: i record non vengono bloccati e due utenti "
                  "possono modificare lo stesso elemento insieme"}));
}

TEST_F(MysqlCatalogTest, LastUpdateReadsTheStampsThroughItsCache) {
    ScratchSchema schema("cat_stamps");
    schema.run(kChannels);
    // The keys join a table and a channel, here in mixed case. zn_songsx is a decoy: its name
    // starts with zn_songs and its stamp is the latest, so a loose prefix match would return
    // 23:00.
    schema.run(R"(INSERT INTO table_last_update VALUES ('zn_songs:CMN', 'X', '2024-03-05 10:00:00'),
                  ('ZN_SONGS:abc', 'X', '2024-03-05 10:05:00'), ('zn_songsx:ABC', 'X', '2024-03-05 23:00:00'))");
    auto catalog = open(schema);
    ASSERT_TRUE(catalog);
    const DateTime ten{2024, 3, 5, 10, 0, 0, 0};
    const DateTime ten_five{2024, 3, 5, 10, 5, 0, 0};
    // abc gets its own 10:05, later than the common 10:00. TV2 has no stamp of its own and gets
    // the common one. ALL takes the latest, and so does CMN, which gives 10:05 and not the 10:00
    // of its own key. An unknown channel or a table without stamps gives nothing.
    EXPECT_EQ(catalog->tables().last_update("songs", "abc"), ten_five);
    EXPECT_EQ(catalog->tables().last_update("songs", "TV2"), ten);
    EXPECT_EQ(catalog->tables().last_update("songs", "ALL"), ten_five);
    EXPECT_EQ(catalog->tables().last_update("songs", "CMN"), ten_five);
    EXPECT_EQ(catalog->tables().last_update("songs", "nope"), std::nullopt);
    EXPECT_EQ(catalog->tables().last_update("clips", "ALL"), std::nullopt);
    // Read at most every 10 seconds: a new stamp is not seen at once.
    schema.run("INSERT INTO table_last_update VALUES ('zn_clips', 'X', '2024-03-06 00:00:00')");
    // This holds only while less than 10 seconds have passed since the stamps were first read, so
    // nothing slow should be added in between.
    EXPECT_EQ(catalog->tables().last_update("clips", "ALL"), std::nullopt);
}

TEST_F(MysqlCatalogTest, SourcesFilesAndNames) {
    ScratchSchema schema("cat_files");
    // The names are chosen around the LIKE wildcards: one contains an underscore, one a percent
    // sign, and axb.wav differs from a_b.mp3 in a single letter and the extension.
    schema.run(R"(INSERT INTO zn_source (ID, Name, Path) VALUES (1, 'Musica', 'D:\\Music'), (2, 'Vuota', NULL);
                  INSERT INTO zn_songs (ID, Filename) VALUES (1, 'C:\\Music\\a_b.mp3'), (2, 'C:\\Music\\axb.wav'),
                                                             (3, 'plain.mp3'), (4, 'C:\\Music\\100%.mp3'))");
    auto catalog = open(schema);
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->tables().source_path(1), "D:\\Music");
    // A source with a NULL path gives an empty text, while an unknown id gives no value; callers
    // can tell the two apart.
    EXPECT_EQ(catalog->tables().source_path(2), "");
    EXPECT_EQ(catalog->tables().source_path(3), std::nullopt);
    // Stored paths match on their last part, and a name without a folder matches too. Wildcards
    // count as plain characters: a%b.mp3 must not find a_b.mp3, yet 100%.mp3 finds itself.
    EXPECT_TRUE(catalog->tables().table_uses_file("songs", "a_b.mp3"));
    EXPECT_FALSE(catalog->tables().table_uses_file("songs", "axb.mp3"));
    EXPECT_FALSE(catalog->tables().table_uses_file("songs", "a%b.mp3"));
    EXPECT_TRUE(catalog->tables().table_uses_file("songs", "plain.mp3"));
    EXPECT_TRUE(catalog->tables().table_uses_file("songs", "100%.mp3"));
    EXPECT_FALSE(catalog->tables().table_uses_file("clips", "plain.mp3"));
    EXPECT_FALSE(catalog->tables().table_uses_file("songs_artist", "plain.mp3"));  // not in the table list
    EXPECT_EQ(catalog->tables().table_name("Songs"), "zn_songs");
    // Short names go in and full table names come out, with blocks left out because the schema has
    // no such table.
    EXPECT_EQ(mysql::existing_tables(catalog->backend(), std::vector<std::string_view>{"blocks", "songs", "source"}),
              (std::vector<std::string>{"zn_songs", "zn_source"}));
    // Column names are compared without regard to case, and an unknown table answers false instead
    // of failing.
    EXPECT_TRUE(mysql::table_has_column(catalog->backend(), "zn_songs", "FILENAME"));
    EXPECT_FALSE(mysql::table_has_column(catalog->backend(), "zn_songs", "Artists"));
    EXPECT_FALSE(mysql::table_has_column(catalog->backend(), "zn_nothing", "ID"));

    schema.run("DROP TABLE zn_source");
    EXPECT_EQ(catalog->tables().source_path(1), std::nullopt);  // gone since the start: a failure gives none
}

TEST_F(MysqlCatalogTest, TranslatorAndLengthZeroes) {
    mysql::CatalogOptions options;
    options.translator = [](std::string_view text) { return "<" + std::string(text) + ">"; };
    options.length_zeroes = true;
    auto translated = open(*schema_, ChannelScope::all(), options);
    ASSERT_TRUE(translated);
    EXPECT_EQ(translated->tables().translate("Insert"), "<Insert>");
    EXPECT_TRUE(translated->backend().length_zeroes());
    // The setting can change after connecting, and the backend must see the new value at once.
    translated->tables().set_length_zeroes(false);
    EXPECT_FALSE(translated->backend().length_zeroes());
    // Without a translator the text comes back unchanged, even when it is empty.
    auto plain = open(*schema_);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->tables().translate("Insert"), "Insert");
    EXPECT_EQ(plain->tables().translate(""), "");
}

TEST_F(MysqlCatalogTest, ReadsFiltersWithTheirDetails) {
    ScratchSchema schema("cat_filters");
    // The rules list ' 3,3,0,-2,abc,7.9,' must come out as {3, 7}: the repeated 3, the 0, the
    // negative number, the word and the empty end are dropped, and 7.9 is cut to 7. Detail 11 is
    // inserted before detail 10 to show that details are returned by ID.
    schema.run(R"(
INSERT INTO zn_filters (ID, Channel, Description, Table_Element, Position, RulesList, ShufflePerc) VALUES
  (1, 'RAD', 'Hits', 'ZN_Songs', 3, ' 3,3,0,-2,abc,7.9,', 20),
  (2, NULL, NULL, 'Songs', NULL, NULL, NULL),
  (3, '', 'Short', 'zn', 0, '', 0);
INSERT INTO zn_filters_detail (ID, IDFilter, Element, ValueFrom, ValueTo, Exclude) VALUES
  (11, 1, 'YEAR', '1980', '1989', 0), (10, 1, 'GROUPNAME', 'Pop', NULL, NULL), (12, 2, 'MOOD', '1', '3', 1);
)");
    auto catalog = open(schema);
    ASSERT_TRUE(catalog);
    NUV_ASSERT_OK(auto hits, catalog->filters().read_filter(1));
    ASSERT_TRUE(hits.has_value());
    // ZN_Songs loses its prefix and becomes lower case. A NULL ValueTo reads as empty text and a
    // NULL Exclude as false.
    const Filter expected{"RAD", "Hits", 3, 20, "songs", {3, 7},
                          {{"GROUPNAME", "Pop", "", false}, {"YEAR", "1980", "1989", false}}};
    EXPECT_EQ(*hits, expected);
    NUV_ASSERT_OK(auto bare, catalog->filters().read_filter(2));
    ASSERT_TRUE(bare.has_value());
    // Without the prefix the name keeps its case, unlike in filter 1.
    EXPECT_EQ(bare->table_element, "Songs");
    EXPECT_TRUE(bare->rules.empty());
    EXPECT_EQ(bare->details.size(), 1u);
    NUV_ASSERT_OK(auto short_name, catalog->filters().read_filter(3));
    // "zn" is shorter than the prefix with its underscore and must pass through whole.
    EXPECT_EQ(short_name->table_element, "zn");
    // An unknown id is not an error: the call succeeds and the optional inside is empty.
    NUV_ASSERT_OK(auto none, catalog->filters().read_filter(99));
    EXPECT_FALSE(none.has_value());

    ScratchSchema no_details("cat_nodetails");
    // A missing details table only means a filter without details. Losing zn_filters itself,
    // further down, is an error, because then the filter can't be read at all.
    no_details.run("DROP TABLE zn_filters_detail; INSERT INTO zn_filters (ID, Description) VALUES (1, 'Solo')");
    auto other = open(no_details);
    ASSERT_TRUE(other);
    NUV_ASSERT_OK(auto alone, other->filters().read_filter(1));
    ASSERT_TRUE(alone.has_value());
    EXPECT_TRUE(alone->details.empty());
    no_details.run("DROP TABLE zn_filters");
    const auto failed = other->filters().read_filter(1);
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().message().starts_with("database: ")) << failed.error();
}

}  // namespace
