/*
 * Replaces or deletes what the playlist table holds of one channel's day, together with the day's
 * status row and the change stamps. A save goes in two stages: the table names and the rows'
 * starts on air are worked out first and can refuse it, then the table's columns are read and
 * DaySaving writes rows, status and stamps on one connection. Column names and bound values are
 * matched by position alone, through the flags in ColumnChoice, so kRowColumns, mark_columns and
 * RowValues::of must keep one order. save_playlist and delete_playlist open and commit their own
 * transaction; save_playlist_body leaves that to its caller.
 */
#include "catalog/mysql/daily_db/day_save.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/core/write_trail.hpp"
#include "catalog/mysql/daily_db/day_rows.hpp"
#include "catalog/tables/row_table.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "catalog/tables/table_traits.hpp"
#include "catalog/sheet/json_reading.hpp"
#include "db/connection.hpp"
#include "db/param.hpp"
#include "db/pool.hpp"
#include "db/position_rows.hpp"
#include "db/row_values.hpp"
#include "db/schema.hpp"
#include "db/sql_text.hpp"
#include "db/transaction.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace nuv::catalog::mysql::daily_db {

namespace day_save {
namespace {

constexpr std::uint8_t kPlaylistSavedLogKind = 4;
constexpr std::size_t kNoteTitleLength = 100;

// The columns of a stored row before its marks, in the order of their values (RowValues);
// the 22 mark columns follow in the order of MarkFields.
constexpr std::array<std::string_view, 41> kRowColumns = {
    "Channel", "Title", "Filename", "Fileaudio", "RadioFileaudio", "Duration", "Category", "Note", "ChannelDB",
    "RunTime", "RunTimeEnd", "ID_Element", "Position", "Table_Element", "DT_Element", "OnAirDuration",
    "OnAirMarkIn", "OnAirMarkOut", "Adjustable", "Suspended", "Chain", "Id_Id", "Segment", "ID_Shows",
    "ID_Episode", "EpisodesNumber", "BlockDays", "BlockType", "BlockDate", "BreakDate", "ClockBeginHour",
    "Errors", "SpotType", "DT_StartAt", "Certificate", "ID_Filter", "ModifiedByUser", "CheckBit",
    "ID_ClockElement", "ID_SourcePlaylistElement", "IgnoredUnimportantRules"};
// 41 + 22 = 63 places, the size of the flags in ColumnChoice. The 22 must stay equal to the number
// of entries in mark_columns: choose_columns and RowValues::of count through both lists without a
// bounds check, so one mark more would run past the end of the flags.
constexpr std::size_t kStoredColumnCount = kRowColumns.size() + 22;

// The texts of a row as stored: views of the row's own texts, emptied or cut.
struct StoredTexts {
    // The views point into the DailyRow they were made from, so they must not outlive it or be
    // kept across a change of its texts.
    std::string_view title;
    std::string_view category;
    std::string_view filename;
    std::string_view fileaudio;
};

// Whether the row names, under the catalog's prefix (in any ASCII case), a table whose day
// rows show their element's title, category and files rather than their own: the day's table
// keeps those texts empty for them.
bool names_element_table(const RowTable& table_element, std::string_view prefix) {
    // The table is tested for presence before value() is taken from it. A table under another
    // prefix does not count: its rows keep their title and file names and lose just the category,
    // as rows of no element table do.
    return domain::equals_ascii_ci(table_element.prefix(), prefix) && table_element.table() &&
           table_element.table().value()->has(TableTrait::ElementTexts);
}

// A song row with Errors unset gives four empty texts; with Errors set it keeps its title. A NOTE
// with a title of 130 characters gives the first 100, no category and its own file names.
StoredTexts stored_texts(const DailyRow& row, std::string_view prefix) {
    StoredTexts texts{row.title, row.category, row.filename, row.fileaudio};
    if (names_element_table(row.table_element, prefix)) {
        texts.category = {};
        texts.filename = {};
        texts.fileaudio = {};
        // A slot the generation left unfilled has no element to show its title.
        if (!row.errors) texts.title = {};
        return texts;
    }
    if (row.table_element.text() == "NOTE") {
        if (row.note == "TIMESIGNAL") return texts;
        texts.title = sheet::first_characters(row.title, kNoteTitleLength);
    }
    texts.category = {};
    return texts;
}

domain::DateTime midnight_of(const domain::Date& day) { return {day.year, day.month, day.day, 0, 0, 0, 0}; }

// The day at 00:00:00 plus the milliseconds, when it lies within the dates a DATETIME column
// holds (years 1000 to 9999); none otherwise, also for a RunTime near the 64-bit limits.
std::optional<domain::DateTime> start_on_air(const domain::Date& day, std::int64_t run_time) {
    // With the year in range, day_ms below lies between 0 and last_ms, which the two limits on
    // run_time rely on.
    if (day.year < 1000 || day.year > 9999) return std::nullopt;
    constexpr domain::DateTime kFirst{1000, 1, 1, 0, 0, 0, 0};
    constexpr domain::DateTime kLast{9999, 12, 31, 23, 59, 59, 0};
    const std::int64_t day_ms = domain::seconds_between(kFirst, midnight_of(day)) * 1000;
    // The 999 admits the last second to its final millisecond: on the last day of year 9999 a
    // run_time of 86,399,999 is accepted and 86,400,000 refused.
    const std::int64_t last_ms = domain::seconds_between(kFirst, kLast) * 1000 + 999;
    // The limits are moved to run_time's side because day_ms + run_time could overflow before it
    // was compared. A negative run_time is allowed and starts the row on an earlier day, except
    // where that would fall before the first date: on the first day of year 1000 day_ms is 0, so
    // -1 is refused.
    if (run_time < -day_ms || run_time > last_ms - day_ms) return std::nullopt;
    const std::int64_t at = day_ms + run_time;
    // The value is never negative here, so division and remainder split it into whole seconds and
    // 0 to 999 ms. A run_time of 90,061,500 is 25 h 1 min 1.5 s: the next day at 01:01:01 with
    // 500,000,000 nanoseconds.
    domain::DateTime value = domain::add_seconds(kFirst, at / 1000);
    value.nanosecond = static_cast<std::uint32_t>(at % 1000) * 1'000'000U;
    return value;
}

std::optional<domain::DateTime> date_value(const std::optional<domain::Date>& date) {
    if (!date) return std::nullopt;
    return midnight_of(*date);
}

// What one row statement binds, in the order of kRowColumns and the marks, of the columns
// the table has.
class RowValues {
public:
    // Keeps a reference to the save and a view of the flags, so both must outlive the object.
    RowValues(const PlaylistSave& save, std::span<const bool> kept) : save_(save), kept_(kept) {}

