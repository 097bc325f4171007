// The playlist file readers through the engine's element lookup on the harness's MariaDB: a
// file of each import kind read into a fixture day gives the reviewed rows and counts, codes
// with quotes and accents are found exactly, the lookups stay batched (counted by the server),
// and a lookup that fails is the answer, with the day's rows left as they were given.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "db/connection.hpp"
#include "db/row_values.hpp"
#include "db/test_database.hpp"
#include "engine/schedule/element_lookup.hpp"
#include "fixtures.hpp"
#include "schedule/plimport/import_entries.hpp"
#include "schedule/plimport/switch_format.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace playlist_import_server_test {
namespace {

using namespace nuv;
using namespace nuv::schedule::plimport;
using nlohmann::json;
using catalog::DailyRow;

// L'ETE equals L'ÉTÉ under the columns' collation: only the code the file names may be taken.
constexpr const char* kRows = R"(
INSERT INTO zn_channel (ID, Acronym, Name, UseCommonChannel) VALUES (1, 'RDX', 'Radio X', 1);
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Category, Track)
VALUES (1, 'RDX', 'S100', 'Blue Hour', 'Quartet', 'ROCK', 0), (2, 'RDX', 'L''ÉTÉ', 'L''été indien', '', 'POP', 0),
       (3, 'RDX', 'L''ETE', 'Lete plain', '', 'POP', 0), (4, 'RDX', '0012345', 'Track Song', '', 'ROCK', 3),
       (5, 'RDX', 'S200', 'Second Rock', '', 'ROCK', 0), (6, 'RDX', '000AB12', 'Tempn Song', '', 'ROCK', 2);
INSERT INTO zn_clips (ID, Channel, Code, Title, Category)
VALUES (1, 'RDX', 'J1', 'Jingle One', 'JINGLE'), (2, 'RDX', 'J2', 'Jingle Two', 'JINGLE'),
       (3, 'RDX', 'N1', 'NEWS FLASH', 'NEWS'), (4, 'RDX', 'C"Q', 'Quote clip', 'SPOT');
)";

constexpr std::int64_t kHour = 3'600'000;

std::string file_text(const std::string& name) {
    std::ifstream in(nuv::testing::fixture_path("schedule/playlist_import") / name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

DailyRow note_row(std::string title, std::int64_t clock, std::string key, bool modified = false) {
    DailyRow row;
    row.table_element = "NOTE";
    row.title = title;
    row.note = std::move(title);
    row.clock_begin_hour = clock;
    row.key = std::move(key);
    row.row_id = 1;
    row.modified_by_user = modified;
    return row;
}

// The day a fixture file is read into: {"table", "title", "note", "clock" (or "clock_begin_hour"),
// "key", "modified", "adjustable", "suspended", "chain"}.
std::vector<DailyRow> fixture_day(const json& day) {
    std::vector<DailyRow> rows;
    for (const json& entry : day) {
        const std::int64_t clock = entry.value("clock", entry.value("clock_begin_hour", std::int64_t{0}));
        DailyRow row = note_row(entry.value("title", ""), clock, entry.value("key", ""), entry.value("modified", false));
        row.table_element = entry.value("table", "NOTE");
        row.note = entry.value("note", row.title);
        row.adjustable = entry.value("adjustable", false);
        row.suspended = entry.value("suspended", false);
        row.chain = entry.value("chain", false);
        rows.push_back(std::move(row));
    }
    return rows;
}

// What a reviewer checks of a row: its table, element id, title and flags; where the review
// asks, also its clock hour and whether it was kept from the day (its key).
json row_json(const DailyRow& row, bool with_day) {
    json out = {{"table", row.table_element.text()}, {"id", row.id_element},      {"title", row.title},
                {"adjustable", row.adjustable}, {"suspended", row.suspended}, {"chain", row.chain}};
    if (with_day) {
        out["clock"] = fmt::format("{:02}:{:02}", row.clock_begin_hour / kHour, row.clock_begin_hour % kHour / 60'000);
        out["key"] = row.key;
    }
    return out;
}

json report_json(const PlaylistImportReport& report) {
    return {{"locked_hours", report.locked_hours}, {"rows_removed", report.rows_removed},
            {"rows_imported", report.rows_imported}, {"rows_read", report.rows_read},
            {"rows_cancelled", report.rows_cancelled}, {"changed", report.changed}};
}

// The fixture files, each with its reviewed "<name>.expected.json" beside it.
constexpr std::array<std::string_view, 8> kFiles = {
    "kind0.txt", "kind1.txt", "kind2_temp.txt", "kind3_tempn.txt", "kind4_onlysong.sch",
    "kind5_complete.sch", "kind5_complete.locked.sch", "kind5_complete.allowed.sch"};

// "kind5_complete.locked.sch" is the file kind5_complete.sch with the expectations of another day.
std::string text_file_of(std::string_view name) {
    std::string file(name);
    for (std::string_view variant : {".locked", ".allowed"}) {
        if (const auto at = file.find(variant); at != std::string::npos) file.erase(at, variant.size());
    }
    return file;
}

std::string expected_file_of(std::string_view name) {
    const std::string file(name);
    return file.substr(0, file.rfind('.')) + ".expected.json";
}

class PlaylistImportServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        schema_ = std::make_unique<nuv::testing::ScratchSchema>("pl_import");
        schema_->run(kRows);
        // One connection, so that every lookup runs in the session whose statements are counted.
        db::DbSettings settings = schema_->settings();
        settings.max_connections = 1;
        auto opened = catalog::mysql::connect(settings, catalog::ChannelScope::all(), {});
        ASSERT_TRUE(opened) << opened.error().message();
        catalog_ = std::move(opened->catalog);
    }
    static void TearDownTestSuite() {
        catalog_.reset();
        schema_.reset();
    }
    void SetUp() override { ASSERT_TRUE(catalog_); }

    // The SELECT statements the catalog's session has run so far.
    static std::int64_t selects() {
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn);
        if (!conn) return 0;
        auto rows = (*conn)->query("SHOW SESSION STATUS LIKE 'Com_select'");
        EXPECT_TRUE(rows && rows->next());
        return db::column_i64(rows->row(), db::ColumnRef(1));
    }

    static PlaylistImportTables tables() {
        return {catalog_->tables().table_name("songs"), catalog_->tables().table_name("clips"), "Missing"};
    }

    static inline std::unique_ptr<nuv::testing::ScratchSchema> schema_;
    static inline std::unique_ptr<catalog::mysql::MysqlCatalog> catalog_;
};

