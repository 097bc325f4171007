// The external-data import's and export's catalog operations against the harness's MariaDB:
// a channel's data folder, the kinds of a table's columns, the codes and tracks that exist
// (asked in batches), the write of one element with its artists and change stamps, and the
// rows changed since a time.

#include "catalog/mysql/extdata_db/extdata_ops.hpp"
#include "catalog/server_catalog.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>

namespace extdata_ops_test {

using namespace nuv::catalog;
using extdata::CodeTrack;
using extdata::ColumnKind;
using nuv::domain::DateTime;
using nuv::domain::Value;

// R1 uses its own songs and the common ones; TV takes its songs from R1. Clips carry columns
// of every kind here.
constexpr const char* kData = R"(
ALTER TABLE zn_songs MODIFY Title varchar(20) DEFAULT NULL;
ALTER TABLE zn_clips ADD K_tiny tinyint(4) DEFAULT 0, ADD K_decimal decimal(10,2) DEFAULT 0,
  ADD K_fraction datetime(3) DEFAULT NULL, ADD K_stamp timestamp NULL DEFAULT NULL, ADD K_name varchar(50),
  ADD K_time time DEFAULT NULL, ADD K_bit bit(1) DEFAULT NULL, ADD K_day date DEFAULT NULL;
INSERT INTO zn_channel (ID, Acronym, Name, Type, UseCommonChannel, RefChannel_Songs, PathImportData) VALUES
  (1, 'R1', 'Radio', 0, 1, NULL, '  D:\\Dati\\R1  '), (2, 'TV', 'Tele', 1, 0, 'R1', NULL);
INSERT INTO zn_songs (ID, Channel, Code, Track, Title, Category, Hide, CreationDate, ModifyDate, ImportDate) VALUES
  (1, 'R1', 'A1', 2, 'Uno', 'Rock', 0, '2024-01-10 10:00:00', NULL, '2024-01-01 00:00:00'),
  (2, 'R1', 'A1', 2, 'Uno bis', 'Pop', 0, '2024-01-01 00:00:00', '2024-02-01 00:00:00', '2024-01-01 00:00:00'),
  (3, 'R1', 'A1', 3, 'Tre', 'Jazz', 0, '2024-01-10 10:00:00', NULL, '2024-01-01 00:00:00'),
  (4, '', 'C1', NULL, 'Comune', 'Rock', 1, '2024-01-10 10:00:00', NULL, '2024-01-01 00:00:00'),
  (5, 'R1', 'B2', 0, 'Mai importata', 'Rock', 0, '2024-01-10 10:00:00', '2024-01-11 10:00:00', NULL),
  (6, 'R1', 'B3', 0, 'Vecchia', 'Pop', 0, '2023-01-10 10:00:00', '2023-05-01 00:00:00', '2023-01-01 00:00:00'),
  (7, 'R1', 'B4', 0, 'Importata dopo', 'Pop', 0, '2024-01-10 10:00:00', NULL, '2024-01-20 00:00:00'),
  (8, 'TV', 'A1', 2, 'Altro canale', 'Rock', 0, '2024-01-10 10:00:00', NULL, '2024-01-01 00:00:00');
)";

// The catalog is opened once for the suite with the rows of kData. Tests add songs under IDs and
// codes of their own and give them no ImportDate, which keeps them out of the results of
// RowsChangedSinceATime.
class ExtdataOpsTest : public nuv::testing::CatalogSuite<ExtdataOpsTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_extdata_ops", kData); }

    // Runs a statement outside the operations under test and returns the error text, or an empty
    // string when it worked, so a failed comparison prints the server's message. Each call takes a
    // connection from the pool, so a setting made for one session need not hold in the next call.
    static std::string run_sql(std::string_view sql) {
        auto conn = catalog_->backend().pool().acquire();
        if (!conn) return conn.error().message();
        auto done = (*conn)->execute_text(sql);
        return done ? std::string() : done.error().message();
    }

    // Builds a write request for channel R1. For an update, code and track are the key that picks
    // the rows; an insert takes its columns from values alone, so the insert tests repeat the code
    // there. Tests that expect no change stamp set another computer name, as PC9 may already have
    // some.
    static extdata::ExternalRowWrite song(std::string code, std::optional<std::int64_t> track, bool insert) {
        extdata::ExternalRowWrite request("songs");
        request.code = std::move(code);
        request.track = track;
        request.channel = "R1";
        request.computer = "PC9";
        request.insert = insert;
        return request;
    }
};

