// The save and the deletion of a channel's day against the harness's MariaDB: the stored rows
// reused by position (statements counted), what each row stores, the status row, the stamps
// and the log line; the refusals, and a failure anywhere inside the transaction leaving every
// table as it was.

#include "catalog/mysql/daily_db/day_save.hpp"

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/server_catalog.hpp"
#include "db/connection.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"
#include "db/transaction.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace day_save_test {

using namespace nuv::catalog;
using nuv::domain::Date;
using nuv::domain::DateTime;

constexpr Date kDay{2024, 3, 5};
constexpr DateTime kNow{2024, 3, 5, 10, 0, 0, 0};
// Passed to rows_of where a table name goes, so the text carries its own WHERE clause. It has to
// name the same day as kDay.
constexpr const char* kDayRows = "zn_playlist WHERE DT_Element='2024-03-05' AND Channel='R1'";

// The tests share one schema and one catalog. SetUp empties the three tables a save writes, and
// tests that loop over cases call it again for each case, so that no case sees the rows, status or
// stamps of the one before.
class DaySaveTest : public nuv::testing::CatalogSuite<DaySaveTest> {
protected:
    static void SetUpTestSuite() {
        open_suite("cat_day_save", "INSERT INTO zn_channel (ID, Acronym, Name) VALUES (1, 'R1', 'Radio 1')");
    }
    void SetUp() override {
        ASSERT_TRUE(catalog_);
        schema_->run("DELETE FROM zn_playlist; DELETE FROM zn_playlist_status; DELETE FROM table_last_update");
    }
    // Stored rows of R1's day with the ids (titled "old {id}"), and one of the day after.
    static void store(const std::vector<std::int64_t>& ids) {
        // Row 1 of the following day is added even when ids is empty. It shows that a save leaves
        // other days alone, and it starts the VALUES list, so the rows after it can each begin
        // with a comma.
        std::string values = "(1, 'R1', '2024-03-06', 1, 'altro giorno')";
        for (const std::int64_t id : ids)
            values += ",(" + std::to_string(id) + ", 'R1', '2024-03-05', 1, 'old " + std::to_string(id) + "')";
        // The stored rows of the day all have Position 1, so the order in which a save reuses them
        // can come from their IDs alone.
        schema_->run("INSERT INTO zn_playlist (ID, Channel, DT_Element, Position, Title) VALUES " + values);
    }
    static std::string day_rows() { return rows_of(kDayRows, "ID, Position, Title", "ID"); }
    // Every table a save touches, to compare before and after one that fails.
    static std::string snapshot() {
        // Joins the rows as text, so two equal snapshots mean that the playlist, the status rows
        // and the stamps all read the same before and after.
        return rows_of("zn_playlist") + rows_of("zn_playlist_status") + stamps();
    }
};

// STOPSET is neither a note nor a table with the zn prefix, so a row built with the default keeps
// its title as given when it is stored.
DailyRow row_titled(std::string title, std::string table = "STOPSET") {
    DailyRow row;
    row.table_element = std::move(table);
    row.title = std::move(title);
    return row;
}

// The parameter rows is a span, a view of the caller's vector; the tests keep that vector in a
// named variable until the save has returned. A runtime_start_day of 0 is a real value to store,
// while a negative one asks to keep what is stored.
PlaylistSave save_of(std::string_view channel, std::span<const DailyRow> rows, std::int64_t runtime_start_day = 0) {
    PlaylistSave save;
    save.channel = channel;
    save.rows = rows;
    save.updater = "regia";
    save.runtime_start = 21600000;
    save.runtime_end = 86400000;
    save.missing_time = 1500;
    save.runtime_start_day = runtime_start_day;
    save.day = kDay;
    save.last_update = kNow;
    return save;
}

