// Manual playlists and the Filler against the harness's MariaDB: a playlist read with the
// rows its items play (one statement per element table as the rows spell it), the
// intermission kept as the desktop program stored it, the search of a channel's playlist by
// description, the segments of programs, and the save with its refusals, the stored rows
// reused by position, the Filler deleted when saved empty, the stamps, the notices for the
// marker updater with the log lines, and that a failure anywhere inside the transaction
// leaves every row as it was.

#include "catalog/mysql/manualpl_db/manual_playlist_reading.hpp"
#include "catalog/mysql/manualpl_db/manual_playlist_save.hpp"

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace manual_playlist_storage_test {

using namespace nuv::catalog;
using nuv::domain::DateTime;

// Channels R1 and TV1, and R2, which plays R1's playlists. Playlist 1 of R1 names the songs
// in two letter cases, the same song twice, a song that is gone, a table the database lacks
// and a note, with every IntermissionType the tables hold; playlist 2 is common and empty;
// 3 and 4 share a description in R1, 5 has it in TV1; 6 is R1's Filler.
constexpr const char* kRows = R"(
INSERT INTO zn_channel (ID, Acronym, Name, RefChannel_Playlist) VALUES
  (1, 'R1', 'Radio 1', NULL), (2, 'TV1', 'Tele 1', NULL), (3, 'R2', 'Radio 2', 'R1');
INSERT INTO zn_songs (ID, Channel, Title) VALUES (7, 'R1', 'Canzone'), (8, 'R1', 'Altra');
INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title) VALUES
  (51, 5, 2, 'Seconda'), (52, 5, 1, 'Prima'), (53, 6, 1, 'Unica'), (54, 9, 1, 'Non chiesta');
INSERT INTO zn_manual_playlist (ID, Channel, Description, Duration, CreationDate, ModifyDate) VALUES
  (1, 'R1', 'Mattino', 420000, '2024-01-02 03:04:05', '2024-02-03 04:05:06'),
  (2, '', 'Vuota', NULL, NULL, NULL),
  (4, 'R1', 'Doppia', 0, NULL, NULL), (3, 'R1', 'Doppia', 0, NULL, NULL), (5, 'TV1', 'Doppia', 0, NULL, NULL),
  (6, 'R1', '#FILL LIST#', 0, NULL, NULL);
INSERT INTO zn_manual_playlist_detail (ID, ID_Parent, Position, Table_Element, ID_Element, Title, Note, Category,
    Duration, Adjustable, Chain, ModifiedByUser, IntermissionType, IntermissionStartAt, MarkIn, Volume,
    RefrainMixOut) VALUES
  (101, 1, 1, 'zn_songs', 7, 'Canzone mia', 'nota', 'Pop', 180000, 1, 0, 1, 1, 3600000, 100, 90, 22),
  (102, 1, 2, 'ZN_SONGS', 7, 'Canzone', '', '', 0, NULL, 1, 0, 0, 0, 0, 100, 0),
  (103, 1, 3, 'NOTE', 0, 'Una nota', 'testo', '', 0, 0, 0, 0, 2, 0, 0, 100, 0),
  (105, 1, 4, 'zn_songs', 7, 'Canzone', '', '', 0, 0, 0, 0, 3, 0, 0, 100, 0),
  (100, 1, 4, 'zn_gone', 5, 'Sparita', '', '', 5000, 0, 0, 0, NULL, 0, 0, 100, 0),
  (106, 1, 5, 'ZN_SONGS', 404, 'Cancellata', '', '', 0, 0, 0, 0, 0, 0, 0, 100, 0),
  (107, 1, 6, 'zn_songs', 8, 'Altra', '', '', 0, 0, 0, 0, 0, 0, 0, 100, 0);
)";

constexpr DateTime kCreated{2024, 5, 10, 9, 0, 0, 0};
constexpr DateTime kNow{2024, 5, 10, 10, 0, 0, 0};
constexpr const char* kMarker = "BNS-CFW-7";

