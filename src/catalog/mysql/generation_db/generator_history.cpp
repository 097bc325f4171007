/*
 * Reads what a channel has aired and what it has planned, for the generator to judge when an
 * element played last. Aired plays come from the table transmitted, planned ones from playlist.
 * The point that last_transmitted returns can be handed to scheduled_history and last_plays, which
 * then take planned rows only from shortly before it, so that the plan continues where the aired
 * rows end. Both history reads build their SELECT with the same column names and stream it through
 * read_history_rows, where plays of one element share its row. An element table that is not listed
 * gives an empty result.
 */
#include "catalog/mysql/generation_db/generator_history.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/daily_db/row_maps.hpp"
#include "catalog/mysql/generation_db/generation_sql.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "domain/text.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace nuv::catalog::mysql::generation_db {

namespace generator_history {
namespace {

// Planned rows count from this long before the last aired row: the playout reports what it
// aired late, and a row planned just before may still be on air.
constexpr std::int64_t kOverlapMs = 3'600'000;

// The h_ prefix keeps the columns of the play apart from those of the element in one result row:
// read_history_rows takes every column without it as the element's.
constexpr std::string_view kHistoryColumns =
    "a.DT_Element AS h_date,a.RunTime AS h_runtime,a.Segment AS h_segment,a.DT_StartAt AS h_startat,"
    "a.Duration AS h_duration";

domain::Date day_of(const domain::DateTime& value) { return {value.year, value.month, value.day}; }

// How the playlist names the plays of an element table: the column of the element's id and
// the Table_Element value. A programme is planned as the rows of its segments, under the
// programme's id.
struct PlannedAs {
    // Carries the alias a, so it fits only statements that name the playlist a.
    std::string id_column;
    std::string table_element;
};

PlannedAs planned_as(const Backend& backend, std::string_view table, const std::string& element_table) {
    // For the programs table the plays are found by a.ID_Episode under the name built for
    // programs_segment; for a table such as songs, by a.ID_Element under the table's own listed
    // name.
    if (TableRef::named(table) == TableRef("programs"))
        return {"a.ID_Episode", plain_sql_name(backend.prefix(), "programs_segment")};
    return {"a.ID_Element", element_table};
}

// The head of a history statement, up to its WHERE: the plays of the table `plays` (alias a)
// under `id_column` as h_id, each joined with its element's row of `element` or alone.
std::string history_select(PlayElements elements, std::string_view id_column, const std::string& plays,
                           const std::string& element) {
    // Without b.* the result has no ID column, and read_history_rows then leaves the element of
    // each record unset.
    std::string sql = elements == PlayElements::Joined ? "SELECT b.*," : "SELECT ";
    sql.append(id_column).append(" AS h_id,").append(kHistoryColumns).append(" FROM ").append(db::quote_ident(plays));
    sql.append(" a");
    // A LEFT JOIN keeps the plays whose element has been deleted: their b columns are NULL, but
    // the play still counts under its h_id.
    if (elements == PlayElements::Joined)
        sql.append(" LEFT JOIN ").append(db::quote_ident(element)).append(" b ON b.ID=").append(id_column);
    return sql;
}

CatalogResult<std::vector<HistoryRecord>> history_query(Backend& backend, const db::BoundSql& statement) {
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // A year of plays is a large result: each row is read as it arrives, while the server
    // still sends the next ones, and the result is never held whole in the client.
    db::Rows rows = NUV_TRY(conn->stream(statement.sql, statement.params()));
    // The rows must all be read here, while conn is still held, because the streamed result
    // arrives over that connection.
    return read_history_rows(rows);
}

}  // namespace

}  // namespace generator_history

