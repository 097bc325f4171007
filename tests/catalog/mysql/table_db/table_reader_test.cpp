// The generic table reader and the detail tables against the harness's MariaDB: channels,
// computed and display columns, packets, detail rows, lookup lists and the statements'
// conditions.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/mysql/table_db/lookup_lists.hpp"
#include "catalog/mysql/table_db/table_reader.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"
#include "domain/text.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <set>

namespace {

using namespace nuv::catalog;
using mysql::DetailKey;
using mysql::MysqlCatalog;
using nuv::domain::DateTime;
using nuv::domain::LengthFormat;
using nuv::domain::Value;
using nuv::grid::ColumnKind;
using nuv::grid::GridData;
using nuv::testing::ScratchSchema;

// Runs the table reader against a real schema and compares its grids, SQL text and bound values
// with fixed expectations. The suite fills one schema from kData and opens one catalog over it,
// which the read, query, sql and bound helpers share, so the tests using it must leave its rows
// alone. Tests that need altered tables, other rows or a failing statement build a schema and a
// catalog of their own. The read helper passes kNow as the current time, which keeps the
// elapsed-time columns the same on each run.
const DateTime kNow{2024, 3, 10, 12, 0, 0, 0};

// The ids are fixed because the tests find rows by them. Some references lead nowhere: packet
// origin 9 and similar song 99 match no song, and rule 7 in the list of filter 1 has no row. The
// fallbacks for missing rows are checked on these.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, UseCommonChannel, RefChannel_Songs) VALUES
  (1, 'RAD', 'Radio', 0, 0, 0, NULL),
  (2, 'TV1', 'Tele', 2, 1, 1, 'RAD');
INSERT INTO zn_songs (ID, Channel, Title, Artist, MarkIn, MarkOut, Duration, Intro, Outtro, CopyR3,
                      LastPlay, LastPlay1, LastPlay2, LastPlay3, ValidityTo) VALUES
  (1, 'RAD', 'Uno', 'Modugno', 1000, 0, 180000, 5000, 500, '7',
   '2024-03-07 07:54:54', '2024-03-10 12:00:01', NULL, '2024-03-10 12:00:00', '2024-12-31'),
  (2, '', 'Due', 'Mina', 0, 120000, 130000, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL),
  (3, 'TV1', 'Tre', NULL, 0, 0, 0, 0, 0, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO zn_songs_artist (IdSong, Artist) VALUES (1, 'Modugno'), (1, 'Dalla'), (2, 'Mina');
INSERT INTO zn_origin (ID, Description) VALUES (7, 'Italia'), (8, 'Francia');
INSERT INTO zn_users (ID, User, Pwd, UserType) VALUES (1, 'anna', 'segreto', 'M');
INSERT INTO zn_song_packet (Channel, IdSongOrigin, IdSongSimilar, Title, Value) VALUES
  ('RAD', 1, 2, 'x', 'v2'), ('', 1, 3, 'x', 'v3'), ('TV1', 2, 1, 'y', 'v1'), ('RAD', 9, 99, 'Nove', 'altro');
INSERT INTO zn_artist_packet (ID, Channel, Artist, Value) VALUES
  (1, 'RAD', 'Dalla', 'Morandi'), (2, 'RAD', 'Dalla', 'Battisti'), (3, '', 'Mina', 'Celentano');
INSERT INTO zn_shows (ID, Channel, Title) VALUES (1, 'RAD', 'Mattino'), (2, 'RAD', 'Sera');
INSERT INTO zn_shows_episodes (ID, ID_Shows, Channel, Title, MarkIn, MarkOut, Duration) VALUES
  (10, 1, 'RAD', 'Lunedì', 100, 900, 1000), (11, 1, 'RAD', 'Martedì', 0, 0, 500), (12, 2, 'RAD', 'Venerdì', 0, 0, 1);
INSERT INTO zn_automation (ID, Channel, Name) VALUES (4, 'RAD', 'Logo grande');
INSERT INTO zn_settings (ID, Channel, Type, TableName, GroupName, Category, ID_Value, MixOut) VALUES
  (1, 'RAD', 0, 'songs', '', '', 4, 0), (2, 'RAD', 1, 'songs', '', '', 0, 1500), (3, '', 1, 'clips', '', '', 0, 900);
INSERT INTO zn_properties (ID, Channel, Description, GroupType) VALUES (1, 'RAD', 'Lenta', 0), (2, 'RAD', 'Veloce', 1);
INSERT INTO zn_rules (ID, Channel, Description) VALUES (1, 'RAD', 'Zeta'), (3, 'RAD', 'Alfa');
INSERT INTO zn_filters (ID, Channel, Description, RulesList) VALUES (1, 'RAD', 'Pop', '3, 1,7'), (2, 'RAD', 'Rock', NULL);
INSERT INTO zn_filters_detail (IDFilter, Element, ValueFrom) VALUES (1, 'CATEGORY', 'Lenti'), (1, 'GROUPNAME', 'Pop'),
  (1, 'CATEGORY', 'Altri');
INSERT INTO zn_manual_playlist (ID, Channel, Description) VALUES (1, 'RAD', '#FILL LIST#'), (2, 'RAD', 'Estate');
INSERT INTO zn_recyclebin (ID, DateTimeUTC, Filename) VALUES (1, '2024-07-01 10:00:00', 'a.mp3');
)";

// Schema and catalog are static and live as long as the suite, so a row changed by one test would
// be seen by the tests after it.
class TableReaderTest : public ::testing::Test {
protected:
    // The tables are created and filled before the catalog connects, since a catalog treats a
    // table that is absent at connection as unknown.
    static void SetUpTestSuite() {
        schema_ = new ScratchSchema("cat_reader");
        schema_->run(kData);
        mysql::CatalogOptions options;
        // The T: prefix marks a text that went through the translator: a caption T:Channel was
        // translated, while a plain Italia came from the rows as it is.
        options.translator = [](std::string_view word) { return "T:" + std::string(word); };
        auto catalog = mysql::connect(schema_->settings(), ChannelScope::all(), std::move(options));
        ASSERT_TRUE(catalog.has_value()) << catalog.error();
        // Ownership passes from the smart pointer to the static raw one; TearDownTestSuite deletes
        // it.
        catalog_ = catalog->catalog.release();
    }
    // The catalog goes first, while the schema it is connected to still exists. If the setup
    // stopped at its assertion, catalog_ is still null and deleting it does nothing.
    static void TearDownTestSuite() {
        delete catalog_;
        delete schema_;
    }