TEST_F(DaySaveTest, RowsReuseTheStoredIdsByPosition) {
    const auto rows_of_size = [](std::size_t count) {
        std::vector<DailyRow> rows;
        for (std::size_t i = 0; i < count; ++i) rows.push_back(row_titled("nuova " + std::to_string(i + 1)));
        return rows;
    };
    // In counts the order is inserts, updates, deletes: 5 rows over 3 stored ones give 3 updates
    // and 2 inserts, hence {2, 3, 0}. In day a question mark stands for an ID the database
    // assigns, filled in once the save has returned it.
    const struct {
        const char* what;
        std::vector<std::int64_t> stored;
        std::size_t rows;
        std::vector<std::int64_t> ids;  // 0: a new id
        nuv::testing::StatementCounts counts;
        std::string day;
    } cases[] = {
        {"5 rows over 10, 11, 12", {10, 11, 12}, 5, {10, 11, 12, 0, 0}, {2, 3, 0},
         "10|1|nuova 1|\n11|2|nuova 2|\n12|3|nuova 3|\n?|4|nuova 4|\n?|5|nuova 5|\n"},
        {"2 rows over 10 to 13: one DELETE of 12 and 13", {13, 11, 10, 12}, 2, {10, 11}, {0, 2, 1},
         "10|1|nuova 1|\n11|2|nuova 2|\n"},
        {"an empty day deletes every stored row", {10, 11}, 0, {}, {0, 0, 1}, ""},
        {"nothing stored", {}, 2, {0, 0}, {2, 0, 0}, "?|1|nuova 1|\n?|2|nuova 2|\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        store(c.stored);
        const std::vector<DailyRow> rows = rows_of_size(c.rows);
        // The body of the save is called directly, on a connection the test holds, so that the
        // statements are counted on the very connection that runs them. The public save_playlist
        // gives the test no access to its connection.
        NUV_ASSERT_OK(auto pooled, catalog_->backend().pool().acquire());
        NUV_ASSERT_OK(auto transaction, nuv::db::Transaction::begin(*pooled));
        nuv::db::Connection& conn = transaction.connection();
        const auto before = nuv::testing::statement_counts(conn);
        NUV_ASSERT_OK(const auto saved,
                      mysql::daily_db::save_playlist_body(conn, catalog_->backend(), save_of("R1", rows)));
        const auto after = nuv::testing::statement_counts(conn);
        // save_playlist_body leaves the commit to its caller. Without it the transaction would not
        // be kept, and the table reads below would not find the new rows.
        ASSERT_TRUE(transaction.commit().has_value());
        // Besides the rows: the status row and two stamps, an insert each.
        EXPECT_EQ(after.inserts - before.inserts - 3, c.counts.inserts);
        EXPECT_EQ(after.updates - before.updates, c.counts.updates);
        // Surplus rows go in one statement however many they are: with 10 to 13 stored and 2 rows
        // to save, 12 and 13 are removed by a single DELETE.
        EXPECT_EQ(after.deletes - before.deletes, c.counts.deletes);
        ASSERT_EQ(saved.ids.size(), c.ids.size());
        std::string day = c.day;
        // With nothing stored for the day, the highest ID in the table is 1, the row of the
        // following day. New IDs have to be above the highest one.
        const std::int64_t highest = c.stored.empty() ? 1 : *std::max_element(c.stored.begin(), c.stored.end());
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            if (c.ids[i] != 0) {
                EXPECT_EQ(saved.ids[i], c.ids[i]);
                continue;
            }
            EXPECT_GT(saved.ids[i], highest);
            // find returns the first question mark left, and the ids are visited in row order, so
            // the new IDs land on their own lines: the first on Position 4 and the second on
            // Position 5 in the first case.
            day.replace(day.find('?'), 1, std::to_string(saved.ids[i]));
        }
        // day_rows sorts by ID while the expected text runs by Position, so this also requires new
        // IDs to rise in the order of the rows.
        EXPECT_EQ(day_rows(), day);
        EXPECT_EQ(rows_of("zn_playlist WHERE DT_Element<>'2024-03-05'", "ID, Title"), "1|altro giorno|\n");
        // The log entry comes back in the outcome, with the day written as day/month/year and the
        // number of rows saved, including 0 for an empty day.
        const std::vector<LogEntry> log = {{"R1", "Playlist saved 05/03/2024 Row : " + std::to_string(c.rows), 4}};
        EXPECT_EQ(saved.log, log);
        EXPECT_EQ(rows_of("zn_playlist_status", "Channel, DT_Element, MissingTime, RuntimeStart, RuntimeEnd"),
                  "R1|2024-03-05|1500|21600000|86400000|\n");
    }
}