class ManualPlaylistStorageTest : public nuv::testing::CatalogSuite<ManualPlaylistStorageTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_manual_playlist_storage", kRows); }
    void SetUp() override {
        ASSERT_TRUE(catalog_);
        schema_->run("DELETE FROM table_last_update; DELETE FROM table_commands");
    }
    // Every table a save touches, to compare before and after a refused one.
    static std::string snapshot() {
        return rows_of("zn_manual_playlist") + rows_of("zn_manual_playlist_detail") + stamps() + notices();
    }
    // The stored rows of a playlist in Position order: the ID as `id` shows it, Position and
    // the element.
    static std::string detail_of(std::int64_t playlist, std::string_view id = "ID") {
        return rows_of("zn_manual_playlist_detail WHERE ID_Parent=" + std::to_string(playlist),
                       std::string(id) + ", Position, Table_Element, ID_Element, Title", "Position, ID");
    }
    static std::string head_of(std::int64_t playlist) {
        return rows_of("zn_manual_playlist WHERE ID=" + std::to_string(playlist),
                       "Channel, Description, Duration, CreationDate, ModifyDate");
    }
};

ManualPlaylistRow playlist_row(std::string table, std::int64_t id_element, std::string title) {
    ManualPlaylistRow row;
    row.table_element = std::move(table);
    row.id_element = id_element;
    row.title = std::move(title);
    return row;
}

ManualPlaylistSave save_of(std::optional<std::int64_t> id, std::string_view channel, std::string_view description,
                           std::span<const ManualPlaylistRow> rows = {}) {
    ManualPlaylistSave save;
    save.id = id;
    save.channel = channel;
    save.description = description;
    save.rows = rows;
    save.updater = "regia";
    save.creation_date = kCreated;
    save.modify_date = kNow;
    return save;
}

std::string notice(std::int64_t id, const char* channel) {
    return std::string(kMarker) + "|\"/TBL:zn_manual_playlist\" /ID:" + std::to_string(id) + " /CH:" + channel + "|\n";
}

const std::string kModified = "Record modified : UPDATE `zn_manual_playlist` SET Description=?,Duration=?,ModifyDate=? WHERE ID=";
const std::string kInserted =
    "Record inserted : INSERT INTO `zn_manual_playlist` (Channel,Description,Duration,CreationDate,ModifyDate) "
    "VALUES (?,?,?,?,?) (ID ";

// Com_select of the connection's session.
std::int64_t selects_run(nuv::db::Connection& conn) {
    auto count = conn.query("SHOW SESSION STATUS LIKE 'Com_select'");
    if (!count || !count->next()) {
        ADD_FAILURE() << "Com_select";
        return 0;
    }
    return nuv::db::column_i64(count->row(), nuv::db::ColumnRef(1));
}

// The SELECT statements that `read` runs on a connection of the catalog, less what reading
// the counter costs itself.
template <class Read>
std::int64_t selects_of(nuv::catalog::mysql::MysqlCatalog& catalog, Read read) {
    auto conn = catalog.backend().pool().acquire();
    if (!conn) {
        ADD_FAILURE() << conn.error().message();
        return -1;
    }
    const std::int64_t first = selects_run(**conn);
    const std::int64_t overhead = selects_run(**conn) - first;
    const std::int64_t before = selects_run(**conn);
    read(**conn);
    return selects_run(**conn) - before - overhead;
}