// The text starts with AND and uses the alias a, so it must follow another condition on the plays.
// Without a day it is empty and limits nothing. For a Monday with run_time 5,400,000 it lets
// through the rows of later days and those of that Monday with a RunTime above 1,800,000.
db::BoundSql after_condition(const AiredPoint& after) {
    if (!after.day) return {};
    // The overlap stops at the start of the day: a run_time of 1,200,000 gives 0 and does not
    // reach into the day before.
    const std::int64_t from =
        after.run_time > generator_history::kOverlapMs ? after.run_time - generator_history::kOverlapMs : 0;
    const std::string day = db::format_date(*after.day);
    return {" AND (a.DT_Element>? OR (a.DT_Element=? AND a.RunTime>?))",
            {domain::Value::text(day), domain::Value::text(day), domain::Value::integer(from)}};
}

// Looks the columns up by name before the first fetch, then turns each row into a record as it
// arrives. It serves statements with the element's columns and those without.
CatalogResult<std::vector<HistoryRecord>> read_history_rows(db::Rows& rows) {
    const db::ColumnRef id = rows.column("ID");
    const db::ColumnRef h_id = rows.column("h_id");
    const db::ColumnRef h_date = rows.column("h_date");
    const db::ColumnRef h_runtime = rows.column("h_runtime");
    const db::ColumnRef h_segment = rows.column("h_segment");
    const db::ColumnRef h_startat = rows.column("h_startat");
    const db::ColumnRef h_duration = rows.column("h_duration");
    // For plays read alone no column is left after this filter, so the element table has no keys.
    const RowMapKeys element_keys(rows.columns(), [](std::string_view key) { return !key.starts_with("h_"); });
    // An element played many times is read once: its plays share its row in one flat table.
    auto elements = std::make_shared<ElementTable>(element_keys.names());
    // From an element's ID to the number of its row in the shared table.
    std::unordered_map<std::int64_t, std::size_t> element_rows;
    std::vector<HistoryRecord> records;
    records.reserve(rows.size());
    while (NUV_TRY(rows.fetch())) {
        const db::Row row = rows.row();
        HistoryRecord record;
        // The element's own columns; a NULL ID is a play whose element is gone.
        if (id.found() && !row.cell(id.index()).is_empty()) {
            // For a new ID try_emplace stores 0, which the next line replaces with the number of
            // the row just added; for a known ID nothing is added. Three plays of song 12 give one
            // row in the table and three records that refer to it.
            auto [found, added] = element_rows.try_emplace(db::column_i64(row, id));
            if (added) found->second = element_keys.add_to(*elements, row);
            record.element = ElementRow(elements, found->second);
        }
        // Taken from the play and not from the element, so it is there even when the element's row
        // is gone.
        record.h_id = db::column_i64(row, h_id);
        if (const auto date = db::column_datetime(row, h_date)) record.h_date = generator_history::day_of(*date);
        record.h_runtime = db::column_i64(row, h_runtime);
        record.h_segment = db::column_i64(row, h_segment);
        record.h_startat = db::column_datetime(row, h_startat);
        record.h_duration = db::column_i64(row, h_duration);
        records.push_back(std::move(record));
    }
    return records;
}

// Gives a point without a day when the table is not listed or the channel has no dated row;
// after_condition then sets no limit.
CatalogResult<AiredPoint> last_transmitted(Backend& backend, std::string_view channel) {
    const auto transmitted = listed_table(backend, "transmitted");
    if (!transmitted) return AiredPoint{};
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // The channel's last day first, from the end of the day index, then that day's latest time:
    // ordering the channel's rows by day and time would sort a year of them on every run.
    const std::string table = db::quote_ident(*transmitted);
    // MAX counts only the last day: rows at 80,000,000 on Monday and 3,000,000 on Tuesday give
    // Tuesday with 3,000,000. GROUP BY makes a channel without rows return no row at all, where a
    // bare MAX would return one row of NULL. The channel is bound twice, once for each SELECT.
    db::Rows rows = NUV_TRY(conn->query("SELECT DT_Element,MAX(RunTime) AS RunTime FROM " + table +
                                            " WHERE Channel=? AND DT_Element=(SELECT DT_Element FROM " + table +
                                            " WHERE Channel=? AND DT_Element IS NOT NULL ORDER BY DT_Element DESC "
                                            "LIMIT 1) GROUP BY DT_Element",
                                        {channel, channel}));
    if (!rows.next()) return AiredPoint{};
    const auto day = db::column_datetime(rows.row(), "DT_Element");
    if (!day) return AiredPoint{};
    return AiredPoint{generator_history::day_of(*day), db::column_i64(rows.row(), "RunTime")};
}