// Every field goes to its column and reads back the same, with the day, the channel, the
// place in the day as Position and the start on air.
TEST_F(DaySaveTest, EachFieldInItsColumn) {
    DailyRow row;
    row.key = "0123456789abcdef0123456789abcdef";
    row.table_element = "zn_jingles";
    row.channel = "R1";
    row.title = "Sigla";
    row.note = "nota";
    row.filename = "f.mp4";
    row.fileaudio = "a.wav";
    row.radiofileaudio = "r.mp3";
    row.certificate = "VM14";
    row.id_element = 5;
    row.duration = 30000;
    row.segment = 2;
    row.id_shows = 3;
    row.id_episode = 4;
    row.episodes_number = 5;
    row.block_days = 6;
    row.block_type = 7;
    row.clock_begin_hour = 3600000;
    row.spot_type = 8;
    row.id_filter = 9;
    row.check_bit = 1;
    row.id_clock_element = 11;
    row.id_source_playlist_element = 12;
    // Deliberately not the row's place: it is the second of the span, and Position has to be read
    // back as 2, not 9.
    row.position = 9;
    // 3723004 ms is 1 hour, 2 minutes, 3 seconds and 4 ms. DT_StartAt becomes 01:02:03 without the
    // milliseconds, while RunTime itself keeps the full number.
    row.run_time = 3723004;
    row.run_time_end = 3753004;
    row.on_air_mark_in = 13;
    row.on_air_mark_out = 14;
    row.on_air_duration = 15;
    row.block_date = Date{2024, 3, 1};
    row.break_date = Date{2024, 2, 29};
    row.adjustable = row.suspended = row.chain = row.errors = row.modified_by_user = row.ignored_unimportant_rules =
        true;
    std::int64_t value = 100;
    // Walks the table of mark columns and gives each member the next number from 100 upwards. As
    // no two marks are equal, a pair of swapped columns would show in the comparison of marks
    // below.
    for (const MarkColumn& mark : mark_columns) row.marks.*mark.member = value++;
    const std::vector<DailyRow> rows = {row_titled("prima"), row};
    NUV_ASSERT_OK(const auto saved, catalog_->daily_playlists().save_playlist(save_of("R1", rows)));
    ASSERT_EQ(saved.ids.size(), 2u);

    NUV_ASSERT_OK(const auto day, catalog_->daily_playlists().read_playlist("R1", kDay));
    ASSERT_EQ(day.size(), 2u);
    const DailyRow& back = day[1];
    EXPECT_EQ(back.id, saved.ids[1]);
    EXPECT_EQ(back.position, 2);
    // Elements of a braced list in a range-for must share one type, here a pair of strings, which
    // is why table_element is passed through text().
    for (const auto& [stored, given] : {std::pair(back.key, row.key), std::pair(back.table_element.text(), row.table_element.text()),
                                        std::pair(back.channel, row.channel), std::pair(back.title, row.title),
                                        std::pair(back.note, row.note), std::pair(back.filename, row.filename),
                                        std::pair(back.fileaudio, row.fileaudio),
                                        std::pair(back.radiofileaudio, row.radiofileaudio),
                                        std::pair(back.certificate, row.certificate)})
        EXPECT_EQ(stored, given);
    EXPECT_EQ(back.category, "");
    const auto numbers = [](const DailyRow& r) {
        return std::vector<std::int64_t>{r.id_element, r.duration, r.segment, r.id_shows, r.id_episode,
                                         r.episodes_number, r.block_days, r.block_type, r.clock_begin_hour,
                                         r.spot_type, r.id_filter, r.check_bit, r.id_clock_element,
                                         r.id_source_playlist_element, r.run_time, r.run_time_end,
                                         r.on_air_mark_in, r.on_air_mark_out, r.on_air_duration};
    };
    EXPECT_EQ(numbers(back), numbers(row));
    EXPECT_TRUE(back.adjustable && back.suspended && back.chain && back.errors && back.modified_by_user &&
                back.ignored_unimportant_rules);
    EXPECT_EQ(back.block_date, row.block_date);
    EXPECT_EQ(back.break_date, row.break_date);
    EXPECT_EQ(back.marks, row.marks);
    // The first row was given no dates, and they come back as absent rather than as some default
    // day.
    EXPECT_FALSE(day[0].block_date.has_value());
    EXPECT_EQ(rows_of(kDayRows, "Channel, DT_StartAt", "Position"),
              "R1|2024-03-05 00:00:00|\nR1|2024-03-05 01:02:03|\n");
}