TEST_F(ManualPlaylistStorageTest, ReadsTheRowsWithTheElementsTheyPlay) {
    NUV_ASSERT_OK(const auto read, catalog_->compositions_and_playlists().read_manual_playlist(1));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->id, 1);
    EXPECT_EQ(read->channel, "R1");
    EXPECT_EQ(read->description, "Mattino");
    EXPECT_EQ(read->duration, 420000);
    EXPECT_EQ(read->creation_date, (DateTime{2024, 1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(read->modify_date, (DateTime{2024, 2, 3, 4, 5, 6, 0}));

    const struct {
        const char* table_element;
        std::int64_t id_element;
        const char* title;                        // the row's own
        std::optional<std::string> element;       // the element's title, none without one
        std::optional<std::int64_t> stored_type;  // IntermissionType as stored
        bool intermission;
    } expected[] = {
        {"zn_songs", 7, "Canzone mia", "Canzone", 1, true},
        {"ZN_SONGS", 7, "Canzone", "Canzone", 0, false},  // the other spelling has its copy too
        {"NOTE", 0, "Una nota", std::nullopt, 2, false},  // written by the desktop program
        {"zn_gone", 5, "Sparita", std::nullopt, std::nullopt, false},  // Position 4, then ID
        {"zn_songs", 7, "Canzone", "Canzone", 3, false},  // the same element again
        {"ZN_SONGS", 404, "Cancellata", std::nullopt, 0, false},  // gone
        {"zn_songs", 8, "Altra", "Altra", 0, false},
    };
    ASSERT_EQ(read->items.size(), std::size(expected));
    for (std::size_t i = 0; i < read->items.size(); ++i) {
        const ManualPlaylistItem& item = read->items[i];
        const auto& want = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(item.row.table_element, want.table_element);
        EXPECT_EQ(item.row.id_element, want.id_element);
        EXPECT_EQ(item.row.title, want.title);
        EXPECT_EQ(item.element.has_value(), want.element.has_value());
        if (item.element) {
            EXPECT_EQ(item.element->at("title"), *want.element);
        }
        EXPECT_EQ(item.row.intermission_type, want.stored_type);
        EXPECT_EQ(item.row.intermission(), want.intermission);
    }

    // The row's own values: its marks (the columns the row leaves out at their defaults), a
    // NULL flag as false.
    const ManualPlaylistRow& first = read->items[0].row;
    EXPECT_EQ(first.note, "nota");
    EXPECT_EQ(first.category, "Pop");
    EXPECT_EQ(first.duration, 180000);
    EXPECT_TRUE(first.adjustable);
    EXPECT_FALSE(first.chain);
    EXPECT_TRUE(first.modified_by_user);
    EXPECT_EQ(first.intermission_start_at, 3600000);
    MarkFields marks;
    marks.markin = 100;
    marks.volume = 90;
    marks.refrainmixout = 22;
    EXPECT_EQ(first.marks, marks);
    EXPECT_FALSE(read->items[1].row.adjustable);
    EXPECT_TRUE(read->items[1].row.chain);
    EXPECT_EQ(read->items[3].row.duration, 5000);
}

TEST_F(ManualPlaylistStorageTest, HeadsWithoutRowsAndPlaylistsNotThere) {
    NUV_ASSERT_OK(const auto common, catalog_->compositions_and_playlists().read_manual_playlist(2));
    ASSERT_TRUE(common.has_value());
    EXPECT_EQ(common->channel, "");
    EXPECT_EQ(common->description, "Vuota");
    EXPECT_EQ(common->duration, 0);
    EXPECT_EQ(common->creation_date, std::nullopt);
    EXPECT_TRUE(common->items.empty());
    for (const std::int64_t id : {404, 0, -1}) {
        NUV_ASSERT_OK(const auto none, catalog_->compositions_and_playlists().read_manual_playlist(id));
        EXPECT_FALSE(none.has_value()) << id;
    }
}

// An older detail table without some mark columns or without IntermissionType reads them
// as 0 and the rows as no intermission.
TEST_F(ManualPlaylistStorageTest, ColumnsTheDetailTableLacks) {
    // A schema of its own: connections keep the statements they prepared on a table whose
    // columns then change.
    nuv::testing::ScratchSchema older("cat_manual_playlist_older");
    older.run("ALTER TABLE zn_manual_playlist_detail DROP COLUMN IntermissionType, DROP COLUMN RefrainMixOut;"
              "INSERT INTO zn_manual_playlist (ID, Channel, Description) VALUES (1, 'R1', 'Vecchia');"
              "INSERT INTO zn_manual_playlist_detail (ID_Parent, Position, Table_Element, MarkIn) "
              "VALUES (1, 1, 'NOTE', 100)");
    auto catalog = nuv::testing::open_catalog(older);
    ASSERT_TRUE(catalog);
    NUV_ASSERT_OK(const auto read, catalog->compositions_and_playlists().read_manual_playlist(1));
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->items.size(), 1u);
    const ManualPlaylistRow& row = read->items[0].row;
    EXPECT_EQ(row.marks.refrainmixout, 0);
    EXPECT_EQ(row.marks.markin, 100);
    EXPECT_EQ(row.intermission_type, std::nullopt);
    EXPECT_FALSE(row.intermission());
}

// One statement per element table as the rows spell it: "zn_songs" and "ZN_SONGS" are two,
// the table the database lacks and the note cost none. Besides them: the head and the rows.
TEST_F(ManualPlaylistStorageTest, OneStatementPerSpellingOfAnElementTable) {
    const std::int64_t selects = selects_of(*catalog_, [](nuv::db::Connection& conn) {
        const auto read = mysql::manualpl_db::read_manual_playlist(catalog_->backend(), conn, 1);
        ASSERT_TRUE(read.has_value()) << read.error();
        EXPECT_TRUE(read->has_value());
    });
    EXPECT_EQ(selects, 4);
}

TEST_F(ManualPlaylistStorageTest, FindsTheLowestIdOfTheChannelsPlaylist) {
    const struct {
        const char* channel;
        const char* description;
        std::optional<std::int64_t> id;
    } cases[] = {
        {"R1", "Doppia", 3},  // 3 and 4 share it
        {"TV1", "Doppia", 5},
        {"R2", "Doppia", std::nullopt},
        {"", "Vuota", 2},
        {"R1", "#FILL LIST#", 6},
        {"TV1", "#FILL LIST#", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.channel) + " " + c.description);
        NUV_ASSERT_OK(const auto found, catalog_->compositions_and_playlists().find_manual_playlist(c.channel, c.description));
        EXPECT_EQ(found, c.id);
    }
}