// The plays aired from the first to the last day, both included. Aired rows are matched by
// ID_Element and the table's own name for every table, so planned_as has no part here.
CatalogResult<std::vector<HistoryRecord>> transmitted_history(Backend& backend, std::string_view table,
                                                              std::string_view channel, const domain::Date& first,
                                                              const domain::Date& last, PlayElements elements) {
    const auto transmitted = listed_table(backend, "transmitted");
    const auto element = listed_table(backend, table);
    if (!transmitted || !element) return std::vector<HistoryRecord>();
    // The four values stand in the order of the placeholders: table, channel, first day, last day.
    const db::BoundSql statement{
        generator_history::history_select(elements, "a.ID_Element", *transmitted, *element) +
            " WHERE a.Table_Element=? AND a.Channel=? AND a.DT_Element>=? AND a.DT_Element<=?",
        {domain::Value::text(*element), domain::Value::text(std::string(channel)), domain::Value::text(db::format_date(first)),
         domain::Value::text(db::format_date(last))}};
    return generator_history::history_query(backend, statement);
}

// The planned plays from the first to the last day, both included, without those of the excluded
// day and without rows marked in Errors. How the playlist names the element comes from planned_as,
// since programmes are stored differently.
CatalogResult<std::vector<HistoryRecord>> scheduled_history(Backend& backend, std::string_view table,
                                                            std::string_view channel, const domain::Date& first,
                                                            const domain::Date& last, const domain::Date& excluded,
                                                            const AiredPoint& after, PlayElements elements) {
    const auto playlist = listed_table(backend, "playlist");
    const auto element = listed_table(backend, table);
    if (!playlist || !element) return std::vector<HistoryRecord>();
    const generator_history::PlannedAs planned = generator_history::planned_as(backend, table, *element);
    db::BoundSql statement{generator_history::history_select(elements, planned.id_column, *playlist, *element) +
                               " WHERE a.Channel=? AND NOT a.Errors AND a.DT_Element<>? AND a.Table_Element=? "
                               "AND a.DT_Element>=? AND a.DT_Element<=?",
                           {domain::Value::text(std::string(channel)), domain::Value::text(db::format_date(excluded)),
                            domain::Value::text(planned.table_element), domain::Value::text(db::format_date(first)),
                            domain::Value::text(db::format_date(last))}};
    // Must come last: its values are added behind the five above, as its placeholders are.
    statement += after_condition(after);
    return generator_history::history_query(backend, statement);
}

// The statement sets no order and an ID without a row is simply absent, so a caller must match the
// rows by their ID and not by position. An ID given twice comes back once.
CatalogResult<std::vector<ElementRow>> elements_by_id(Backend& backend, std::string_view table,
                                                      std::span<const std::int64_t> ids) {
    std::vector<ElementRow> found;
    const auto element = listed_table(backend, table);
    if (!element || ids.empty()) return found;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    db::Rows rows =
        NUV_TRY(conn->query("SELECT * FROM " + db::quote_ident(*element) + " WHERE " + db::ids_in_condition("ID", ids)));
    const RowMapKeys keys(rows.columns());
    auto elements = std::make_shared<ElementTable>(keys.names());
    found.reserve(rows.size());
    // The rows all refer to one shared table by row number, as the history records do.
    for (db::Row row : rows) found.emplace_back(elements, keys.add_to(*elements, row));
    return found;
}