TEST_F(DaySaveTest, TheTextsOfElementRowsAndNotesAsStored) {
    // The accented letters take two bytes each in UTF-8, so the text has 150 characters but 154
    // bytes. Cut at 100 characters it ends in "èé"; a cut at 100 bytes would lose the "é".
    const std::string long_title = std::string(98, 'x') + "èéàò" + std::string(48, 'y');  // 150 characters
    DailyRow song = row_titled("Sette", "zn_songs");
    song.category = "ROCK";
    song.filename = "f.mp4";
    song.fileaudio = "a.wav";
    song.radiofileaudio = "r.mp3";
    DailyRow unfilled = song;
    unfilled.table_element = "ZN_SONGS";
    unfilled.errors = true;
    DailyRow note = row_titled(long_title, "NOTE");
    note.category = "C";
    DailyRow signal = row_titled("Segnale orario", "NOTE");
    signal.note = "TIMESIGNAL";
    signal.category = "C";
    DailyRow late = row_titled("Dopo mezzanotte");
    // 90,000,000 ms is 25 hours, so the start falls at 01:00 on 6 March. The row still belongs to
    // 5 March: the query that finds it filters on DT_Element.
    late.run_time = 90'000'000;
    const std::vector<DailyRow> rows = {song, unfilled, note, signal, late};
    NUV_ASSERT_OK(const auto saved, catalog_->daily_playlists().save_playlist(save_of("R1", rows)));
    // The song loses title, category and both file names but keeps RadioFileaudio. With errors set
    // it keeps its title as well, and its table name in capitals changes nothing. The plain note
    // loses its category and the end of its title; the TIMESIGNAL note keeps its category.
    EXPECT_EQ(rows_of(kDayRows, "Position, Title, Category, Filename, Fileaudio, RadioFileaudio, DT_StartAt", "Position"),
              "1|||||r.mp3|2024-03-05 00:00:00|\n"
              "2|Sette||||r.mp3|2024-03-05 00:00:00|\n"
              "3|" + std::string(98, 'x') + "èé|||||2024-03-05 00:00:00|\n"
              "4|Segnale orario|C||||2024-03-05 00:00:00|\n"
              "5|Dopo mezzanotte|||||2024-03-06 01:00:00|\n");
}

// Checks the transformation by itself, with no database involved. All cases start from the same
// song and change its table, note, title and errors, so differences in the result come from those
// four.
TEST_F(DaySaveTest, RowsForStorage) {
    const std::string long_title(150, 't');
    DailyRow song = row_titled("Sette", "zn_SONGS");
    song.category = "ROCK";
    song.filename = "f.mp4";
    song.fileaudio = "a.wav";
    song.radiofileaudio = "r.mp3";
    song.note = "n";
    // Letter case matters for notes but not for songs: "NOTE" has its title cut to 100 characters,
    // "note" keeps all 150, while zn_SONGS and zn_songs are both treated as songs. Under another
    // prefix, xx_songs counts as an ordinary table and loses just its category. The time signal
    // keeps everything, its long title included.
    const struct {
        const char* what;
        std::string table;
        std::string note;
        std::string title;
        bool errors;
        std::vector<std::string> expected;  // title, category, filename, fileaudio, radiofileaudio, note
    } cases[] = {
        {"a song", "zn_SONGS", "n", "Sette", false, {"", "", "", "", "r.mp3", "n"}},
        {"a song the generation left unfilled", "zn_songs", "n", "Sette", true, {"Sette", "", "", "", "r.mp3", "n"}},
        {"a segment of a show's episode", "zn_shows_episodes_segment", "n", "Sette", false, {"", "", "", "", "r.mp3", "n"}},
        {"a note", "NOTE", "BREAK", long_title, false, {long_title.substr(0, 100), "", "f.mp4", "a.wav", "r.mp3", "BREAK"}},
        {"a time signal", "NOTE", "TIMESIGNAL", long_title, false, {long_title, "ROCK", "f.mp4", "a.wav", "r.mp3", "TIMESIGNAL"}},
        {"a note in lower case", "note", "BREAK", long_title, false, {long_title, "", "f.mp4", "a.wav", "r.mp3", "BREAK"}},
        {"another prefix", "xx_songs", "n", "Sette", false, {"Sette", "", "f.mp4", "a.wav", "r.mp3", "n"}},
        {"another table", "zn_jingles", "n", "Sette", false, {"Sette", "", "f.mp4", "a.wav", "r.mp3", "n"}},
    };
    for (const auto& c : cases) {
        DailyRow row = song;
        row.table_element = c.table;
        row.note = c.note;
        row.title = c.title;
        row.errors = c.errors;
        const DailyRow stored = mysql::daily_db::row_for_storage(row, "zn");
        EXPECT_EQ((std::vector<std::string>{stored.title, stored.category, stored.filename, stored.fileaudio,
                                            stored.radiofileaudio, stored.note}),
                  c.expected)
            << c.what;
        // The comparison with a table name is made without rewriting it: zn_SONGS is stored in the
        // letter case it was given.
        EXPECT_EQ(stored.table_element, c.table);
    }
}