TEST_F(ExtdataOpsTest, DataFolderOfAChannel) {
    // The channel is found whatever the case of its name, and the spaces around the stored path
    // are removed.
    EXPECT_EQ(catalog_->imports().data_import_path("r1"), "D:\\Dati\\R1");
    for (const char* none : {"TV", "CMN", "ALL", "NOPE"}) EXPECT_EQ(catalog_->imports().data_import_path(none), "") << none;
}

TEST_F(ExtdataOpsTest, KindsOfColumns) {
    const auto columns = catalog_->imports().date_columns("clips");
    ASSERT_TRUE(columns) << columns.error();
    // The kind follows the type in the database: tinyint(4) counts as an integer but bit(1) as a
    // boolean, a decimal becomes a float, a date without a time is still DateTime, and a time
    // without a date is handled as text.
    const std::pair<const char*, ColumnKind> expected[] = {
        {"ID", ColumnKind::Integer},         {"Code", ColumnKind::Text},         {"MediaExist", ColumnKind::Boolean},
        {"ModifyDate", ColumnKind::DateTime}, {"K_tiny", ColumnKind::Integer},   {"K_decimal", ColumnKind::Float},
        {"K_fraction", ColumnKind::DateTime}, {"K_stamp", ColumnKind::DateTime}, {"K_name", ColumnKind::Text},
        {"K_time", ColumnKind::Text},         {"K_bit", ColumnKind::Boolean},    {"K_day", ColumnKind::DateTime},
    };
    for (const auto& [name, kind] : expected) {
        const auto found = std::find_if(columns->begin(), columns->end(),
                                        [&](const extdata::TableColumn& column) { return column.name == name; });
        ASSERT_NE(found, columns->end()) << name;
        EXPECT_EQ(found->kind, kind) << name;
    }
    EXPECT_EQ(columns->front().name, "ID");
    EXPECT_EQ(catalog_->imports().date_columns("songs_artist").error().message(), "tabella songs_artist sconosciuta");
}

TEST_F(ExtdataOpsTest, ExistingCodesAndTracks) {
    using Pairs = std::vector<CodeTrack>;
    // The search goes by code and not by pair. A1 is asked with tracks 2 and 7 and answers with
    // the tracks it really has, 2 and 3; matching them to the keys is left to the caller. C1 has a
    // NULL track, which is read as 0, and ZZ has no row and drops out.
    const Pairs keys{{"A1", 2}, {"C1", std::nullopt}, {"ZZ", 1}, {"A1", 7}};
    // The channel's rows and the common ones; tracks read because some key has one, and each
    // pair once (rows 1 and 2 share A1 and track 2).
    EXPECT_EQ(*catalog_->imports().existing_code_tracks("songs", keys, "R1"), (Pairs{{"A1", 2}, {"A1", 3}, {"C1", 0}}));
    // TV sees R1's songs.
    EXPECT_EQ(*catalog_->imports().existing_code_tracks("songs", Pairs{{"A1", std::nullopt}}, "TV"),
              (Pairs{{"A1", std::nullopt}}));
    EXPECT_EQ(*catalog_->imports().existing_code_tracks("songs", Pairs{{"C1", std::nullopt}}, "CMN"),
              (Pairs{{"C1", std::nullopt}}));
    EXPECT_TRUE(catalog_->imports().existing_code_tracks("songs", {}, "R1")->empty());
    EXPECT_EQ(catalog_->imports().existing_code_tracks("songs_artist", keys, "R1").error().message(), "tabella songs_artist sconosciuta");
    EXPECT_EQ(catalog_->imports().existing_code_tracks("songs", keys, "XX").error().message(), "database: canale XX non trovato");
}