    // A failed read is recorded as a test failure and gives an empty grid, so the caller carries
    // on with its own checks instead of taking a value that is not there.
    static GridData read(TableRef table, std::string_view channel,
                         const std::optional<DetailKey>& detail = std::nullopt) {
        auto grid = mysql::read_table(catalog_->backend(), table, channel, detail, kNow);
        EXPECT_TRUE(grid.has_value()) << (grid ? "" : grid.error().message());
        return grid ? std::move(grid).value() : GridData{};
    }
    // Gives the statement with its values, so a test can check a condition the rows alone would
    // not reveal, such as one that happens to filter nothing out.
    static mysql::TableQuery query(TableRef table, std::string_view channel,
                                   const std::optional<DetailKey>& detail = std::nullopt) {
        auto query = mysql::table_query(catalog_->backend(), table, channel, detail);
        EXPECT_TRUE(query.has_value()) << (query ? "" : query.error().message());
        return query ? std::move(query).value() : mysql::TableQuery{};
    }
    // A bound channel shows as ? in this text and its value comes from bound; the number of a
    // detail key is written into the text itself, as in `Type`=1.
    static std::string sql(TableRef table, std::string_view channel,
                           const std::optional<DetailKey>& detail = std::nullopt) {
        return query(table, channel, detail).sql;
    }
    // The texts bound to the statement's '?', in order.
    static std::vector<Value> bound(TableRef table, std::string_view channel,
                                    const std::optional<DetailKey>& detail = std::nullopt) {
        return query(table, channel, detail).values;
    }