// The status row of the day: the lowest ID rewritten, Exported cleared; a negative
// RuntimeStartDay keeps the stored one, NULL counting as none.
TEST_F(DaySaveTest, TheStatusRowOfTheDay) {
    const std::string kNowText = "2024-03-05 10:00:00";
    // Builds the line of a status row this save has written. The empty field after 1500 is
    // Exported, which has to be cleared; the rest are the values set by save_of and the
    // RuntimeStartDay of the case.
    const auto status = [&](const char* id, const char* start_day) {
        return std::string(id) + "|R1|2024-03-05|1500||21600000|86400000|" + start_day + "|" + kNowText + "|\n";
    };
    // 0 and -1 are different requests over a stored 3: 0 overwrites it with 0, -1 leaves it at 3.
    // In the last case the rows are inserted with 80 first, so taking the first one inserted
    // instead of the lowest ID would change row 80.
    const struct {
        const char* what;
        const char* stored;  // VALUES of the stored status rows
        std::int64_t request;
        std::string expected;
    } cases[] = {
        {"none stored, -1 stores 0", nullptr, -1, status("?", "0")},
        {"none stored, 5", nullptr, 5, status("?", "5")},
        {"stored 3, -1 keeps it", "(70, 'R1', '2024-03-05', 3)", -1, status("70", "3")},
        {"stored 3, 0 stores 0", "(70, 'R1', '2024-03-05', 3)", 0, status("70", "0")},
        {"stored NULL, -1 stores 0", "(70, 'R1', '2024-03-05', NULL)", -1, status("70", "0")},
        {"stored NULL, 4", "(70, 'R1', '2024-03-05', NULL)", 4, status("70", "4")},
        {"two stored: the lowest ID", "(80, 'R1', '2024-03-05', 9), (70, 'R1', '2024-03-05', 3)", -1,
         status("70", "3") + "80|R1|2024-03-05|0|2024-03-05 09:00:00|0|0|9||\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Exported is filled in on the stored rows so that clearing it can be seen. Row 80, which
        // the save must not touch, still has its value afterwards.
        if (c.stored)
            schema_->run(std::string("INSERT INTO zn_playlist_status (ID, Channel, DT_Element, RuntimeStartDay) VALUES ") +
                         c.stored + "; UPDATE zn_playlist_status SET Exported='2024-03-05 09:00:00'");
        // The day has no rows at all, and its status row is written all the same.
        NUV_ASSERT_OK(const auto saved, catalog_->daily_playlists().save_playlist(save_of("R1", {}, c.request)));
        // IDs other than 70 and 80 are assigned by the database and are shown as a question mark,
        // which keeps the expected text fixed.
        std::string rows = rows_of("zn_playlist_status", "IF(ID IN (70, 80), ID, '?'), Channel, DT_Element, MissingTime, "
                                   "Exported, RuntimeStart, RuntimeEnd, RuntimeStartDay, LastUpdate", "ID");
        EXPECT_EQ(rows, c.expected);
    }
}

TEST_F(DaySaveTest, StampsOfTheChannelAndOfTheCommonOne) {
    // A save leaves two stamps. Their names end in the channel's acronym in lower case, or in cmn
    // when the channel is empty, and the updater "regia" is stored in capitals.
    NUV_ASSERT_OK(const auto channel, catalog_->daily_playlists().save_playlist(save_of("R1", {})));
    EXPECT_EQ(stamps(), "zn_playlist:r1|REGIA|\nzn_transmitted:r1|REGIA|\n");
    SetUp();
    NUV_ASSERT_OK(const auto common, catalog_->daily_playlists().save_playlist(save_of("", {})));
    EXPECT_EQ(stamps(), "zn_playlist:cmn|REGIA|\nzn_transmitted:cmn|REGIA|\n");
}

// A table without a column stores the others, each with its own value.
TEST_F(DaySaveTest, ATableWithoutAColumn) {
    // The suite's catalog was opened while the column existed, so the save has to cope with a
    // table that has changed since then.
    schema_->run("ALTER TABLE zn_playlist DROP COLUMN OnAirDuration");
    DailyRow row = row_titled("Senza durata in onda");
    // The dropped column's value is 2, with 1 and 3 in the columns that remain. If the values
    // slipped by one place when the column was left out, OnAirMarkOut would show something other
    // than 3.
    row.on_air_mark_in = 1;
    row.on_air_duration = 2;
    row.on_air_mark_out = 3;
    row.adjustable = true;
    const std::vector<DailyRow> rows = {row};
    const auto saved = catalog_->daily_playlists().save_playlist(save_of("R1", rows));
    const std::string stored = rows_of(kDayRows, "Title, OnAirMarkIn, OnAirMarkOut, Adjustable, DT_Element");
    // The result and the stored row are kept in variables and the column is restored before
    // anything is asserted, because a fatal failure would otherwise leave the later tests a table
    // without it.
    schema_->run("ALTER TABLE zn_playlist ADD COLUMN OnAirDuration int(11) DEFAULT 0 AFTER RunTimeEnd");
    ASSERT_TRUE(saved.has_value()) << saved.error();
    EXPECT_EQ(stored, "Senza durata in onda|1|3|1|2024-03-05|\n");
}

TEST_F(DaySaveTest, AStartOnAirOutsideTheDatesIsRefused) {
    store({10});
    schema_->run("INSERT INTO zn_playlist_status (Channel, DT_Element, RuntimeStartDay) VALUES ('R1', '2024-03-05', 3)");
    const std::string before = snapshot();
    // The two extremes of the type check that adding the start to the day is refused and does not
    // overflow.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    const struct {
        std::int64_t run_time;
        std::string refusal;
    } cases[] = {
        {kMax, "riga 2: orario di inizio fuori dalle date ammesse (RunTime 9223372036854775807)"},
        {kMin, "riga 2: orario di inizio fuori dalle date ammesse (RunTime -9223372036854775808)"},
        // 8,000 years: past 9999.
        {8000LL * 366 * 86'400'000, "riga 2: orario di inizio fuori dalle date ammesse (RunTime 252979200000000)"},
    };
    for (const auto& c : cases) {
        DailyRow far = row_titled("lontana");
        far.run_time = c.run_time;
        // The far row comes second, after a good one that would rewrite stored row 10. The refusal
        // counts rows from 1, hence "riga 2", and the unchanged snapshot shows that the good row
        // was not stored either.
        const std::vector<DailyRow> rows = {row_titled("prima"), far};
        const auto saved = catalog_->daily_playlists().save_playlist(save_of("R1", rows));
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(saved.error().message(), c.refusal);
        EXPECT_EQ(snapshot(), before);
    }
    // The day before and after midnight stays within the dates.
    DailyRow early = row_titled("il giorno prima");
    // One second before midnight: -1000 ms gives 23:59:59 of 4 March, so a negative start is
    // accepted as long as the date it gives is valid.
    early.run_time = -1000;
    const std::vector<DailyRow> rows = {early};
    NUV_ASSERT_OK(const auto saved, catalog_->daily_playlists().save_playlist(save_of("R1", rows)));
    EXPECT_EQ(rows_of(kDayRows, "DT_StartAt"), "2024-03-04 23:59:59|\n");
}