    // The place counts from 0. The result has as many values as the SET list has placeholders,
    // because both leave out the columns whose flag is false: a table that lacks just Chain gets
    // 62 values.
    std::vector<db::Param> of(std::size_t place, std::string_view prefix, const domain::DateTime& start_at) const {
        const DailyRow& row = save_.rows[place];
        const StoredTexts texts = stored_texts(row, prefix);
        std::vector<db::Param> params;
        params.reserve(kStoredColumnCount);
        std::size_t column = 0;
        // The counter advances for a dropped value too; otherwise each later value would be tested
        // against the flag of the column before it and bound to the wrong placeholder.
        const auto add = [&](db::Param value) {
            if (kept_[column++]) params.push_back(value);
        };
        // Channel is the channel whose day is saved, the one the conditions search by; the row's
        // own channel goes to ChannelDB further down.
        add(save_.channel);
        add(texts.title);
        add(texts.filename);
        add(texts.fileaudio);
        add(row.radiofileaudio);
        add(row.duration);
        add(texts.category);
        add(row.note);
        add(row.channel);
        add(row.run_time);
        add(row.run_time_end);
        add(row.id_element);
        // Position is the index in the save plus 1, so the stored day is numbered 1, 2, 3 without
        // gaps whatever order or numbers the rows had before.
        add(static_cast<std::int64_t>(place + 1));
        add(row.table_element.text());
        // The day is stored at midnight so that the conditions on DT_Element, which bind the bare
        // day, match it.
        add(midnight_of(save_.day));
        add(row.on_air_duration);
        add(row.on_air_mark_in);
        add(row.on_air_mark_out);
        add(row.adjustable);
        add(row.suspended);
        add(row.chain);
        add(row.key);
        add(row.segment);
        add(row.id_shows);
        add(row.id_episode);
        add(row.episodes_number);
        add(row.block_days);
        add(row.block_type);
        add(date_value(row.block_date));
        add(date_value(row.break_date));
        add(row.clock_begin_hour);
        add(row.errors);
        add(row.spot_type);
        add(start_at);
        add(row.certificate);
        add(row.id_filter);
        add(row.modified_by_user);
        add(row.check_bit);
        add(row.id_clock_element);
        add(row.id_source_playlist_element);
        add(row.ignored_unimportant_rules);
        for (const MarkColumn& mark : mark_columns) add(row.marks.*mark.member);
        return params;
    }

private:
    const PlaylistSave& save_;
    std::span<const bool> kept_;
};

// Which of the stored columns the table has (by its lower-cased column names), and the SET
// list of those.
struct ColumnChoice {
    std::array<bool, kStoredColumnCount> kept{};
    std::string set_list;
};

// Expects the names already in lower case, as playlist_columns returns them. An empty list leaves
// each flag false and the SET list empty. A table that had just Channel and Title would give those
// two names, quoted, as "Channel=?,Title=?".
ColumnChoice choose_columns(const std::vector<std::string>& table_columns) {
    ColumnChoice choice;
    std::size_t index = 0;
    const auto consider = [&](std::string_view column) {
        const std::string lowered = domain::ascii_lower(column);
        const bool present = std::find(table_columns.begin(), table_columns.end(), lowered) != table_columns.end();
        choice.kept[index++] = present;
        if (!present) return;
        if (!choice.set_list.empty()) choice.set_list += ',';
        choice.set_list += db::quote_ident(column) + "=?";
    };
    for (std::string_view column : kRowColumns) consider(column);
    for (const MarkColumn& mark : mark_columns) consider(mark.column);
    return choice;
}

// The playlist table's column names in lower case; none when they cannot be read, so that
// the first row statement fails (and an empty day still saves).
std::vector<std::string> playlist_columns(db::Connection& conn, const std::string& table) {
    std::vector<std::string> names;
    auto columns = db::schema::show_columns(conn, table);
    if (!columns) return names;
    names.reserve(columns->size());
    for (const db::schema::ColumnDef& column : *columns) names.push_back(domain::ascii_lower(column.name));
    return names;
}

struct DayTables {
    std::string playlist;  // SQL names, unquoted
    std::string status;    // empty when the database has no status table
    std::string transmitted;
};

// The playlist table is the one a save or a deletion cannot do without. The transmitted table is
// named without asking whether it exists, since its name serves for the change stamp and no
// statement here reads or writes its rows.
CatalogResult<DayTables> day_tables(const Backend& backend) {
    const std::string& prefix = backend.prefix();
    if (!backend.has_table("playlist"))
        return fail(CatalogError::unknown_table("playlist"));
    DayTables tables;
    tables.playlist = plain_sql_name(prefix, "playlist");
    if (backend.has_table("playlist_status"))
        tables.status = plain_sql_name(prefix, "playlist_status");
    tables.transmitted = plain_sql_name(prefix, "transmitted");
    return tables;
}

// Shared by save and deletion so that both announce a change to the same two tables. It just
// collects the stamps in the trail; they reach the database with touch_stamps, on the caller's
// connection.
void stamp_day(WriteTrail& trail, const DayTables& tables, std::string_view channel) {
    trail.stamp_channel(tables.playlist, channel);
    trail.stamp_channel(tables.transmitted, channel);
}

// One save on a transaction that is already open. The connection, table names, prefix and save are
// borrowed and must outlive the object; starts holds one start on air for each row of the save, at
// the same index.
class DaySaving {
public:
    DaySaving(db::Connection& conn, const DayTables& tables, std::string_view prefix, const PlaylistSave& save,
              std::vector<domain::DateTime> starts)
        : conn_(conn), tables_(tables), prefix_(prefix), save_(save), starts_(std::move(starts)),
          day_(db::format_date(save.day)) {}

