// Compositions against the harness's MariaDB: a composition read with the elements its rows
// play (one statement per element table, whatever the letter case the rows name it in), and
// the save with its refusals, the stored rows reused by position, the stamps, the notices
// for the marker updater with the log line, and that a failure anywhere inside the
// transaction leaves every row as it was.

#include "catalog/mysql/composition_db/composition_reading.hpp"
#include "catalog/mysql/composition_db/composition_save.hpp"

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

namespace composition_storage_test {

using namespace nuv::catalog;
using nuv::domain::DateTime;

// Channels R1 and TV1, and R2, which plays R1's compositions. Composition 1 of R1 names the
// songs in two letter cases, a song that is gone, a table the database lacks, a media row
// without an element id and commands; composition 2 is common and empty; detail rows of
// composition 404 have no head.
constexpr const char* kRows = R"(
INSERT INTO zn_channel (ID, Acronym, Name, RefChannel_Compositions) VALUES
  (1, 'R1', 'Radio 1', NULL), (2, 'TV1', 'Tele 1', NULL), (3, 'R2', 'Radio 2', 'R1');
INSERT INTO zn_source (ID, Name, Path) VALUES (3, 'Musica', '/srv/media'), (4, 'Spot', '/srv/spot');
INSERT INTO zn_songs (ID, Channel, Title, Source, Filename, ModifyDate, ValidityFrom, ValidityTo) VALUES
  (7, 'R1', 'Canzone', ' 3 ', 'pop/a.mp3', '2024-01-02 03:04:05', '2024-06-01', NULL),
  (8, 'R1', 'Altra', '9', 'b.mp3', NULL, NULL, NULL);
INSERT INTO zn_compositions (ID, Channel, Description, Category, GroupName, Duration, CreationDate, ModifyDate) VALUES
  (1, 'R1', 'Mattino', 'Jingle', 'Gruppo A', 480000, '2024-01-02 03:04:05', '2024-02-03 04:05:06'),
  (2, '', 'Vuota', NULL, NULL, 0, NULL, NULL);
INSERT INTO zn_compositions_detail (ID, IDComposition, Position, Table_Element, ID_Element, Duration, Mode, Command,
    ValidityTime, Chain, ValidityDayOfWeek, ValidityGroup, GainDB, Agc) VALUES
  (101, 1, 1, 'zn_songs', 7, 180000, 'F', '', 3, 1, 5, 2, -3, 1),
  (102, 1, 2, 'ZN_SONGS', 404, 0, 'B', 'FILE', 0, 0, 0, 0, 0, 0),
  (103, 1, 3, '', 0, 10000, 'B', 'WAIT', 0, NULL, 0, 0, 0, NULL),
  (104, 1, 4, 'ZN_SONGS', 8, 200000, 'F', 'file', 0, 0, 0, 0, 0, 0),
  (105, 1, 5, 'zn_gone', 5, 1000, 'F', '', 0, 0, 0, 0, 0, 0),
  (107, 1, 6, '', 0, 0, 'WB', 'END', 0, 0, 0, 0, 0, 0),
  (100, 1, 6, 'zn_clips', 0, 0, 'F', 'FILE', 0, 0, 0, 0, 0, 0),
  (106, 1, 7, 'zn_songs', 7, 180000, 'F', 'FILE', 0, 0, 0, 0, 0, 0),
  (110, 404, 1, 'zn_songs', 7, 0, 'F', '', 0, 0, 0, 0, 0, 0);
)";

constexpr DateTime kNow{2024, 5, 10, 10, 0, 0, 0};
constexpr const char* kMarker = "BNS-CFW-7";