TEST_F(ManualPlaylistStorageTest, SegmentsOfPrograms) {
    const std::vector<std::int64_t> programs = {6, 404, 5};
    NUV_ASSERT_OK(const auto segments, catalog_->compositions_and_playlists().segments_of(programs));
    std::vector<std::string> titles;
    for (const RowMap& segment : segments) titles.push_back(segment.at("title"));
    EXPECT_EQ(titles, (std::vector<std::string>{"Prima", "Seconda", "Unica"}));

    NUV_ASSERT_OK(const auto none, catalog_->compositions_and_playlists().segments_of({}));
    EXPECT_TRUE(none.empty());
    const std::int64_t selects = selects_of(*catalog_, [](nuv::db::Connection& conn) {
        const auto empty = mysql::manualpl_db::segments_of(catalog_->backend(), conn, {});
        ASSERT_TRUE(empty.has_value()) << empty.error();
        EXPECT_TRUE(empty->empty());
    });
    EXPECT_EQ(selects, 0);
}

// Rows are stored over the stored ones by position: the first are rewritten in place with
// every column, the surplus deleted, the rows beyond added. The head takes its description,
// length and date and keeps its channel and creation date; the log line shows the statement.
TEST_F(ManualPlaylistStorageTest, RowsStoredOverTheStoredOnes) {
    schema_->run(
        "INSERT INTO zn_manual_playlist (ID, Channel, Description, CreationDate) VALUES "
        "(10, 'R1', 'Tre righe', '2020-01-01 00:00:00');"
        "INSERT INTO zn_manual_playlist_detail (ID, ID_Parent, Position, Table_Element, ID_Element) "
        "VALUES (203, 10, 3, 'NOTE', 0), (201, 10, 1, 'zn_songs', 7), (202, 10, 2, 'zn_songs', 8)");
    ManualPlaylistRow full = playlist_row("zn_songs", 8, "Altra");
    full.note = "nota";
    full.category = "Rock";
    full.duration = 200000;
    full.adjustable = true;
    full.chain = true;
    full.modified_by_user = true;
    full.set_intermission(true);
    full.intermission_start_at = 5400000;
    for (std::size_t i = 0; i < mark_columns.size(); ++i) full.marks.*mark_columns[i].member = 1000 + static_cast<std::int64_t>(i);
    const std::vector<ManualPlaylistRow> two = {full, playlist_row("NOTE", 0, "Nota")};
    const std::vector<ManualPlaylistRow> three = {playlist_row("zn_songs", 7, "Canzone"), playlist_row("NOTE", 0, "A"),
                                                  playlist_row("NOTE", 0, "B")};
    const struct {
        const char* what;
        std::span<const ManualPlaylistRow> rows;
        std::string detail;  // an added row's id shown as "new"
    } cases[] = {
        {"two over three", two, "201|1|zn_songs|8|Altra|\n202|2|NOTE|0|Nota|\n"},
        {"three over two", three, "201|1|zn_songs|7|Canzone|\n202|2|NOTE|0|A|\nnew|3|NOTE|0|B|\n"},
        {"none", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ManualPlaylistSave save = save_of(10, "R1", "Tre righe estate", c.rows);
        save.duration = 210000;
        NUV_ASSERT_OK(const auto saved, catalog_->compositions_and_playlists().save_manual_playlist(save));
        EXPECT_EQ(saved.id, 10);
        EXPECT_EQ(saved.log, (std::vector<LogEntry>{{"R1", kModified + "10", 4}}));
        EXPECT_EQ(saved.notices, 0u);  // no marker command
        EXPECT_EQ(detail_of(10, "IF(ID<=203, ID, 'new')"), c.detail);
        if (c.rows.data() == two.data()) {
            EXPECT_EQ(rows_of("zn_manual_playlist_detail WHERE ID=201",
                              "ID_Parent, Note, Category, Duration, Adjustable, Chain, ModifiedByUser, "
                              "IntermissionType, IntermissionStartAt, MarkIn, Volume, ExecutionMode, RefrainMixOut"),
                      "10|nota|Rock|200000|1|1|1|1|5400000|1000|1010|1011|1021|\n");
            NUV_ASSERT_OK(const auto read, catalog_->compositions_and_playlists().read_manual_playlist(10));
            ASSERT_TRUE(read.has_value());
            ASSERT_EQ(read->items.size(), 2u);
            EXPECT_EQ(read->items[0].row, full);  // read back as it was saved
        }
    }
    EXPECT_EQ(head_of(10), "R1|Tre righe estate|210000|2020-01-01 00:00:00|2024-05-10 10:00:00|\n");
    EXPECT_EQ(stamps(),
              "zn_manual_playlist|REGIA|\nzn_manual_playlist:r1|REGIA|\nzn_manual_playlist_detail|REGIA|\n"
              "zn_manual_playlist_detail:r1|REGIA|\n");

    // The same values again within the second change no row: still no "not found".
    for (int time = 0; time < 2; ++time) {
        NUV_ASSERT_OK(const auto same, catalog_->compositions_and_playlists().save_manual_playlist(save_of(10, "R1", "Tre righe estate")));
        EXPECT_EQ(same.id, 10);
    }
}

// IntermissionType goes back as the row holds it: a stored 2, 3 or NULL survives a save that
// did not touch it; the user's marking writes 1, the unmarking 0.
TEST_F(ManualPlaylistStorageTest, IntermissionTypeKeptUnlessTheUserToggledIt) {
    schema_->run(
        "INSERT INTO zn_manual_playlist (ID, Channel, Description) VALUES (20, 'R1', 'Cinema');"
        "INSERT INTO zn_manual_playlist_detail (ID, ID_Parent, Position, Table_Element, IntermissionType) VALUES "
        "(301, 20, 1, 'NOTE', 1), (302, 20, 2, 'NOTE', 0), (303, 20, 3, 'NOTE', 2), (304, 20, 4, 'NOTE', 3), "
        "(305, 20, 5, 'NOTE', NULL), (306, 20, 6, 'NOTE', 2), (307, 20, 7, 'NOTE', 3), (308, 20, 8, 'NOTE', 1)");
    const struct {
        std::optional<bool> toggle;  // the user's marking, none when untouched
        const char* stored;          // IntermissionType after the save
    } rows[] = {
        {std::nullopt, "1"}, {std::nullopt, "0"}, {std::nullopt, "2"}, {std::nullopt, "3"},
        {std::nullopt, "NULL"}, {true, "1"}, {false, "0"}, {false, "0"},
    };
    NUV_ASSERT_OK(const auto read, catalog_->compositions_and_playlists().read_manual_playlist(20));
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->items.size(), std::size(rows));
    std::vector<ManualPlaylistRow> saved_rows;
    std::string expected;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        ManualPlaylistRow row = read->items[i].row;
        if (rows[i].toggle) row.set_intermission(*rows[i].toggle);
        saved_rows.push_back(std::move(row));
        expected += std::string(rows[i].stored) + "|\n";
    }
    NUV_ASSERT_OK(const auto saved, catalog_->compositions_and_playlists().save_manual_playlist(save_of(20, "R1", "Cinema", saved_rows)));
    EXPECT_EQ(rows_of("zn_manual_playlist_detail WHERE ID_Parent=20", "IFNULL(IntermissionType, 'NULL')", "Position"),
              expected);

    // A row the editor adds is no intermission until marked.
    EXPECT_EQ(ManualPlaylistRow{}.intermission_type, 0);
    EXPECT_FALSE(ManualPlaylistRow{}.intermission());
}