    static ScratchSchema* schema_;
    static MysqlCatalog* catalog_;
};
ScratchSchema* TableReaderTest::schema_ = nullptr;
MysqlCatalog* TableReaderTest::catalog_ = nullptr;

// The cell of a column by name, of the row whose id cell is the given id.
Value cell(const GridData& grid, std::int64_t id, std::string_view column) {
    const auto row = grid.find_row_by_value(Value::integer(id));
    const auto position = grid.column_index(column);
    // The failure is recorded before null is returned, so a test that expects a null cell cannot
    // pass merely because its row or column is missing.
    if (!row || !position) {
        ADD_FAILURE() << "no row " << id << " or no column " << column;
        return Value::null();
    }
    return grid.rows[*row].cells.at(*position);
}

// Being a set, the result ignores row order and also hides repeated ids, so a test that cares
// about the number of rows must look at rows.size(). An id cell that does not read as an integer
// counts as -1.
std::set<std::int64_t> ids(const GridData& grid) {
    std::set<std::int64_t> ids;
    const auto id = grid.column_index(grid.schema.id);
    for (const auto& row : grid.rows) ids.insert(row.cells.at(id.value()).as_i64().value_or(-1));
    return ids;
}

TEST_F(TableReaderTest, SongsWithTheirComputedColumns) {
    const GridData grid = read("songs", "RAD");
    EXPECT_EQ(ids(grid), (std::set<std::int64_t>{1}));
    EXPECT_EQ(grid.schema.id, "ID");
    // Cells belong to columns by position, so a row of another length would put values under the
    // wrong columns.
    for (const auto& row : grid.rows) EXPECT_EQ(row.cells.size(), grid.schema.columns.size());
    EXPECT_EQ(grid.schema.columns.front().name, "CHANNEL");
    EXPECT_EQ(grid.schema.columns.front().caption, "T:Channel");

    EXPECT_EQ(cell(grid, 1, "LengthMark"), Value::integer(179000));  // no MarkOut: Duration - MarkIn
    // The intro is counted from the mark in: 5000 - 1000 = 4000. The outtro's 500 lies before that
    // mark, and the result is held at 0 instead of going negative.
    EXPECT_EQ(cell(grid, 1, "IntroActual"), Value::integer(4000));
    EXPECT_EQ(cell(grid, 1, "OuttroActual"), Value::integer(0));    // the outro ends before the mark in
    // From 7 March 07:54:54 to kNow are 3 days, 4 hours, 5 minutes and 6 seconds. The day count is
    // padded to eight characters, so these texts sort in the same order as the times they stand
    // for.
    EXPECT_EQ(cell(grid, 1, "LastPlayDays"), Value::text("       3  04:05:06"));
    // LastPlay1 is one second after kNow and gives null. LastPlay3 equals kNow and gives zero, so
    // the present moment still counts as past.
    EXPECT_EQ(cell(grid, 1, "LastPlayDays1"), Value::null());        // in the future
    EXPECT_EQ(cell(grid, 1, "LastPlayDays2"), Value::null());
    EXPECT_EQ(cell(grid, 1, "LastPlayDays3"), Value::text("       0  00:00:00"));
    EXPECT_EQ(cell(grid, 1, "LastPlay"), Value::date_time({2024, 3, 7, 7, 54, 54, 0}));
    // A date stored without a time reads back as midnight.
    EXPECT_EQ(cell(grid, 1, "ValidityTo"), Value::date_time({2024, 12, 31, 0, 0, 0, 0}));
    // The names come from zn_songs_artist, as the song's own Artist holds just Modugno. Their
    // order is not fixed, so both are accepted.
    const std::string artists = cell(grid, 1, "ArtistList").to_text();
    EXPECT_TRUE(artists == "Modugno,Dalla" || artists == "Dalla,Modugno") << artists;

    const auto& columns = grid.schema.columns;
    const auto& days = columns.at(*grid.column_index("LastPlayDays"));
    // The column's kind is Date although its cells hold ready-made text; the display must pass
    // that text through unchanged.
    EXPECT_EQ(days.kind, ColumnKind::Date);
    EXPECT_EQ(nuv::grid::cell_display_text(days, cell(grid, 1, "LastPlayDays")), "       3  04:05:06");
    // The song stores the code 7, and the combo box's items, taken from zn_origin, turn it into
    // the description shown.
    const auto& origin = columns.at(*grid.column_index("COPYR3"));
    EXPECT_EQ(origin.kind, ColumnKind::ComboBox);
    EXPECT_EQ(nuv::grid::cell_display_text(origin, cell(grid, 1, "COPYR3")), "Italia");
    // Hidden is not the same as absent: the id cell is still in the row, and the cell helper finds
    // rows by it.
    const auto& id = columns.at(*grid.column_index("ID"));
    EXPECT_FALSE(id.visible);  // songs' layout does not show the id
    EXPECT_EQ(columns.at(*grid.column_index("MARKIN")).length->format, LengthFormat::Millisecond);
}

TEST_F(TableReaderTest, SongsOfEachChannelArgument) {
    // ALL reads the rows of every channel, while CMN reads those stored with an empty channel,
    // here song 2.
    EXPECT_EQ(ids(read("songs", "ALL")), (std::set<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(ids(read("songs", "CMN")), (std::set<std::int64_t>{2}));
    // TV1 takes its songs from RAD and also uses the common channel.
    const GridData tv = read("songs", "tv1");
    // The reference takes the place of TV1's own acronym here, so its own song 3 is left out. Song
    // 2 comes in through the common channel. The argument is also matched in lower case.
    EXPECT_EQ(ids(tv), (std::set<std::int64_t>{1, 2}));
    // The format follows the channel asked for, TV1, and not RAD, where song 1 is stored and which
    // shows milliseconds.
    EXPECT_EQ(tv.schema.columns.at(*tv.column_index("MARKIN")).length->format, LengthFormat::FramePal);
    // With a mark out set, the length is MarkOut - MarkIn, 120000 - 0, and the Duration of 130000
    // is not used.
    EXPECT_EQ(cell(tv, 2, "LengthMark"), Value::integer(120000));

    // An acronym without a row in zn_channel is an error, not an empty grid that would look like a
    // channel without songs.
    const auto unknown = mysql::read_table(catalog_->backend(), "songs", "QQQ", std::nullopt);
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().message(), "database: canale QQQ non trovato");
}

TEST_F(TableReaderTest, UsersNeverShowTheirPasswords) {
    const auto grid = catalog_->tables().read_table("users", "RAD");
    ASSERT_TRUE(grid.has_value()) << grid.error();
    ASSERT_EQ(grid->rows.size(), 1u);
    for (const auto& column : grid->schema.columns) EXPECT_FALSE(nuv::domain::equals_ascii_ci(column.name, "pwd"));
    // The values are searched too, because a password returned under another column name would get
    // past the check of the names.
    for (const auto& value : grid->rows[0].cells) EXPECT_NE(value.to_text(), "segreto");
    // The statement does not select the column at all, so the password is not fetched and then
    // dropped. The letters wd are common to the spellings Pwd and pwd.
    EXPECT_EQ(sql("users", "RAD").find("wd"), std::string::npos) << sql("users", "RAD");
}

TEST_F(TableReaderTest, SongPackets) {
    const GridData all = read("song_packet", "ALL");
    // Packets are grouped by origin song and the row's id is that song's, so the four stored
    // packets give three rows.
    EXPECT_EQ(ids(all), (std::set<std::int64_t>{1, 2, 9}));
    // Song 1 has a packet in RAD and one in the common channel, whose empty acronym is shown as
    // CMN.
    EXPECT_EQ(cell(all, 1, "Channel"), Value::text("CMN, RAD"));
    EXPECT_EQ(cell(all, 1, "Title"), Value::text("Uno"));
    // The similar songs 2 and 3 appear by their own titles, in the same order as their ids in
    // ListID.
    EXPECT_EQ(cell(all, 1, "List"), Value::text("Due, Tre"));
    EXPECT_EQ(cell(all, 1, "ListID"), Value::text("2, 3"));
    EXPECT_EQ(cell(all, 2, "List"), Value::text("Uno"));
    EXPECT_EQ(cell(all, 9, "Title"), Value::text("Nove"));  // no such song: the packet's own title
    // Similar song 99 does not exist either, so the packet's Value stands in for its title.
    EXPECT_EQ(cell(all, 9, "List"), Value::text("altro"));
    EXPECT_EQ(all.schema.columns.front().name, "ID");
    EXPECT_EQ(all.schema.columns.at(*all.column_index("TITLE")).width, 400u);

    // The channel condition applies before the grouping: song 1 keeps its row, but its list
    // shrinks to the common packet's Tre, and for RAD to Due.
    const GridData common = read("song_packet", "CMN");
    EXPECT_EQ(ids(common), (std::set<std::int64_t>{1}));
    EXPECT_EQ(cell(common, 1, "List"), Value::text("Tre"));
    const GridData radio = read("song_packet", "RAD");
    EXPECT_EQ(ids(radio), (std::set<std::int64_t>{1, 9}));
    EXPECT_EQ(cell(radio, 1, "List"), Value::text("Due"));
    EXPECT_EQ(ids(read("song_packet", "TV1")), (std::set<std::int64_t>{1, 2, 9}));

    // Without a channel condition the WHERE remains with 1=1. The artist packets have no WHERE at
    // all in the same case.
    EXPECT_NE(sql("song_packet", "ALL").find(" WHERE 1=1 GROUP BY"), std::string::npos);
    EXPECT_NE(sql("song_packet", "CMN").find(" WHERE p.Channel IN (?) GROUP BY"), std::string::npos);
    EXPECT_EQ(bound("song_packet", "CMN"), (std::vector<Value>{Value::text("")}));
    EXPECT_NE(sql("song_packet", "TV1").find(" WHERE p.Channel IN (?,?,?) GROUP BY"), std::string::npos);
    // Unlike the songs table, packets are read from the channel itself as well, then the common
    // one, then the referenced one. The order of the values must match the three placeholders.
    EXPECT_EQ(bound("song_packet", "TV1"), (std::vector<Value>{Value::text("TV1"), Value::text(""), Value::text("RAD")}));
}

TEST_F(TableReaderTest, ArtistPackets) {
    const GridData all = read("artist_packet", "ALL");
    // Packets are grouped by artist, and the row takes the id of the group's first packet: Dalla's
    // packets 1 and 2 become row 1.
    EXPECT_EQ(ids(all), (std::set<std::int64_t>{1, 3}));
    EXPECT_EQ(cell(all, 1, "Channel"), Value::text("RAD"));
    // Morandi comes before Battisti, following packet ids 1 and 2 and not the alphabet. ListID is
    // joined without the blank that song packets have.
    EXPECT_EQ(cell(all, 1, "List"), Value::text("Morandi, Battisti"));
    EXPECT_EQ(cell(all, 1, "ListID"), Value::text("1,2"));
    EXPECT_EQ(cell(all, 3, "Channel"), Value::text("CMN"));
    EXPECT_EQ(ids(read("artist_packet", "CMN")), (std::set<std::int64_t>{3}));
    EXPECT_EQ(ids(read("artist_packet", "RAD")), (std::set<std::int64_t>{1}));
    EXPECT_EQ(sql("artist_packet", "ALL").find("WHERE"), std::string::npos);
}

TEST_F(TableReaderTest, DetailRowsOfOneParent) {
    // The caller names the parent table; the reader finds the detail table shows_episodes and its
    // key column ID_Shows from it.
    const auto episodes = catalog_->tables().read_detail_table("shows", 1, "ALL");
    ASSERT_TRUE(episodes.has_value()) << episodes.error();
    EXPECT_EQ(ids(*episodes), (std::set<std::int64_t>{10, 11}));
    // Episode 10 has both marks, 900 - 100 = 800. Episode 11 has no mark out, so its Duration
    // counts instead, 500 - 0 = 500.
    EXPECT_EQ(cell(*episodes, 10, "TotLength"), Value::integer(800));
    EXPECT_EQ(cell(*episodes, 11, "TotLength"), Value::integer(500));
    EXPECT_EQ(ids(catalog_->tables().read_detail_table("shows", 2, "RAD").value()), (std::set<std::int64_t>{12}));
    // A parent id without detail rows gives an empty grid, not an error, even though show 3 itself
    // does not exist.
    EXPECT_TRUE(catalog_->tables().read_detail_table("shows", 3, "RAD").value().rows.empty());
    EXPECT_NE(sql("shows_episodes", "ALL", DetailKey{"ID_Shows", 42}).find(" WHERE `ID_Shows`=42"), std::string::npos);

    // The songs table exists but has no detail table, and that gives the same error as an unknown
    // name.
    const auto songs = catalog_->tables().read_detail_table("songs", 1, "ALL");
    ASSERT_FALSE(songs.has_value());
    EXPECT_EQ(songs.error(), CatalogError::unknown_table("songs"));
    EXPECT_EQ(songs.error().message(), "tabella songs sconosciuta");

    // This schema has the parent table but not its detail table; the error names shows_episodes,
    // the one that is absent, and not the name the caller passed.
    ScratchSchema bare("cat_reader_bare", ScratchSchema::Tables::None);
    bare.run("CREATE TABLE zn_channel (ID int, Acronym varchar(10)); CREATE TABLE zn_shows (ID int)");
    auto catalog = mysql::connect(bare.settings(), ChannelScope::all(), {});
    ASSERT_TRUE(catalog.has_value()) << catalog.error();
    const auto missing = catalog->catalog->tables().read_detail_table("shows", 1, "ALL");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "tabella shows_episodes sconosciuta");
}

TEST_F(TableReaderTest, SettingsDetailRowsTakeTheirGroupsLayout) {
    // The parent id of settings is a group and not a row: it is compared with Type, where 1
    // selects the transitions and 0 the automations.
    const auto mixes = catalog_->tables().read_detail_table("settings", 1, "RAD");
    ASSERT_TRUE(mixes.has_value()) << mixes.error();
    EXPECT_EQ(ids(*mixes), (std::set<std::int64_t>{2}));
    std::vector<std::string> shown;
    // Hidden columns are skipped because the layout of a group shows up in which columns are
    // visible and in their order.
    for (const auto& column : mixes->schema.columns)
        if (column.visible) shown.push_back(column.name);
    EXPECT_EQ(shown, (std::vector<std::string>{"ID", "TABLENAME", "GROUPNAME", "CATEGORY", "MIXOUT", "MODEMIXOUT"}));
    EXPECT_EQ(mixes->schema.columns.at(4).caption, "T:Transition Time");

    const auto graphics = catalog_->tables().read_detail_table("settings", 0, "RAD");
    ASSERT_TRUE(graphics.has_value()) << graphics.error();
    EXPECT_EQ(ids(*graphics), (std::set<std::int64_t>{1}));
    // The fifth column, MIXOUT in group 1, is NAME in group 0. Its value is looked up in
    // zn_automation through the row's ID_Value, here 4.
    EXPECT_EQ(graphics->schema.columns.at(4).name, "NAME");
    EXPECT_EQ(graphics->schema.columns.at(4).caption, "T:Automation");
    EXPECT_EQ(cell(*graphics, 1, "Name"), Value::text("Logo grande"));
    const auto& table = graphics->schema.columns.at(1);
    EXPECT_EQ(table.kind, ColumnKind::ComboBox);
    // The cell still holds songs; the combo box shows it as two words, each translated separately.
    EXPECT_EQ(nuv::grid::cell_display_text(table, cell(*graphics, 1, "TableName")), "T:Table T:Songs");

    // Settings always name their channel; every channel and the common one read the common
    // rows.
    EXPECT_EQ(ids(catalog_->tables().read_detail_table("settings", 1, "ALL").value()), (std::set<std::int64_t>{3}));
    EXPECT_NE(sql("settings", "CMN", DetailKey{"Type", 1}).find(" WHERE channel=? AND `Type`=1"), std::string::npos);
    // The common channel is stored as an empty acronym, so that is what gets bound, not the word
    // CMN.
    EXPECT_EQ(bound("settings", "CMN", DetailKey{"Type", 1}), (std::vector<Value>{Value::text("")}));
}

TEST_F(TableReaderTest, ChannelConditionsByTable) {
    // Properties of group 1 are clips', of any other group songs'.
    EXPECT_NE(sql("properties", "TV1", DetailKey{"GroupType", 1}).find(" WHERE (channel=? OR channel='') AND"),
              std::string::npos);
    // In kData TV1 refers to RAD for songs and to no channel for clips. Group 1 therefore binds
    // TV1 itself, and group 0 binds RAD.
    EXPECT_EQ(bound("properties", "TV1", DetailKey{"GroupType", 1}), (std::vector<Value>{Value::text("TV1")}));
    EXPECT_EQ(bound("properties", "TV1", DetailKey{"GroupType", 0}), (std::vector<Value>{Value::text("RAD")}));
    EXPECT_EQ(ids(catalog_->tables().read_detail_table("properties", 1, "RAD").value()), (std::set<std::int64_t>{2}));
    // No Channel column: no condition for one channel either.
    EXPECT_EQ(sql("recyclebin", "RAD").find("WHERE"), std::string::npos);
    EXPECT_EQ(sql("users", "RAD").find("WHERE"), std::string::npos);
    // A statement that ends right after the table name has no condition of any kind.
    EXPECT_TRUE(sql("songs", "ALL").ends_with(" FROM `zn_songs`")) << sql("songs", "ALL");

    // The playlist described as #FILL LIST# is left out of the rows, and the condition is there
    // for ALL as well, where no channel is compared.
    const GridData playlists = read("manual_playlist", "RAD");
    EXPECT_EQ(ids(playlists), (std::set<std::int64_t>{2}));
    EXPECT_NE(sql("manual_playlist", "ALL").find(" WHERE Description<>'#FILL LIST#'"), std::string::npos);
}

TEST_F(TableReaderTest, FiltersShowRuleNamesAndColors) {
    const GridData filters = read("filters", "RAD");
    // The stored list 3, 1,7 becomes names in alphabetical order, and rule 7, which has no row,
    // drops out. Column names are found in any letter case.
    EXPECT_EQ(cell(filters, 1, "ruleslist"), Value::text("Alfa, Zeta"));
    // A NULL rules list reads as empty text, whereas a color without detail rows, as for filter 2,
    // stays null.
    EXPECT_EQ(cell(filters, 2, "RulesList"), Value::text(""));
    // Filter 1 has two CATEGORY details, Lenti and Altri; the one inserted first gives the color,
    // not the first by name.
    EXPECT_EQ(cell(filters, 1, "ColorCategory"), Value::text("Lenti"));
    EXPECT_EQ(cell(filters, 1, "ColorGroup"), Value::text("Pop"));
    EXPECT_EQ(cell(filters, 2, "ColorGroup"), Value::null());
    const auto& table = filters.schema.columns.at(*filters.column_index("TABLE_ELEMENT"));
    // The codes here are full table names with their prefix, unlike the settings rows, which store
    // plain songs.
    EXPECT_EQ(table.items.at(0).code, Value::text("zn_songs"));
}

TEST_F(TableReaderTest, RecycleBinInLocalTime) {
    const char* saved = std::getenv("TZ");
    // The value is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    const std::string previous = saved ? saved : "";
    setenv("TZ", "Europe/Rome", 1);
    // The C library takes up a changed TZ for its local time conversions through tzset, so it is
    // called after the change and again after the restore.
    tzset();
    const GridData bin = read("recyclebin", "ALL");
    // TZ belongs to the whole process, so it is put back as soon as the read is done and before
    // the check. A variable that was not set before is removed again.
    if (saved) setenv("TZ", previous.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    EXPECT_EQ(cell(bin, 1, "DateTimeUTC"), Value::date_time({2024, 7, 1, 12, 0, 0, 0}));  // summer time: UTC+2
}

TEST_F(TableReaderTest, TextsOfFourByteCharactersReadBackAsStored) {
    ScratchSchema schema("cat_reader_mb4");
    // The server's older utf8 character set holds at most three bytes per character, so the column
    // must be utf8mb4 to store these titles at all.
    schema.run("ALTER TABLE zn_songs MODIFY Title varchar(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci");
    const std::vector<std::string> titles = {
        "smile \xF0\x9F\x98\x80 end",                                  // an emoji
        "\xE6\x9D\xB1 \xF0\xA0\xAE\xB7",                               // CJK of three and of four bytes
        "caf\x65\xCC\x81 \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB",  // combining accent, joined emoji
    };
    std::string values;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // Written as hexadecimal, so the test's own connection cannot change a byte.
        values += fmt::format("{}({}, 'RAD', X'", i == 0 ? "" : ",", i + 1);
        for (unsigned char c : titles[i]) values += fmt::format("{:02X}", c);
        values += "')";
    }
    schema.run("INSERT INTO zn_songs (ID, Channel, Title) VALUES " + values);
    auto catalog = mysql::connect(schema.settings(), ChannelScope::all(), {});
    ASSERT_TRUE(catalog.has_value()) << catalog.error();
    auto grid = mysql::read_table(catalog->catalog->backend(), "songs", "ALL", std::nullopt, kNow);
    ASSERT_TRUE(grid.has_value()) << grid.error();
    // The comparison is byte by byte: an e followed by a combining accent must not come back as
    // the single accented letter. Row ids start at 1, hence i + 1.
    for (std::size_t i = 0; i < titles.size(); ++i)
        EXPECT_EQ(cell(*grid, static_cast<std::int64_t>(i + 1), "Title"), Value::text(titles[i])) << i;
}

TEST_F(TableReaderTest, AnErrorInTheMiddleOfTheRowsIsAnErrorValue) {
    ScratchSchema schema("cat_reader_failing");
    // Two automations of one id: the name of the settings row that points at it is
    // ambiguous, which the server finds only when it reaches that row, thousands of rows
    // into the result.
    schema.run(R"(INSERT INTO zn_channel (ID, Acronym, Name) VALUES (1, 'RAD', 'Radio');
        ALTER TABLE zn_automation MODIFY ID int NOT NULL, DROP PRIMARY KEY;
        INSERT INTO zn_automation (ID, Channel, Name) VALUES (1, 'RAD', 'Logo'), (2, 'RAD', 'Sigla'),
          (2, 'RAD', 'Sigla bis');
        INSERT INTO zn_settings (ID, Channel, Type, TableName, ID_Value)
          SELECT seq, 'RAD', 0, 'songs', IF(seq = 3000, 2, 1) FROM seq_1_to_5000)");
    const DetailKey graphics{"Type", 0};
    auto catalog = mysql::connect(schema.settings(), ChannelScope::all(), {});
    ASSERT_TRUE(catalog.has_value()) << catalog.error();
    // Rows that arrived before the failing one must not come back as a shorter grid that looks
    // complete; the whole read turns into the server's error.
    const auto failed = mysql::read_table(catalog->catalog->backend(), "settings", "RAD", graphics, kNow);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), "database: Subquery returns more than 1 row");

    // The catalog's connections go on working: more reads than the pool has connections.
    schema.run("DELETE FROM zn_automation WHERE Name='Sigla bis'");
    for (int i = 0; i < 3; ++i) {
        const auto grid = mysql::read_table(catalog->catalog->backend(), "settings", "RAD", graphics, kNow);
        ASSERT_TRUE(grid.has_value()) << grid.error();
        // With one automation left for id 2, the same read gives all the rows, and settings row
        // 3000 finds its single name.
        EXPECT_EQ(grid->rows.size(), 5000u);
        EXPECT_EQ(cell(*grid, 3000, "Name"), Value::text("Sigla"));
    }
}