class CompositionStorageTest : public nuv::testing::CatalogSuite<CompositionStorageTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_composition_storage", kRows); }
    void SetUp() override {
        ASSERT_TRUE(catalog_);
        schema_->run("DELETE FROM table_last_update; DELETE FROM table_commands");
    }
    // Every table a save touches, to compare before and after a refused one.
    static std::string snapshot() {
        return rows_of("zn_compositions") + rows_of("zn_compositions_detail") + stamps() + notices();
    }
    // The stored rows of a composition in Position order: the ID as `id` shows it, Position and
    // the values.
    static std::string detail_of(std::int64_t composition, std::string_view id = "ID") {
        return rows_of("zn_compositions_detail WHERE IDComposition=" + std::to_string(composition),
                       std::string(id) + ", Position, Table_Element, ID_Element, Duration, Mode, Command, ValidityTime, Chain, "
                       "ValidityDayOfWeek, ValidityGroup, GainDB, Agc",
                       "Position, ID");
    }
};

CompositionSaveRow save_row(std::string table, std::int64_t id_element, std::string command, CompositionMode mode,
                            std::int64_t duration = 0) {
    CompositionSaveRow row;
    row.table_element = std::move(table);
    row.id_element = id_element;
    row.command = std::move(command);
    row.mode = mode;
    row.duration = duration;
    return row;
}

CompositionSave save_of(std::optional<std::int64_t> id, std::string_view channel, std::string_view description,
                        std::span<const CompositionSaveRow> rows = {}) {
    CompositionSave save;
    save.id = id;
    save.channel = channel;
    save.description = description;
    save.rows = rows;
    save.updater = "regia";
    save.now = kNow;
    return save;
}

// Com_select of the connection's session.
std::int64_t selects_run(nuv::db::Connection& conn) {
    auto count = conn.query("SHOW SESSION STATUS LIKE 'Com_select'");
    if (!count || !count->next()) {
        ADD_FAILURE() << "Com_select";
        return 0;
    }
    return nuv::db::column_i64(count->row(), nuv::db::ColumnRef(1));
}