TEST_F(DaySaveTest, AFailureInsideTheSaveChangesNothing) {
    // Builds a trigger that refuses one chosen write. SQLSTATE 45000 is the state SQL reserves for
    // errors raised by the user, and its text reaches the caller after "database: ".
    const auto signal = [](const char* when, const char* condition) {
        return std::string("CREATE TRIGGER refused ") + when + " FOR EACH ROW IF " + condition +
               " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'rifiutato'; END IF";
    };
    // The triggers cover the writes of a save in turn: updating, inserting and deleting day rows,
    // rewriting the status row, and the zn_transmitted stamp. The condition 1 = 1 refuses any
    // update of a status row.
    const std::string cases[] = {
        signal("BEFORE UPDATE ON zn_playlist", "NEW.Position = 2"),
        signal("BEFORE INSERT ON zn_playlist", "NEW.Position = 4"),
        signal("BEFORE DELETE ON zn_playlist", "OLD.ID = 12"),
        signal("BEFORE UPDATE ON zn_playlist_status", "1 = 1"),
        signal("BEFORE INSERT ON table_last_update", "NEW.TABLE_NAME LIKE 'zn_transmitted%'"),
    };
    std::vector<DailyRow> rows;
    for (int i = 1; i <= 4; ++i) rows.push_back(row_titled("nuova " + std::to_string(i)));
    for (const std::string& trigger : cases) {
        SCOPED_TRACE(trigger);
        SetUp();
        store({10, 11, 12});
        schema_->run("INSERT INTO zn_playlist_status (Channel, DT_Element, RuntimeStartDay) VALUES ('R1', '2024-03-05', 3)");
        schema_->run(trigger);
        const std::string before = snapshot();
        // Four rows exercise the update and the insert; two the delete.
        const bool shorter = trigger.find("DELETE") != std::string::npos;
        const auto saved = catalog_->daily_playlists().save_playlist(
            save_of("R1", std::span<const DailyRow>(rows).first(shorter ? 2 : 4)));
        // Dropped before the assertions, and before the next round's SetUp: the DELETE trigger
        // would refuse the emptying of the table there, and the next trigger takes the same name.
        schema_->run("DROP TRIGGER refused");
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(saved.error().message(), "database: rifiutato");
        EXPECT_EQ(snapshot(), before);
    }
}