// 1,200 keys go in three queries of 500, 500 and 200 keys, each with its distinct codes: a
// code given twice in the first batch is asked once.
TEST_F(ExtdataOpsTest, ManyKeysAreAskedInBatches) {
    // The general log is shared by the whole server and may hold statements of earlier runs. A
    // marker made from the clock lets the query below pick out the statements of this run.
    const std::string marker = fmt::format("XT{}-", std::chrono::system_clock::now().time_since_epoch().count());
    std::vector<CodeTrack> keys;
    // Key 1 repeats the code of key 0, so 0001 is not asked and the first 500 keys hold 499
    // distinct codes.
    for (int i = 0; i < 1200; ++i) keys.push_back({fmt::format("{}{:04}", marker, i == 1 ? 0 : i), std::nullopt});
    const auto batches = mysql::extdata_db::code_batches(keys);
    ASSERT_EQ(batches.size(), 3U);
    EXPECT_EQ(batches[0][0], marker + "0000");
    EXPECT_EQ(batches[0][1], marker + "0002");
    EXPECT_EQ(batches[2].back(), marker + "1199");

    // Each of the three batches has one code with a row: 0000, 0600 and 1199. The row 0001 belongs
    // to TV and its code is not asked, so it must not turn up.
    ASSERT_EQ(run_sql(fmt::format("INSERT INTO zn_songs (Channel, Code) VALUES ('R1', '{0}0000'), ('', '{0}0600'), "
                                  "('R1', '{0}1199'), ('TV', '{0}0001')",
                                  marker)),
              "");
    ASSERT_EQ(run_sql("SET GLOBAL log_output='TABLE'"), "");
    ASSERT_EQ(run_sql("SET GLOBAL general_log='ON'"), "");
    const auto found = catalog_->imports().existing_code_tracks("songs", keys, "R1");
    // Switched off before the result is checked, so that a failed look-up does not leave the
    // server logging.
    ASSERT_EQ(run_sql("SET GLOBAL general_log='OFF'"), "");
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(*found, (std::vector<CodeTrack>{{marker + "0000", std::nullopt},
                                              {marker + "0600", std::nullopt},
                                              {marker + "1199", std::nullopt}}));
    // Counts the codes in each logged statement by how much shorter it gets without the marker,
    // divided by the marker's length: 499 codes take away 499 times that length.
    const std::string counts = rows_of(
        fmt::format("mysql.general_log WHERE command_type IN ('Execute', 'Query') AND "
                    "CONVERT(argument USING utf8) LIKE 'SELECT Code FROM%{}%'",
                    marker),
        fmt::format("(LENGTH(argument) - LENGTH(REPLACE(argument, '{0}', ''))) DIV {1}", marker, marker.size()),
        "event_time, 1");
    EXPECT_EQ(counts, "499|\n500|\n200|\n");
}

// The worker's look-up: every row of the channel's view whose code equals a key's as the
// table compares them, paired with each code asked, in ID order; a track read as 0 when NULL;
// keys past the first batch found too.
TEST_F(ExtdataOpsTest, KeyReaderPairsEachRowWithTheCodesItEquals) {
    using extdata::KeyRow;
    // K1 and k1 differ in case alone and are equal for the table, so each of these two codes finds
    // rows 201, 202 and 203. Row 204 is TV's own and stays out.
    ASSERT_EQ(run_sql("INSERT INTO zn_songs (ID, Channel, Code, Track) VALUES (201, 'R1', 'K1', 1), (202, 'R1', 'k1', 1), "
                      "(203, '', 'K1', NULL), (204, 'TV', 'K1', 1), (205, 'R1', 'K2', 0)"),
              "");
    // The table and the channel are fixed here, and the reader can then be called with one set of
    // keys after another. An unknown table or channel fails on this call and not on the first
    // read.
    auto reader = catalog_->imports().key_reader("songs", "R1");
    ASSERT_TRUE(reader) << reader.error();
    std::vector<CodeTrack> keys{{"K1", 1}, {"k1", 1}, {"K1", 5}, {"K3", 2}};
    // These codes have no rows. They push K2 to place 525, past a batch of 500, so it is found
    // only if the later query runs and its rows are added to those of the first.
    for (int i = 0; i < 520; ++i) keys.push_back({fmt::format("KF{}", i), 0});
    keys.push_back({"K2", 0});
    const auto found = (*reader)(keys);
    ASSERT_TRUE(found) << found.error();
    // An entry holds the code asked, then the ID, code and track of the row. K1 is asked with
    // tracks 1 and 5 but pairs with each row once, and the track asked does not narrow the rows.
    EXPECT_EQ(*found, (std::vector<KeyRow>{{"K1", 201, "K1", 1},
                                           {"k1", 201, "K1", 1},
                                           {"K1", 202, "k1", 1},
                                           {"k1", 202, "k1", 1},
                                           {"K1", 203, "K1", 0},
                                           {"k1", 203, "K1", 0},
                                           {"K2", 205, "K2", 0}}));
    // Without a track in any key, none is read.
    EXPECT_EQ(*(*reader)(std::vector<CodeTrack>{{"K2", std::nullopt}}),
              (std::vector<KeyRow>{{"K2", 205, "K2", std::nullopt}}));
    EXPECT_TRUE((*reader)({})->empty());
    EXPECT_EQ(catalog_->imports().key_reader("songs_artist", "R1").error().message(), "tabella songs_artist sconosciuta");
    EXPECT_EQ(catalog_->imports().key_reader("songs", "XX").error().message(), "database: canale XX non trovato");
}