// A new playlist gets its id, its two dates, rows numbered from 1 and no notice even with a
// marker command; read back as stored.
TEST_F(ManualPlaylistStorageTest, ANewPlaylist) {
    const std::vector<ManualPlaylistRow> rows = {playlist_row("zn_songs", 7, "Canzone"), playlist_row("NOTE", 0, "N")};
    ManualPlaylistSave save = save_of(std::nullopt, "", "Nuova comune", rows);
    save.duration = 185000;
    save.marker_command = kMarker;
    NUV_ASSERT_OK(const auto saved, catalog_->compositions_and_playlists().save_manual_playlist(save));
    EXPECT_GT(saved.id, 6);
    const std::string id = std::to_string(saved.id);
    EXPECT_EQ(saved.log, (std::vector<LogEntry>{{"", kInserted + id + ")", 2}}));
    EXPECT_EQ(saved.notices, 0u);
    EXPECT_EQ(notices(), "");
    EXPECT_EQ(head_of(saved.id), "|Nuova comune|185000|2024-05-10 09:00:00|2024-05-10 10:00:00|\n");
    EXPECT_EQ(detail_of(saved.id, "'-'"), "-|1|zn_songs|7|Canzone|\n-|2|NOTE|0|N|\n");
    EXPECT_EQ(stamps(),
              "zn_manual_playlist|REGIA|\nzn_manual_playlist:cmn|REGIA|\nzn_manual_playlist_detail|REGIA|\n"
              "zn_manual_playlist_detail:cmn|REGIA|\n");

    NUV_ASSERT_OK(const auto read, catalog_->compositions_and_playlists().read_manual_playlist(saved.id));
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->items.size(), 2u);
    ASSERT_TRUE(read->items[0].element.has_value());
    EXPECT_EQ(read->items[0].element->at("title"), "Canzone");
    EXPECT_EQ(read->items[1].row.title, "N");
}