TEST_F(PlaylistImportServerTest, EachKindGivesTheReviewedRows) {
    const engine::ElementLookup lookup(catalog_->daily_playlists(), "RDX");
    for (const std::string_view name : kFiles) {
        SCOPED_TRACE(name);
        const json expected = json::parse(file_text(expected_file_of(name)));
        const json& given = expected["options"];
        const PlaylistImportOptions options{given.value("stopset_from", std::int64_t{0}),
                                            given.value("stopset_to", std::int64_t{0}),
                                            static_cast<PlaylistImportKind>(expected["kind"].get<int>()),
                                            given.value("stopset", false), given.value("timeset", false)};
        std::vector<DailyRow> rows = expected.contains("day") ? fixture_day(expected["day"]) : std::vector<DailyRow>();
        const bool with_clock = !expected["rows"].empty() && expected["rows"][0].contains("clock");
        const std::vector<std::int64_t> allowed = expected.value("allowed", std::vector<std::int64_t>());

        const std::int64_t before = selects();
        PlaylistImportTables names = tables();
        names.missing_label = expected.value("missing_label", names.missing_label);
        const auto report = import_playlist(file_text(text_file_of(name)), options, names, lookup.playlist_lookup(),
                                            rows, allowed, expected.value("add", false));
        const std::int64_t asked = selects() - before;  // SHOW STATUS is no SELECT
        ASSERT_TRUE(report) << report.error().message();

        // Every element lookup is one SELECT: the keys of a table at once, a category once.
        EXPECT_EQ(asked, expected["key_lookups"].get<std::int64_t>() + expected["category_lookups"].get<std::int64_t>());
        EXPECT_EQ(report_json(*report), expected["report"]);
        json actual = json::array();
        for (const DailyRow& row : rows) actual.push_back(row_json(row, with_clock));
        EXPECT_EQ(actual, expected["rows"]) << actual.dump(1);
    }
}

TEST_F(PlaylistImportServerTest, LockedHoursAreAskedBeforeACompleteImport) {
    const engine::ElementLookup lookup(catalog_->daily_playlists(), "RDX");
    std::vector<DailyRow> day = {note_row("Ten", 10 * kHour, "d1", true), note_row("Eleven", 11 * kHour, "d2"),
                                 note_row("Twelve", 12 * kHour, "d3", true)};
    const PlaylistImportOptions options{0, 0, PlaylistImportKind::Complete, false, false};
    const auto hours = find_locked_hours(file_text("kind5_complete.sch"), options, tables(), lookup.playlist_lookup(), day);
    ASSERT_TRUE(hours) << hours.error().message();
    EXPECT_EQ(*hours, std::vector<std::int64_t>{10 * kHour});  // 10:00 comes twice in the file, asked once
}

TEST_F(PlaylistImportServerTest, AFailingLookupIsTheAnswerAndTheDayStaysAsGiven) {
    const engine::ElementLookup lookup(catalog_->daily_playlists(), "RDX");
    // The catalog listed its tables when it connected; the statement on the table now fails.
    schema_->run("RENAME TABLE zn_songs TO zn_songs_away");
    const std::vector<DailyRow> day = {note_row("Nine", 9 * kHour, "d1"), note_row("Ten", 10 * kHour, "d2")};
    for (const std::string_view name : kFiles) {
        SCOPED_TRACE(name);
        const json expected = json::parse(file_text(expected_file_of(name)));
        for (const bool add : {false, true}) {
            std::vector<DailyRow> rows = day;
            const PlaylistImportOptions options{0, 0, static_cast<PlaylistImportKind>(expected["kind"].get<int>()),
                                                false, false};
            const auto report =
                import_playlist(file_text(text_file_of(name)), options, tables(), lookup.playlist_lookup(), rows, {}, add);
            ASSERT_FALSE(report);
            EXPECT_NE(report.error().message().find("zn_songs"), std::string::npos) << report.error().message();
            EXPECT_EQ(rows, day);
        }
    }
    schema_->run("RENAME TABLE zn_songs_away TO zn_songs");
}

}  // namespace
}  // namespace playlist_import_server_test