// An update limited to the rows its key found when it was looked up: only those that still
// have the key are written; none when it found none.
TEST_F(ExtdataOpsTest, AnUpdateOfTheRowsLookedUpWritesThoseThatStillHaveTheKey) {
    ASSERT_EQ(run_sql("INSERT INTO zn_songs (ID, Channel, Code, Track, Title) VALUES (301, 'R1', 'L1', 2, 'Prima'), "
                      "(302, 'R1', 'L1', 2, 'Seconda'), (303, 'R1', 'X9', 2, 'Cambiata')"),
              "");
    auto request = song("L1", 2, false);
    request.values = {{"Title", Value::text("Nuovo")}};
    // 301 has the key and is listed, so it is written. 302 has the key but is not listed, and 303
    // is listed but has another code, as after a change made since the look-up; both keep their
    // titles.
    request.ids = std::vector<std::int64_t>{301, 303};
    const auto written = catalog_->imports().write_external_rows(request);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(written->ids, (std::vector<std::int64_t>{301}));
    EXPECT_EQ(rows_of("zn_songs WHERE ID BETWEEN 301 AND 303", "ID, Title", "ID"),
              "301|Nuovo|\n302|Seconda|\n303|Cambiata|\n");

    // An empty list is not the same as no list. Without one the write goes to every row with the
    // key, as UpdateOfEveryRowWithTheKey shows; an empty one means the look-up found nothing, and
    // not even a stamp may be left.
    request.ids = std::vector<std::int64_t>{};
    request.computer = "PC5";
    const auto none = catalog_->imports().write_external_rows(request);
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->ids.empty());
    EXPECT_EQ(rows_of("table_last_update WHERE UPDATE_NAME='PC5'"), "");
}

TEST_F(ExtdataOpsTest, KeyConditions) {
    using mysql::extdata_db::key_condition;
    EXPECT_EQ(key_condition("A1", 2, "R1", false), "Code=? AND Track=? AND Channel=?");
    EXPECT_EQ(key_condition("A1", 2, "R1", true), "Code='A1' AND Track=2 AND Channel='R1'");
    // The quote in the code is doubled, so the text stays valid SQL. Without a track the condition
    // leaves the column out and does not ask for NULL.
    EXPECT_EQ(key_condition("O'Neil", std::nullopt, "", true), "Code='O''Neil' AND Channel=''");
    EXPECT_EQ(key_condition("A1", std::nullopt, "R1", false), "Code=? AND Channel=?");
}

TEST_F(ExtdataOpsTest, InsertOfASongWithItsArtists) {
    auto request = song("N1", 4, true);
    // Names are matched to the table's columns whatever their case and written as the table spells
    // them: title becomes Title. A name the table does not have is dropped without an error.
    request.values = {{"Code", Value::text("N1")},
                      {"title", Value::text("Nuova")},
                      {"Track", Value::integer(4)},
                      {"Channel", Value::text("R1")},
                      {"NoSuchColumn", Value::text("x")},
                      {"CreationDate", Value::date_time({2024, 3, 5, 14, 7, 9, 0})}};
    request.artists = std::vector<std::string>{"Bianchi", "Verdi"};
    const auto written = catalog_->imports().write_external_rows(request);
    ASSERT_TRUE(written) << written.error();
    ASSERT_EQ(written->ids.size(), 1U);
    const std::int64_t id = written->ids[0];
    EXPECT_EQ(written->statement, "INSERT INTO `zn_songs` (`Code`,`Title`,`Track`,`Channel`,`CreationDate`) VALUES "
                                  "('N1','Nuova',4,'R1','2024-03-05 14:07:09')");
    EXPECT_EQ(rows_of(fmt::format("zn_songs WHERE ID={}", id), "Code, Title, Track, Channel, CreationDate"),
              "N1|Nuova|4|R1|2024-03-05 14:07:09|\n");
    EXPECT_EQ(rows_of(fmt::format("zn_songs_artist WHERE IdSong={}", id), "Artist", "ID"), "Bianchi|\nVerdi|\n");
    // A write leaves two stamps, one for the table and one for the table in its channel, with the
    // channel in lower case.
    EXPECT_EQ(rows_of("table_last_update WHERE UPDATE_NAME='PC9'", "TABLE_NAME"), "zn_songs|\nzn_songs:r1|\n");

    // Clips take no artists; an insert without values still makes a row.
    extdata::ExternalRowWrite clip("clips");
    clip.channel = "";
    clip.computer = "PC8";
    clip.insert = true;
    clip.artists = std::vector<std::string>{"Nessuno"};
    const auto empty = catalog_->imports().write_external_rows(clip);
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(empty->statement, "INSERT INTO `zn_clips` () VALUES ()");
    EXPECT_EQ(rows_of(fmt::format("zn_clips WHERE ID={}", empty->ids.at(0)), "COUNT(*)"), "1|\n");
    EXPECT_EQ(rows_of("zn_songs_artist WHERE Artist='Nessuno'"), "");
    EXPECT_EQ(rows_of("table_last_update WHERE UPDATE_NAME='PC8'", "TABLE_NAME"), "zn_clips|\nzn_clips:cmn|\n");
}