// A description is unique within the playlist's own channel, letter case ignored; the
// Filler's belongs to the Filler alone.
TEST_F(ManualPlaylistStorageTest, DescriptionsRefused) {
    schema_->run("INSERT INTO zn_manual_playlist (ID, Channel, Description) VALUES (30, 'R1', 'Sera'), "
                 "(31, '', 'Sera comune')");
    const struct {
        std::optional<std::int64_t> id;
        const char* channel;
        const char* description;
        bool filler;
        const char* refusal;  // none when saved
    } cases[] = {
        {std::nullopt, "R1", "SERA", false, "Descrizione già inserita"},
        {std::nullopt, "", "sera comune", false, "Descrizione già inserita"},
        {2, "", "SERA COMUNE", false, "Descrizione già inserita"},
        {std::nullopt, "R1", "#fill list#", false, "Descrizione riservata al Filler"},
        {30, "R1", " #FILL LIST# ", false, "Descrizione riservata al Filler"},
        {std::nullopt, "R1", "#FILL LIST#", true, "Descrizione già inserita"},  // R1 has its Filler
        {30, "R1", "sera", false, nullptr},           // its own
        {std::nullopt, "TV1", "Sera", false, nullptr},  // another channel
        {std::nullopt, "", "Sera", false, nullptr},     // the common channel is another one
        {std::nullopt, "R2", "Sera comune", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.channel) + " " + c.description);
        const std::vector<ManualPlaylistRow> rows = {playlist_row("NOTE", 0, "x")};
        ManualPlaylistSave save = save_of(c.id, c.channel, c.description, rows);
        save.filler = c.filler;
        const std::string before = snapshot();
        const auto saved = catalog_->compositions_and_playlists().save_manual_playlist(save);
        if (c.refusal) {
            ASSERT_FALSE(saved.has_value());
            EXPECT_EQ(saved.error().message(), c.refusal);
            EXPECT_EQ(snapshot(), before);
        } else {
            EXPECT_TRUE(saved.has_value()) << saved.error();
        }
    }
}