namespace {

// Leaves out the planned rows of the replaced day but the kept ones.
db::BoundSql replaced_condition(const ReplacedDay& replaced) {
    // With Monday as the replaced day and the kept IDs 3 and 4, Monday's planned rows are left out
    // except 3 and 4; with no kept IDs, all of them are.
    if (!replaced.day) return {};
    db::BoundSql condition{" AND (a.DT_Element<>?", {domain::Value::text(db::format_date(*replaced.day))}};
    if (!replaced.kept_ids.empty()) condition.sql += " OR " + db::ids_in_condition("a.ID", replaced.kept_ids);
    // The brackets hold the OR inside this condition. AND binds tighter, so without them a kept
    // row would pass whatever its table or channel.
    condition.sql += ")";
    return condition;
}

}  // namespace

// Gives, for each ID that has a row in the element table, the latest start among its planned and
// aired plays on the channel, together with the element's own LastPlay. An ID without a row is
// missing from the map, while an element that was not played is present without a latest start.
CatalogResult<std::map<std::int64_t, LastPlayInfo>> last_plays(Backend& backend, std::string_view table,
                                                               std::string_view channel,
                                                               std::span<const std::int64_t> ids,
                                                               const AiredPoint& after, const ReplacedDay& replaced) {
    std::map<std::int64_t, LastPlayInfo> plays;
    if (ids.empty()) return plays;
    const auto element = listed_table(backend, table);
    if (!element) return plays;
    std::vector<db::BoundSql> sources;
    if (const auto playlist = listed_table(backend, "playlist")) {
        const generator_history::PlannedAs planned = generator_history::planned_as(backend, table, *element);
        db::BoundSql source{"SELECT " + planned.id_column + " AS id_element,a.DT_StartAt FROM " +
                                db::quote_ident(*playlist) + " a WHERE a.Table_Element=? AND a.Channel=?",
                            {domain::Value::text(planned.table_element), domain::Value::text(std::string(channel))}};
        // Both conditions limit only the planned rows; the aired ones below are taken in full.
        // Each begins with AND or is empty, so they can follow the WHERE of this source directly.
        source += after_condition(after);
        source += replaced_condition(replaced);
        sources.push_back(std::move(source));
    }
    if (const auto transmitted = listed_table(backend, "transmitted"))
        sources.push_back({"SELECT a.ID_Element AS id_element,a.DT_StartAt FROM " + db::quote_ident(*transmitted) +
                               " a WHERE a.Table_Element=? AND a.Channel=?",
                           {domain::Value::text(*element), domain::Value::text(std::string(channel))}});
    db::BoundSql statement{"SELECT e.ID,e.LastPlay,b.maxdate FROM " + db::quote_ident(*element) + " e LEFT JOIN ", {}};
    if (sources.empty()) {
        statement.sql += "(SELECT NULL AS id_element,NULL AS maxdate) b ON FALSE";
    } else {
        // Grouping before the join leaves one row per element. UNION ALL may bring the same play
        // from both tables, which cannot change a maximum: planned at 10:00 and aired at 10:02
        // gives 10:02.
        statement.sql += "(SELECT id_element,MAX(DT_StartAt) AS maxdate FROM (";
        statement += db::join(sources, " UNION ALL ");
        statement.sql += ") c GROUP BY id_element) b ON b.id_element=e.ID";
    }
    statement.sql += " WHERE " + db::ids_in_condition("e.ID", ids);
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    db::Rows rows = NUV_TRY(conn->query(statement.sql, statement.params()));
    const db::ColumnRef id = rows.column("ID");
    const db::ColumnRef last_play = rows.column("LastPlay");
    const db::ColumnRef maxdate = rows.column("maxdate");
    // The latest start goes first into the pair and LastPlay second, the reverse of their order in
    // the SELECT.
    for (db::Row row : rows)
        plays[db::column_i64(row, id)] = {db::column_datetime(row, maxdate), db::column_datetime(row, last_play)};
    return plays;
}

}  // namespace nuv::catalog::mysql::generation_db