TEST_F(ExtdataOpsTest, UpdateOfEveryRowWithTheKey) {
    // 101 and 102 have the full key. 103 differs in the track and 104 in the channel, so a
    // condition that lost either part would change one of them.
    ASSERT_EQ(run_sql("INSERT INTO zn_songs (ID, Channel, Code, Track, Title) VALUES "
                      "(101, 'R1', 'U1', 2, 'Prima'), (102, 'R1', 'U1', 2, 'Seconda'), (103, 'R1', 'U1', 5, 'Altra'), "
                      "(104, '', 'U1', 2, 'Comune')"),
              "");
    // The update replaces the artists and does not add to them: Vecchio must go from 101, and 102,
    // which had none, gets Rossi as well.
    ASSERT_EQ(run_sql("INSERT INTO zn_songs_artist (IdSong, Artist) VALUES (101, 'Vecchio')"), "");
    auto request = song("U1", 2, false);
    request.values = {{"Title", Value::text("Nuovo")}, {"Year", Value::integer(1999)}};
    request.artists = std::vector<std::string>{"Rossi"};
    const auto written = catalog_->imports().write_external_rows(request);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(written->ids, (std::vector<std::int64_t>{101, 102}));
    EXPECT_EQ(written->statement,
              "UPDATE `zn_songs` SET `Title`='Nuovo',`Year`=1999 WHERE Code='U1' AND Track=2 AND Channel='R1'");
    EXPECT_EQ(rows_of("zn_songs WHERE Code='U1'", "ID, Title, Year"),
              "101|Nuovo|1999|\n102|Nuovo|1999|\n103|Altra|0|\n104|Comune|0|\n");
    EXPECT_EQ(rows_of("zn_songs_artist WHERE IdSong IN (101, 102)", "IdSong, Artist", "ID"), "101|Rossi|\n102|Rossi|\n");

    // Without a track the key is code and channel; a key that matches no row writes nothing.
    request = song("U1", std::nullopt, false);
    request.values = {{"Year", Value::integer(2000)}};
    // A missing track matches any track, so 103 joins in. 104 stays out, since the channel is
    // still part of the key.
    EXPECT_EQ(catalog_->imports().write_external_rows(request)->ids, (std::vector<std::int64_t>{101, 102, 103}));
    request = song("NOBODY", 1, false);
    request.computer = "PC7";
    request.values = {{"Year", Value::integer(1)}};
    const auto none = catalog_->imports().write_external_rows(request);
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->ids.empty());
    EXPECT_EQ(rows_of("table_last_update WHERE UPDATE_NAME='PC7'"), "");
}