    CatalogResult<PlaylistSaveOutcome> run(const ColumnChoice& columns);

private:
    CatalogResult<std::vector<std::int64_t>> write_rows(const ColumnChoice& columns);
    CatalogResult<void> write_status();

    db::Connection& conn_;
    const DayTables& tables_;
    std::string_view prefix_;
    const PlaylistSave& save_;
    std::vector<domain::DateTime> starts_;
    std::string day_;  // the day bound in the conditions
};

// The rows of the day take the lowest stored ids in order; the highest ones go. The stored
// rows are read for update: a save of the same day by another program or server waits until
// this one is committed and then sees its rows, so that two saves never leave a mix of both.
CatalogResult<std::vector<std::int64_t>> DaySaving::write_rows(const ColumnChoice& columns) {
    const std::string table = db::quote_ident(tables_.playlist);
    std::vector<std::int64_t> stored;
    {
        // The inner block destroys the result before the row statements use the same connection.
        // The ascending ids decide which stored row each new row overwrites, so the ORDER BY must
        // stay.
        db::Rows rows = NUV_TRY(conn_.query(
            "SELECT CAST(ID AS SIGNED) FROM " + table + " WHERE DT_Element=? AND Channel=? ORDER BY ID FOR UPDATE",
            {day_, save_.channel}));
        stored.reserve(rows.size());
        for (db::Row row : rows) stored.push_back(db::column_i64(row, db::ColumnRef(0)));
    }
    const RowValues values(save_, columns.kept);
    // With ids 10, 11 and 15 stored and two rows to save, row 0 rewrites 10, row 1 rewrites 11 and
    // 15 is deleted; with four rows the fourth is added. The callback supplies the values and
    // start on air of the row at that place.
    return NUV_TRY(db::write_rows_by_position(conn_, table, columns.set_list, stored, save_.rows.size(),
                                              [&](std::size_t i) { return values.of(i, prefix_, starts_[i]); }));
}

// The day's first status row, by ID, is rewritten; another program's NULL in its ID or
// RuntimeStartDay counts as nothing stored.
CatalogResult<void> DaySaving::write_status() {
    if (tables_.status.empty()) return {};
    const std::string table = db::quote_ident(tables_.status);
    std::optional<std::int64_t> id;
    std::optional<std::int64_t> stored_start_day;
    {
        db::Rows rows = NUV_TRY(conn_.query("SELECT CAST(ID AS SIGNED), CAST(RuntimeStartDay AS SIGNED) FROM " + table +
                                                " WHERE DT_Element=? AND Channel=? ORDER BY ID LIMIT 1 FOR UPDATE",
                                            {day_, save_.channel}));
        if (rows.next()) {
            const db::Row row = rows.row();
            // A NULL ID leaves id unset, so the row cannot be addressed and the INSERT below is
            // taken; its start day is then ignored as well.
            if (!row.cell(0).is_empty()) id = db::column_i64(row, db::ColumnRef(0));
            if (id && !row.cell(1).is_empty()) stored_start_day = db::column_i64(row, db::ColumnRef(1));
        }
    }
    // Zero is a value of its own and replaces what is stored; a negative number means "keep". Over
    // a stored 3, a save with -1 writes 3 and one with 0 writes 0.
    const std::int64_t start_day =
        save_.runtime_start_day >= 0 ? save_.runtime_start_day : stored_start_day.value_or(0);
    // Both statements share these five placeholders in this order. The UPDATE binds the ID after
    // them, the INSERT the channel and day before them. Clearing Exported takes the export mark
    // off a day whose rows have just changed.
    constexpr std::string_view kAssignments =
        "MissingTime=?,Exported=NULL,RuntimeStart=?,RuntimeEnd=?,RuntimeStartDay=?,LastUpdate=?";
    if (id) {
        NUV_TRY(conn_.execute("UPDATE " + table + " SET " + std::string(kAssignments) + " WHERE ID=?",
                              {save_.missing_time, save_.runtime_start, save_.runtime_end, start_day,
                               save_.last_update, *id}));
    } else {
        NUV_TRY(conn_.execute("INSERT INTO " + table + " SET Channel=?,DT_Element=?," + std::string(kAssignments),
                              {save_.channel, day_, save_.missing_time, save_.runtime_start, save_.runtime_end,
                               start_day, save_.last_update}));
    }
    return {};
}

CatalogResult<PlaylistSaveOutcome> DaySaving::run(const ColumnChoice& columns) {
    PlaylistSaveOutcome outcome;
    // Rows come before the status row, the order delete_playlist also uses, so that two programs
    // lock the tables in the same sequence. The first step that fails ends the run, and whoever
    // owns the transaction must then roll back the steps already done.
    outcome.ids = NUV_TRY(write_rows(columns));
    NUV_TRY(write_status());
    WriteTrail trail;
    stamp_day(trail, tables_, save_.channel);
    NUV_TRY(trail.touch_stamps(conn_, save_.updater));
    trail.log(std::string(save_.channel),
              fmt::format("Playlist saved {} Row : {}",
                          domain::format_date_time_pattern(midnight_of(save_.day), "%d/%m/%Y"), save_.rows.size()),
              kPlaylistSavedLogKind);
    // The log entry is not written here: it leaves with the outcome for the caller to deal with.
    outcome.log = trail.take_log();
    return outcome;
}

}  // namespace

}  // namespace day_save