// Another program saving the same day has added a row and not committed when this save
// starts: the save waits for it and then rewrites the whole day, the other's row included,
// instead of leaving it among its own.
TEST_F(DaySaveTest, ASaveWaitsForAnotherSaveOfTheDay) {
    store({10, 11, 12});
    // A connection of its own plays the other program. Its transaction stays open, with row 13
    // inserted but not committed, until the save is seen waiting.
    NUV_ASSERT_OK(nuv::db::Connection other, nuv::db::Connection::open(nuv::db::connect_options(schema_->settings())));
    NUV_ASSERT_OK(nuv::db::Transaction held, nuv::db::Transaction::begin(other));
    NUV_EXPECT_OK(held.connection().execute("INSERT INTO zn_playlist (ID, Channel, DT_Element, Position, Title) "
                                            "VALUES (13, 'R1', '2024-03-05', 4, 'altro programma')"));
    const std::vector<DailyRow> rows = {row_titled("nuova 1"), row_titled("nuova 2")};
    std::optional<CatalogResult<PlaylistSaveOutcome>> outcome;
    // The save blocks its thread, so it runs beside the test. From here to the join there are no
    // fatal assertions: returning early would destroy a thread not yet joined, and that ends the
    // whole program.
    std::thread saving([&] { outcome = catalog_->daily_playlists().save_playlist(save_of("R1", rows)); });
    // Commits only after a statement is seen waiting, so the test does not depend on timing. The
    // answer is kept and checked after the join.
    const bool waited = nuv::testing::until_a_statement_waits(held.connection());
    NUV_EXPECT_OK(held.commit());
    // outcome is written by the other thread; the join is what makes it valid to read here.
    saving.join();
    EXPECT_TRUE(waited) << "the save never waited for the other program's row";
    ASSERT_TRUE(outcome.has_value());
    ASSERT_TRUE(outcome->has_value()) << outcome->error().message();
    // The two rows take over 10 and 11, and both 12 and the other program's 13 are gone.
    EXPECT_EQ(day_rows(), "10|1|nuova 1|\n11|2|nuova 2|\n");
}