// A failure anywhere in the write leaves nothing of the element: a trigger that refuses an
// artist takes the song's row with it, and a text too long for its column writes nothing.
TEST_F(ExtdataOpsTest, AFailedWriteLeavesNothing) {
    // SQLSTATE 45000 is the general state for errors raised by stored code. The failure comes from
    // the server in the middle of the write, when the song's row is already there.
    ASSERT_EQ(run_sql("CREATE TRIGGER zn_refuse_artist BEFORE INSERT ON zn_songs_artist FOR EACH ROW "
                      "IF NEW.Artist = 'Rifiutato' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'artista rifiutato'; "
                      "END IF"),
              "");
    const std::string before = rows_of("zn_songs", "COUNT(*)");
    auto request = song("T1", std::nullopt, true);
    request.computer = "PC6";
    request.values = {{"Code", Value::text("T1")}, {"Title", Value::text("Trigger")}};
    // Buono comes first and is not refused, so there is an artist's row to undo as well as the
    // song's.
    request.artists = std::vector<std::string>{"Buono", "Rifiutato"};
    const auto refused = catalog_->imports().write_external_rows(request);
    // Dropped before the checks, so that a failed ASSERT does not leave the trigger in place for
    // later tests.
    ASSERT_EQ(run_sql("DROP TRIGGER zn_refuse_artist"), "");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "database: artista rifiutato");
    EXPECT_EQ(rows_of("zn_songs", "COUNT(*)"), before);
    EXPECT_EQ(rows_of("zn_songs_artist WHERE Artist='Buono'"), "");
    EXPECT_EQ(rows_of("table_last_update WHERE UPDATE_NAME='PC6'"), "");

    request.artists.reset();
    // kData narrows Title to 20 characters, so 21 are one too many. The message names the column
    // and the limit, unlike the trigger's error above, which starts with database.
    request.values = {{"Title", Value::text(std::string(21, 'x'))}};
    EXPECT_EQ(catalog_->imports().write_external_rows(request).error().message(), "Title: al massimo 20 caratteri");
    EXPECT_EQ(rows_of("zn_songs", "COUNT(*)"), before);
    request.table = "songs_artist";  // a table the catalog does not list
    EXPECT_EQ(catalog_->imports().write_external_rows(request).error().message(), "tabella songs_artist sconosciuta");
}

TEST_F(ExtdataOpsTest, RowsChangedSinceATime) {
    const DateTime since{2024, 1, 5, 0, 0, 0, 0};
    const auto ids = [](const std::vector<ColumnValues>& rows) {
        std::vector<std::int64_t> found;
        for (const ColumnValues& row : rows) found.push_back(*row.at("id").if_int());
        return found;
    };
    // Created or modified since, after the import; not row 5 (never imported), 6 (old) nor 7
    // (imported after its change); the common channel's row 4 too; not TV's row 8.
    const auto all = catalog_->imports().rows_changed_since("songs", "R1", since, {});
    ASSERT_TRUE(all) << all.error();
    // Row 1 was created on 10 January, after the limit of the 5th, and imported on the 1st, so it
    // counts. Row 2 was created before the limit but modified on 1 February. Row 7 was created on
    // the 10th but imported on the 20th, so nothing has changed since its import.
    EXPECT_EQ(ids(*all), (std::vector<std::int64_t>{1, 2, 3, 4}));
    const ColumnValues& first = all->front();
    EXPECT_EQ(first.at("title"), Value::text("Uno"));
    EXPECT_EQ(first.at("hide"), Value::boolean(false));
    EXPECT_EQ(first.at("creationdate"), Value::date_time({2024, 1, 10, 10, 0, 0, 0}));
    EXPECT_TRUE(first.at("modifydate").is_null());

    // Values of one filter are alternatives, and the filters must hold together. Row 3 falls out
    // as Jazz and row 4, though Rock, by Hide; a filter without values, as for Title, limits
    // nothing.
    const std::vector<extdata::ExportFilter> filters{
        {"Category", {Value::text("Rock"), Value::text("Pop")}}, {"Hide", {Value::boolean(false)}}, {"Title", {}}};
    EXPECT_EQ(ids(*catalog_->imports().rows_changed_since("songs", "R1", since, filters)), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(ids(*catalog_->imports().rows_changed_since("songs", "CMN", since, {})), (std::vector<std::int64_t>{4}));
    // A page at a time, after the last ID of the page before.
    EXPECT_EQ(ids(*catalog_->imports().rows_changed_since_page("songs", "R1", since, {}, 0, 3)),
              (std::vector<std::int64_t>{1, 2, 3}));
    // The last two arguments are the last ID seen and the page size. After ID 1 the filters leave
    // just row 2.
    EXPECT_EQ(ids(*catalog_->imports().rows_changed_since_page("songs", "R1", since, filters, 1, 3)),
              (std::vector<std::int64_t>{2}));
    // A page after the last row is empty and not an error, so a caller can stop on it.
    EXPECT_TRUE(catalog_->imports().rows_changed_since_page("songs", "R1", since, {}, 4, 3)->empty());
    EXPECT_EQ(catalog_->imports().rows_changed_since("songs", "XX", since, {}).error().message(),
              "database: canale XX non trovato");
    EXPECT_EQ(catalog_->imports().rows_changed_since("songs_artist", "R1", since, {}).error().message(), "tabella songs_artist sconosciuta");
}

}  // namespace extdata_ops_test