TEST_F(CompositionStorageTest, ReadsTheRowsWithTheirElements) {
    NUV_ASSERT_OK(const auto read, catalog_->compositions_and_playlists().read_composition(1));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->id, 1);
    EXPECT_EQ(read->channel, "R1");
    EXPECT_EQ(read->description, "Mattino");
    EXPECT_EQ(read->category, "Jingle");
    EXPECT_EQ(read->groupname, "Gruppo A");
    EXPECT_EQ(read->creation_date, (DateTime{2024, 1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(read->modify_date, (DateTime{2024, 2, 3, 4, 5, 6, 0}));

    const struct {
        const char* table_element;
        std::int64_t id_element;
        const char* command;
        const char* mode;
        std::optional<std::string> title;        // the element's, none without an element
        std::optional<std::string> source_path;  // the element's source folder
    } expected[] = {
        {"zn_songs", 7, "", "F", "Canzone", "/srv/media"},  // Source " 3 " is source 3
        {"ZN_SONGS", 404, "FILE", "B", std::nullopt, std::nullopt},  // gone
        {"", 0, "WAIT", "B", std::nullopt, std::nullopt},
        {"ZN_SONGS", 8, "file", "F", "Altra", std::nullopt},  // source 9 does not exist
        {"zn_gone", 5, "", "F", std::nullopt, std::nullopt},  // a table the database lacks
        {"zn_clips", 0, "FILE", "F", std::nullopt, std::nullopt},  // Position 6, then ID
        {"", 0, "END", "WB", std::nullopt, std::nullopt},
        {"zn_songs", 7, "FILE", "F", "Canzone", "/srv/media"},  // the same element again
    };
    ASSERT_EQ(read->rows.size(), std::size(expected));
    for (std::size_t i = 0; i < read->rows.size(); ++i) {
        const CompositionDetailRecord& row = read->rows[i];
        const auto& want = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(row.table_element, want.table_element);
        EXPECT_EQ(row.id_element, want.id_element);
        EXPECT_EQ(row.command, want.command);
        EXPECT_EQ(row.mode, want.mode);
        EXPECT_EQ(row.element.has_value(), want.title.has_value());
        if (row.element) {
            EXPECT_EQ(row.element->row.at("title"), *want.title);
            EXPECT_EQ(row.element->source_path, want.source_path);
        }
    }

    // The row's values; NULL flags read as false.
    const CompositionDetailRecord& first = read->rows[0];
    EXPECT_EQ(first.duration, 180000);
    EXPECT_EQ(first.validity_time, 3);
    EXPECT_TRUE(first.chain);
    EXPECT_EQ(first.validity_day_of_week, 5);
    EXPECT_EQ(first.validity_group, 2);
    EXPECT_EQ(first.gain_db, -3);
    EXPECT_TRUE(first.agc);
    EXPECT_EQ(read->rows[2].duration, 10000);
    EXPECT_FALSE(read->rows[2].chain);
    EXPECT_FALSE(read->rows[2].agc);

    // The element's row: the validity dates as days, every other column as stored.
    const RowMap& song = first.element->row;
    EXPECT_EQ(song.at("source"), " 3 ");
    EXPECT_EQ(song.at("filename"), "pop/a.mp3");
    EXPECT_EQ(song.at("validityfrom"), "20240601");
    EXPECT_EQ(song.at("validityto"), "");
    EXPECT_EQ(song.at("modifydate"), "2024-01-02 03:04:05");
    EXPECT_EQ(read->rows[3].element->row.at("modifydate"), "");
}

TEST_F(CompositionStorageTest, HeadsWithoutRowsAndCompositionsNotThere) {
    NUV_ASSERT_OK(const auto common, catalog_->compositions_and_playlists().read_composition(2));
    ASSERT_TRUE(common.has_value());
    EXPECT_EQ(common->channel, "");
    EXPECT_EQ(common->description, "Vuota");
    EXPECT_EQ(common->category, "");
    EXPECT_EQ(common->creation_date, std::nullopt);
    EXPECT_TRUE(common->rows.empty());
    for (const std::int64_t id : {404, 0, -1}) {
        NUV_ASSERT_OK(const auto none, catalog_->compositions_and_playlists().read_composition(id));
        EXPECT_FALSE(none.has_value()) << id;
    }
}

// One statement per element table whatever the letter case of its name: "zn_songs" and
// "ZN_SONGS" are read together, the missing table and the media row without an element id
// cost none. Besides them: the head, the rows and the sources.
TEST_F(CompositionStorageTest, OneStatementPerElementTable) {
    NUV_ASSERT_OK(auto conn, catalog_->backend().pool().acquire());
    // What reading the counter costs itself, if anything.
    const std::int64_t first = selects_run(*conn);
    const std::int64_t overhead = selects_run(*conn) - first;
    const std::int64_t before = selects_run(*conn);
    NUV_ASSERT_OK(const auto read, mysql::composition_db::read_composition(catalog_->backend(), *conn, 1));
    const std::int64_t after = selects_run(*conn);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(after - before - overhead, 4);
}

// Rows are stored over the stored ones by position: the first are rewritten in place, the
// surplus deleted, the rows beyond added; modes as their texts, flags as 0 and 1. The head
// takes its values and keeps its creation date; the log line shows the statement.
TEST_F(CompositionStorageTest, RowsStoredOverTheStoredOnes) {
    schema_->run(
        "INSERT INTO zn_compositions (ID, Channel, Description, CreationDate) VALUES "
        "(10, 'R1', 'Tre righe', '2020-01-01 00:00:00');"
        "INSERT INTO zn_compositions_detail (ID, IDComposition, Position, Table_Element, ID_Element, Mode, Command) "
        "VALUES (201, 10, 1, 'zn_songs', 7, 'F', ''), (202, 10, 2, 'zn_songs', 8, 'F', ''), "
        "(203, 10, 3, '', 0, 'F', 'END')");
    CompositionSaveRow flagged = save_row("zn_songs", 8, "FILE", CompositionMode::Foreground, 200000);
    flagged.validity_time = 3;
    flagged.chain = true;
    flagged.validity_day_of_week = 5;
    flagged.validity_group = 2;
    flagged.gain_db = -3;
    flagged.agc = true;
    const std::vector<CompositionSaveRow> two = {flagged, save_row("", 0, "WAIT", CompositionMode::Background, 10000)};
    const std::vector<CompositionSaveRow> three = {save_row("zn_songs", 7, "", CompositionMode::Foreground),
                                                   save_row("", 0, "WAIT END BACKGROUND", CompositionMode::Background),
                                                   save_row("", 0, "END", CompositionMode::WholeBackground)};
    const struct {
        const char* what;
        std::span<const CompositionSaveRow> rows;
        std::string detail;  // an added row's id shown as "new"
    } cases[] = {
        {"two over three", two,
         "201|1|zn_songs|8|200000|F|FILE|3|1|5|2|-3|1|\n202|2||0|10000|B|WAIT|0|0|0|0|0|0|\n"},
        {"three over two", three,
         "201|1|zn_songs|7|0|F||0|0|0|0|0|0|\n202|2||0|0|B|WAIT END BACKGROUND|0|0|0|0|0|0|\n"
         "new|3||0|0|WB|END|0|0|0|0|0|0|\n"},
        {"none", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CompositionSave save = save_of(10, "R1", "Tre righe estate", c.rows);
        save.category = "Jingle";
        save.groupname = "Estate";
        save.duration = 210000;
        NUV_ASSERT_OK(const auto saved, catalog_->compositions_and_playlists().save_composition(save));
        EXPECT_EQ(saved.id, 10);
        const std::vector<LogEntry> log = {
            {"R1",
             "Record modified : UPDATE `zn_compositions` SET Channel=?,Description=?,Category=?,Groupname=?,"
             "Duration=?,ModifyDate=? WHERE ID=10",
             4}};
        EXPECT_EQ(saved.log, log);
        EXPECT_EQ(saved.notices, 0u);  // no marker command
        EXPECT_EQ(detail_of(10, "IF(ID<=203, ID, 'new')"), c.detail);
    }
    EXPECT_EQ(rows_of("zn_compositions WHERE ID=10",
                      "Channel, Description, Category, GroupName, Duration, CreationDate, ModifyDate"),
              "R1|Tre righe estate|Jingle|Estate|210000|2020-01-01 00:00:00|2024-05-10 10:00:00|\n");
    EXPECT_EQ(stamps(),
              "zn_compositions|REGIA|\nzn_compositions:r1|REGIA|\nzn_compositions_detail|REGIA|\n"
              "zn_compositions_detail:r1|REGIA|\n");

    // The same values again within the second change no row: still no "not found".
    for (int time = 0; time < 2; ++time) {
        NUV_ASSERT_OK(const auto same, catalog_->compositions_and_playlists().save_composition(save_of(10, "R1", "Tre righe estate")));
        EXPECT_EQ(same.id, 10);
    }
}

TEST_F(CompositionStorageTest, ANewComposition) {
    const std::vector<CompositionSaveRow> rows = {save_row("zn_songs", 7, "", CompositionMode::Foreground, 180000),
                                                  save_row("", 0, "WAIT", CompositionMode::Background, 5000)};
    CompositionSave save = save_of(std::nullopt, "", "Nuova comune", rows);
    save.duration = 185000;
    NUV_ASSERT_OK(const auto saved, catalog_->compositions_and_playlists().save_composition(save));
    EXPECT_GT(saved.id, 2);
    const std::vector<LogEntry> log = {
        {"",
         "Record inserted : INSERT INTO `zn_compositions` (Channel,Description,Category,Groupname,Duration,"
         "CreationDate,ModifyDate) VALUES (?,?,?,?,?,?,?) (ID " +
             std::to_string(saved.id) + ")",
         2}};
    EXPECT_EQ(saved.log, log);
    const std::string id = std::to_string(saved.id);
    EXPECT_EQ(rows_of("zn_compositions WHERE ID=" + id, "Channel, Description, Duration, CreationDate, ModifyDate"),
              "|Nuova comune|185000|2024-05-10 10:00:00|2024-05-10 10:00:00|\n");
    EXPECT_EQ(rows_of("zn_compositions_detail WHERE IDComposition=" + id, "Position, Table_Element, Command, Mode",
                      "Position"),
              "1|zn_songs||F|\n2||WAIT|B|\n");
    EXPECT_EQ(stamps(),
              "zn_compositions|REGIA|\nzn_compositions:cmn|REGIA|\nzn_compositions_detail|REGIA|\n"
              "zn_compositions_detail:cmn|REGIA|\n");

    // Read back as it was stored.
    NUV_ASSERT_OK(const auto read, catalog_->compositions_and_playlists().read_composition(saved.id));
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->rows.size(), 2u);
    EXPECT_EQ(read->rows[0].element->row.at("title"), "Canzone");
    EXPECT_EQ(read->rows[1].duration, 5000);
}

// A description is unique within the channel and the common channel, letter case ignored; a
// common composition is compared with the common ones only; a composition keeps its own.
TEST_F(CompositionStorageTest, DescriptionTakenInTheChannelOrTheCommonChannel) {
    schema_->run("INSERT INTO zn_compositions (ID, Channel, Description) VALUES (20, '', 'Sigla comune'), "
                 "(21, 'R1', 'Sigla radio')");
    const struct {
        std::optional<std::int64_t> id;
        const char* channel;
        const char* description;
        bool taken;
    } cases[] = {
        {std::nullopt, "R1", "SIGLA COMUNE", true},
        {std::nullopt, "R1", "sigla radio", true},
        {std::nullopt, "", "Sigla Comune", true},
        {21, "R1", "SIGLA RADIO", false},  // its own
        {std::nullopt, "TV1", "Sigla radio", false},  // another channel only
        {std::nullopt, "", "sigla radio", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        const std::string before = snapshot();
        const auto saved = catalog_->compositions_and_playlists().save_composition(save_of(c.id, c.channel, c.description));
        if (c.taken) {
            ASSERT_FALSE(saved.has_value());
            EXPECT_EQ(saved.error().message(), "Descrizione già inserita");
            EXPECT_EQ(snapshot(), before);
        } else {
            EXPECT_TRUE(saved.has_value()) << saved.error();
        }
    }
}

// One notice per channel that plays the composition, with a marker command and rows only;
// a database without table_commands saves with none.
TEST_F(CompositionStorageTest, NoticesForTheChannelsThatPlayTheComposition) {
    schema_->run("INSERT INTO zn_compositions (ID, Channel, Description) VALUES (30, '', 'Avvisi comune'), "
                 "(31, 'R1', 'Avvisi radio'), (32, 'TV1', 'Avvisi tele')");
    const std::vector<CompositionSaveRow> rows = {save_row("", 0, "END", CompositionMode::Foreground)};
    const auto notice = [](std::int64_t id, const char* channel) {
        return std::string(kMarker) + "|\"/TBL:zn_compositions\" /ID:" + std::to_string(id) + " /CH:" + channel + "|\n";
    };
    const struct {
        std::int64_t id;
        const char* channel;
        bool with_rows;
        bool with_marker;
        std::string notices;
    } cases[] = {
        {30, "", true, true, notice(30, "R1") + notice(30, "TV1") + notice(30, "R2")},
        {31, "R1", true, true, notice(31, "R1") + notice(31, "R2")},  // R2 plays R1's compositions
        {32, "TV1", true, true, notice(32, "TV1")},
        {30, "", false, true, ""},
        {30, "", true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notices);
        schema_->run("DELETE FROM table_commands");
        const std::string description = "Avvisi " + std::to_string(c.id);
        CompositionSave save = save_of(c.id, c.channel, description);
        if (c.with_rows) save.rows = rows;
        if (c.with_marker) save.marker_command = kMarker;
        NUV_ASSERT_OK(const auto saved, catalog_->compositions_and_playlists().save_composition(save));
        EXPECT_EQ(notices(), c.notices);
        EXPECT_EQ(saved.notices, static_cast<std::uint64_t>(std::count(c.notices.begin(), c.notices.end(), '\n')));
    }

    schema_->run("RENAME TABLE table_commands TO table_commands_gone");
    CompositionSave save = save_of(30, "", "Avvisi 30", rows);
    save.marker_command = kMarker;
    const auto saved = catalog_->compositions_and_playlists().save_composition(save);
    schema_->run("RENAME TABLE table_commands_gone TO table_commands");
    ASSERT_TRUE(saved.has_value()) << saved.error();
    EXPECT_EQ(saved->notices, 0u);
    EXPECT_EQ(rows_of("zn_compositions_detail WHERE IDComposition=30", "Command"), "END|\n");
}

TEST_F(CompositionStorageTest, ACompositionDeletedMeanwhileChangesNothing) {
    const std::vector<CompositionSaveRow> rows = {save_row("zn_songs", 7, "", CompositionMode::Foreground)};
    CompositionSave save = save_of(404, "R1", "Sparita", rows);
    save.marker_command = kMarker;
    const std::string before = snapshot();
    const auto saved = catalog_->compositions_and_playlists().save_composition(save);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().message(), "elemento non trovato (forse cancellato)");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(CompositionStorageTest, AFailureInsideASaveChangesNothing) {
    schema_->run("INSERT INTO zn_compositions (ID, Channel, Description) VALUES (40, 'R1', 'Rifiutata');"
                 "INSERT INTO zn_compositions_detail (ID, IDComposition, Position, Command) VALUES "
                 "(401, 40, 1, 'END'), (402, 40, 2, 'END'), (403, 40, 3, 'END')");
    const std::vector<CompositionSaveRow> rows = {save_row("", 0, "WAIT", CompositionMode::Background, 1000),
                                                  save_row("", 0, "END", CompositionMode::Foreground)};
    const std::vector<CompositionSaveRow> more = {rows[0], rows[1], rows[1], rows[1]};
    const auto signal = [](const char* when, const char* condition) {
        return std::string("CREATE TRIGGER refused ") + when + " FOR EACH ROW IF " + condition +
               " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'rifiutato'; END IF";
    };
    const struct {
        std::string trigger;
        std::optional<std::int64_t> id;
        std::span<const CompositionSaveRow> rows;
    } cases[] = {
        {signal("BEFORE UPDATE ON zn_compositions_detail", "NEW.Position = 2"), 40, rows},
        {signal("BEFORE DELETE ON zn_compositions_detail", "OLD.ID = 403"), 40, rows},
        {signal("BEFORE INSERT ON zn_compositions_detail", "NEW.Position = 4"), 40, more},
        {signal("BEFORE INSERT ON zn_compositions_detail", "NEW.Position = 2"), std::nullopt, rows},
        {signal("BEFORE INSERT ON table_last_update", "NEW.TABLE_NAME = 'zn_compositions'"), 40, rows},
        {signal("BEFORE INSERT ON table_commands", "TRUE"), 40, rows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trigger);
        schema_->run(c.trigger);
        CompositionSave save = save_of(c.id, "R1", c.id ? "Rifiutata" : "Nuova rifiutata", c.rows);
        save.marker_command = kMarker;
        const std::string before = snapshot();
        const auto saved = catalog_->compositions_and_playlists().save_composition(save);
        schema_->run("DROP TRIGGER refused");
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(saved.error().message(), "database: rifiutato");
        EXPECT_EQ(snapshot(), before);
    }
}

// Either table missing when a catalog connects: nothing to read, and the save names the
// compositions before any statement.
TEST_F(CompositionStorageTest, MissingTables) {
    schema_->run("RENAME TABLE zn_compositions_detail TO zn_compositions_detail_gone");
    {
        auto bare = nuv::testing::open_catalog(*schema_);
        ASSERT_TRUE(bare);
        NUV_ASSERT_OK(const auto none, bare->compositions_and_playlists().read_composition(1));
        EXPECT_FALSE(none.has_value());
        const std::string before = rows_of("zn_compositions") + stamps();
        const auto saved = bare->compositions_and_playlists().save_composition(save_of(std::nullopt, "R1", "Senza tabelle"));
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(saved.error().message(), "tabella compositions sconosciuta");
        EXPECT_EQ(rows_of("zn_compositions") + stamps(), before);
    }
    schema_->run("RENAME TABLE zn_compositions_detail_gone TO zn_compositions_detail");
}

}  // namespace composition_storage_test