// Takes the texts from the same function as the save, so the copy agrees with what is bound. The
// views point into the original row and the assignments change the copy, so no text is overwritten
// while it is being read.
DailyRow row_for_storage(const DailyRow& row, std::string_view prefix) {
    const day_save::StoredTexts texts = day_save::stored_texts(row, prefix);
    DailyRow stored = row;
    stored.title = texts.title;
    stored.category = texts.category;
    stored.filename = texts.filename;
    stored.fileaudio = texts.fileaudio;
    return stored;
}

// All starts are computed before the first statement, so one row out of range refuses the whole
// day and leaves the stored one untouched.
CatalogResult<PlaylistSaveOutcome> save_playlist_body(db::Connection& conn, const Backend& backend,
                                                      const PlaylistSave& save) {
    const day_save::DayTables tables = NUV_TRY(day_save::day_tables(backend));
    std::vector<domain::DateTime> starts;
    starts.reserve(save.rows.size());
    for (std::size_t i = 0; i < save.rows.size(); ++i) {
        const auto start = day_save::start_on_air(save.day, save.rows[i].run_time);
        if (!start)
            return fail(CatalogError::composed(fmt::format(
                "riga {}: orario di inizio fuori dalle date ammesse (RunTime {})", i + 1, save.rows[i].run_time)));
        starts.push_back(*start);
    }
    const day_save::ColumnChoice columns = day_save::choose_columns(day_save::playlist_columns(conn, tables.playlist));
    return day_save::DaySaving(conn, tables, backend.prefix(), save, std::move(starts)).run(columns);
}