// A Filler saved without rows goes with its head: the log says so, the id is 0, the stamps
// are written and no notice is. A new one is inserted and deleted in the same transaction.
TEST_F(ManualPlaylistStorageTest, AFillerSavedEmptyIsDeleted) {
    schema_->run("INSERT INTO zn_manual_playlist (ID, Channel, Description) VALUES (40, 'TV1', '#FILL LIST#');"
                 "INSERT INTO zn_manual_playlist_detail (ID, ID_Parent, Position, Table_Element) VALUES "
                 "(401, 40, 1, 'NOTE'), (402, 40, 2, 'NOTE')");
    ManualPlaylistSave save = save_of(40, "TV1", "#FILL LIST#");
    save.filler = true;
    save.marker_command = kMarker;
    NUV_ASSERT_OK(const auto saved, catalog_->compositions_and_playlists().save_manual_playlist(save));
    EXPECT_EQ(saved.id, 0);
    EXPECT_EQ(saved.log, (std::vector<LogEntry>{{"TV1", kModified + "40", 4},
                                                {"TV1", "Record deleted : zn_manual_playlist ID 40", 7}}));
    EXPECT_EQ(saved.notices, 0u);
    EXPECT_EQ(notices(), "");
    EXPECT_EQ(head_of(40), "");
    EXPECT_EQ(detail_of(40), "");
    EXPECT_EQ(stamps(),
              "zn_manual_playlist|REGIA|\nzn_manual_playlist:tv1|REGIA|\nzn_manual_playlist_detail|REGIA|\n"
              "zn_manual_playlist_detail:tv1|REGIA|\n");

    ManualPlaylistSave new_filler = save_of(std::nullopt, "R2", "#FILL LIST#");
    new_filler.filler = true;
    NUV_ASSERT_OK(const auto gone, catalog_->compositions_and_playlists().save_manual_playlist(new_filler));
    EXPECT_EQ(gone.id, 0);
    ASSERT_EQ(gone.log.size(), 2u);
    const std::string inserted = gone.log[0].text.substr(kInserted.size());
    const std::string new_id = inserted.substr(0, inserted.size() - 1);
    EXPECT_EQ(gone.log[0], (LogEntry{"R2", kInserted + new_id + ")", 2}));
    EXPECT_EQ(gone.log[1], (LogEntry{"R2", "Record deleted : zn_manual_playlist ID " + new_id, 7}));
    EXPECT_EQ(head_of(std::stoll(new_id)), "");
}

// With a marker command, a playlist that existed tells every channel that plays it: every
// channel for a common one, else its own and the channel whose playlists' reference is it.
// An emptied playlist that is not the Filler still tells them; a database without
// table_commands saves with none.
TEST_F(ManualPlaylistStorageTest, NoticesForTheChannelsThatPlayAnExistingPlaylist) {
    schema_->run("INSERT INTO zn_manual_playlist (ID, Channel, Description) VALUES (50, '', 'Avvisi comune'), "
                 "(51, 'R1', 'Avvisi radio'), (52, 'TV1', 'Avvisi tele')");
    const std::vector<ManualPlaylistRow> rows = {playlist_row("NOTE", 0, "x")};
    const struct {
        std::int64_t id;
        const char* channel;
        bool with_rows;
        bool with_marker;
        std::string notices;
    } cases[] = {
        {50, "", true, true, notice(50, "R1") + notice(50, "TV1") + notice(50, "R2")},
        {51, "R1", true, true, notice(51, "R1") + notice(51, "R2")},  // R2 plays R1's playlists
        {52, "TV1", true, true, notice(52, "TV1")},
        {52, "TV1", false, true, notice(52, "TV1")},
        {50, "", true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notices);
        schema_->run("DELETE FROM table_commands");
        const std::string description = "Avvisi " + std::to_string(c.id);
        ManualPlaylistSave save = save_of(c.id, c.channel, description);
        if (c.with_rows) save.rows = rows;
        if (c.with_marker) save.marker_command = kMarker;
        NUV_ASSERT_OK(const auto saved, catalog_->compositions_and_playlists().save_manual_playlist(save));
        EXPECT_EQ(notices(), c.notices);
        EXPECT_EQ(saved.notices, static_cast<std::uint64_t>(std::count(c.notices.begin(), c.notices.end(), '\n')));
    }

    schema_->run("RENAME TABLE table_commands TO table_commands_gone");
    ManualPlaylistSave save = save_of(50, "", "Avvisi 50", rows);
    save.marker_command = kMarker;
    const auto saved = catalog_->compositions_and_playlists().save_manual_playlist(save);
    schema_->run("RENAME TABLE table_commands_gone TO table_commands");
    ASSERT_TRUE(saved.has_value()) << saved.error();
    EXPECT_EQ(saved->notices, 0u);
    EXPECT_EQ(detail_of(50, "'-'"), "-|1|NOTE|0|x|\n");
}