TEST_F(DaySaveTest, DeletingADay) {
    store({10, 11, 12});
    schema_->run("INSERT INTO zn_playlist_status (Channel, DT_Element) VALUES ('R1', '2024-03-05'), "
                 "('R1', '2024-03-06')");
    NUV_ASSERT_OK(const auto deleted, catalog_->daily_playlists().delete_playlist("R1", kDay, "regia"));
    // The count is of playlist rows: the day's status row is deleted too but is not included.
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(day_rows(), "");
    EXPECT_EQ(rows_of("zn_playlist", "ID, DT_Element"), "1|2024-03-06|\n");
    EXPECT_EQ(rows_of("zn_playlist_status", "DT_Element"), "2024-03-06|\n");
    EXPECT_EQ(stamps(), "zn_playlist:r1|REGIA|\nzn_transmitted:r1|REGIA|\n");
    // Deleting a day that is already empty succeeds and reports 0.
    NUV_ASSERT_OK(const auto none, catalog_->daily_playlists().delete_playlist("R1", kDay, "regia"));
    EXPECT_EQ(none, 0);
}

// Tables the database lacks when the catalog connects: without the status table the rows are
// saved alone; without the playlist table the save and the deletion name it.
TEST_F(DaySaveTest, MissingTables) {
    schema_->run("RENAME TABLE zn_playlist_status TO zn_playlist_status_gone");
    {
        // This second catalog opens while the status table is away. The suite's own catalog was
        // opened with all the tables and is not used in this test.
        auto bare = nuv::testing::open_catalog(*schema_);
        ASSERT_TRUE(bare);
        const std::vector<DailyRow> rows = {row_titled("sola")};
        NUV_ASSERT_OK(const auto saved, bare->daily_playlists().save_playlist(save_of("R1", rows)));
        EXPECT_EQ(rows_of(kDayRows, "Title"), "sola|\n");
        NUV_ASSERT_OK(const auto deleted, bare->daily_playlists().delete_playlist("R1", kDay, "regia"));
        EXPECT_EQ(deleted, 1);
        // The renamed table is still empty, so neither the save nor the deletion reached it under
        // its new name.
        EXPECT_EQ(rows_of("zn_playlist_status_gone"), "");
    }
    // One statement brings the status table back and takes the playlist table away, so the second
    // block tests the playlist table's absence alone.
    schema_->run("RENAME TABLE zn_playlist_status_gone TO zn_playlist_status, zn_playlist TO zn_playlist_gone");
    {
        auto bare = nuv::testing::open_catalog(*schema_);
        // The table is back before the calls below, and they still report it as unknown: what
        // counts is what the catalog found when it opened. Restoring it ahead of the assertion
        // also keeps it for later tests.
        schema_->run("RENAME TABLE zn_playlist_gone TO zn_playlist");
        ASSERT_TRUE(bare);
        const auto saved = bare->daily_playlists().save_playlist(save_of("R1", {}));
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(saved.error().message(), "tabella playlist sconosciuta");
        const auto deleted = bare->daily_playlists().delete_playlist("R1", kDay, "regia");
        ASSERT_FALSE(deleted.has_value());
        EXPECT_EQ(deleted.error().message(), "tabella playlist sconosciuta");
        // Reading differs from writing here: the same missing table gives an empty day and no
        // error.
        NUV_ASSERT_OK(const auto day, bare->daily_playlists().read_playlist("R1", kDay));
        EXPECT_TRUE(day.empty());
    }
    // These stamps come from the first block, where the save and the deletion worked without a
    // status table. Both stamp the same two names, and one row for each name remains.
    EXPECT_EQ(stamps(), "zn_playlist:r1|REGIA|\nzn_transmitted:r1|REGIA|\n");
}

}  // namespace day_save_test