CatalogResult<PlaylistSaveOutcome> save_playlist(Backend& backend, const PlaylistSave& save) {
    // The connection is declared before the transaction and therefore destroyed after it: the
    // transaction ends while its connection is still held.
    db::PooledConnection pooled = NUV_TRY(backend.pool().acquire());
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*pooled));
    PlaylistSaveOutcome outcome = NUV_TRY(save_playlist_body(transaction.connection(), backend, save));
    // The outcome is handed out after the commit, so its ids and log entry belong to a day that is
    // really stored.
    NUV_TRY(transaction.commit());
    return outcome;
}

CatalogResult<std::int64_t> delete_playlist(Backend& backend, std::string_view channel, const domain::Date& day,
                                            std::string_view updater) {
    const day_save::DayTables tables = NUV_TRY(day_save::day_tables(backend));
    const std::string day_text = db::format_date(day);
    db::PooledConnection pooled = NUV_TRY(backend.pool().acquire());
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*pooled));
    db::Connection& conn = transaction.connection();
    // This count alone is returned; removed status rows are not in it. A day with nothing stored
    // gives 0 and is still stamped and committed.
    const std::uint64_t deleted = NUV_TRY(conn.execute(
        "DELETE FROM " + db::quote_ident(tables.playlist) + " WHERE DT_Element=? AND Channel=?", {day_text, channel}));
    // Removes each status row of the day, also duplicates, whereas a save rewrites just the first.
    if (!tables.status.empty())
        NUV_TRY(conn.execute("DELETE FROM " + db::quote_ident(tables.status) + " WHERE DT_Element=? AND Channel=?",
                             {day_text, channel}));
    WriteTrail trail;
    day_save::stamp_day(trail, tables, channel);
    NUV_TRY(trail.touch_stamps(conn, updater));
    NUV_TRY(transaction.commit());
    return static_cast<std::int64_t>(deleted);
}

}  // namespace nuv::catalog::mysql::daily_db