TEST_F(ManualPlaylistStorageTest, APlaylistDeletedMeanwhileChangesNothing) {
    const std::vector<ManualPlaylistRow> rows = {playlist_row("zn_songs", 7, "Canzone")};
    ManualPlaylistSave save = save_of(404, "R1", "Sparita", rows);
    save.marker_command = kMarker;
    const std::string before = snapshot();
    const auto saved = catalog_->compositions_and_playlists().save_manual_playlist(save);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().message(), "elemento non trovato (forse cancellato)");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ManualPlaylistStorageTest, AFailureInsideASaveChangesNothing) {
    schema_->run("INSERT INTO zn_manual_playlist (ID, Channel, Description) VALUES (60, 'R1', 'Rifiutata'), "
                 "(61, 'R2', '#FILL LIST#');"
                 "INSERT INTO zn_manual_playlist_detail (ID, ID_Parent, Position, Table_Element) VALUES "
                 "(601, 60, 1, 'NOTE'), (602, 60, 2, 'NOTE'), (603, 60, 3, 'NOTE'), (611, 61, 1, 'NOTE')");
    const std::vector<ManualPlaylistRow> rows = {playlist_row("NOTE", 0, "a"), playlist_row("NOTE", 0, "b")};
    const std::vector<ManualPlaylistRow> more = {rows[0], rows[1], rows[1], rows[1]};
    const auto signal = [](const char* when, const char* condition) {
        return std::string("CREATE TRIGGER refused ") + when + " FOR EACH ROW IF " + condition +
               " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'rifiutato'; END IF";
    };
    const struct {
        std::string trigger;
        std::optional<std::int64_t> id;
        std::span<const ManualPlaylistRow> rows;
        bool filler;
    } cases[] = {
        {signal("BEFORE UPDATE ON zn_manual_playlist_detail", "NEW.Position = 2"), 60, rows, false},
        {signal("BEFORE DELETE ON zn_manual_playlist_detail", "OLD.ID = 603"), 60, rows, false},
        {signal("BEFORE INSERT ON zn_manual_playlist_detail", "NEW.Position = 4"), 60, more, false},
        {signal("BEFORE INSERT ON zn_manual_playlist_detail", "NEW.Position = 2"), std::nullopt, rows, false},
        {signal("BEFORE DELETE ON zn_manual_playlist", "OLD.ID = 61"), 61, {}, true},
        {signal("BEFORE INSERT ON table_last_update", "NEW.TABLE_NAME = 'zn_manual_playlist'"), 60, rows, false},
        {signal("BEFORE INSERT ON table_commands", "TRUE"), 60, rows, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trigger);
        schema_->run(c.trigger);
        ManualPlaylistSave save = c.filler ? save_of(c.id, "R2", "#FILL LIST#", c.rows)
                                           : save_of(c.id, "R1", c.id ? "Rifiutata" : "Nuova rifiutata", c.rows);
        save.filler = c.filler;
        save.marker_command = kMarker;
        const std::string before = snapshot();
        const auto saved = catalog_->compositions_and_playlists().save_manual_playlist(save);
        schema_->run("DROP TRIGGER refused");
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(saved.error().message(), "database: rifiutato");
        EXPECT_EQ(snapshot(), before);
    }
}

// Either table missing when a catalog connects: nothing to read or find, and the save names
// the manual playlists before any statement.
TEST_F(ManualPlaylistStorageTest, MissingTables) {
    const struct {
        const char* table;
        bool found;  // find_manual_playlist needs the head only
    } cases[] = {{"zn_manual_playlist_detail", true}, {"zn_manual_playlist", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        schema_->run(std::string("RENAME TABLE ") + c.table + " TO gone_table");
        {
            auto bare = nuv::testing::open_catalog(*schema_);
            ASSERT_TRUE(bare);
            NUV_ASSERT_OK(const auto none, bare->compositions_and_playlists().read_manual_playlist(1));
            EXPECT_FALSE(none.has_value());
            NUV_ASSERT_OK(const auto found, bare->compositions_and_playlists().find_manual_playlist("R1", "Mattino"));
            EXPECT_EQ(found.has_value(), c.found);
            const auto saved = bare->compositions_and_playlists().save_manual_playlist(save_of(std::nullopt, "R1", "Senza tabelle"));
            ASSERT_FALSE(saved.has_value());
            EXPECT_EQ(saved.error().message(), "tabella manual_playlist sconosciuta");
        }
        schema_->run(std::string("RENAME TABLE gone_table TO ") + c.table);
    }
    schema_->run("RENAME TABLE zn_programs_segment TO gone_table");
    {
        auto bare = nuv::testing::open_catalog(*schema_);
        ASSERT_TRUE(bare);
        const std::vector<std::int64_t> programs = {5};
        NUV_ASSERT_OK(const auto segments, bare->compositions_and_playlists().segments_of(programs));
        EXPECT_TRUE(segments.empty());
    }
    schema_->run("RENAME TABLE gone_table TO zn_programs_segment");
}

}  // namespace manual_playlist_storage_test