TEST_F(TableReaderTest, LookupLists) {
    ScratchSchema schema("cat_lookups");
    // The id column becomes text so that it can hold codes that are no proper integer.
    schema.run(R"(ALTER TABLE zn_origin MODIFY ID varchar(30) NOT NULL;
        INSERT INTO zn_origin (ID, Description) VALUES (' 12 ', 'Dodici'), ('x1', 'Lettera'), ('+', 'Segno'),
          ('', 'Vuoto'), ('99999999999999999999', 'Troppo'), ('-4', NULL);
        INSERT INTO zn_programdetails (ID, Typology, Details) VALUES (1, 'Music', '  '), (2, 'Music', 'Live'),
          (3, NULL, 'Solo'))");
    auto catalog = mysql::connect(schema.settings(), ChannelScope::all(), {});
    ASSERT_TRUE(catalog.has_value()) << catalog.error();
    using nuv::catalog::library::SpecLookup;
    using Items = std::vector<nuv::grid::ValueItem>;
    const auto lists = mysql::lookup_list(catalog->catalog->backend(), "songs");
    // The list opens with a 0 item of empty text. The padded 12 is trimmed and -4 is kept, its
    // NULL description read as empty. The codes x1, +, the empty one and the number too large for
    // 64 bits are left out.
    EXPECT_EQ(lists.at(SpecLookup::Origin), (Items{{Value::integer(0), "", std::nullopt},
                                                   {Value::integer(12), "Dodici", std::nullopt},
                                                   {Value::integer(-4), "", std::nullopt}}));
    // An empty table still has an entry, holding the 0 item alone, while a table that is gone has
    // no entry at all.
    EXPECT_EQ(lists.at(SpecLookup::Nationality), (Items{{Value::integer(0), "", std::nullopt}}));
    // Details that are blank add no brackets, so item 1 is plain Music. A NULL typology counts as
    // empty text, which leaves the blank in front of (Solo).
    EXPECT_EQ(lists.at(SpecLookup::ProgramDetails), (Items{{Value::integer(0), "", std::nullopt},
                                                           {Value::integer(1), "Music", std::nullopt},
                                                           {Value::integer(2), "Music (Live)", std::nullopt},
                                                           {Value::integer(3), " (Solo)", std::nullopt}}));
    EXPECT_TRUE(mysql::lookup_list(catalog->catalog->backend(), "origin").empty());  // its layout has no lookup

    schema.run("DROP TABLE zn_nationality");  // present at connection, gone now: left out
    EXPECT_FALSE(mysql::lookup_list(catalog->catalog->backend(), "songs").contains(SpecLookup::Nationality));
}

}  // namespace
