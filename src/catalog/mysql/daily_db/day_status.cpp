/*
 * Reads the status rows of a span of days in one query and turns them into records, one for each
 * row with a readable day. The columns are looked up once by name and then read by reference.
 * Nothing is written or locked, so the result shows the days as they stood when the query ran.
 */
#include "catalog/mysql/daily_db/day_status.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/daily_db/day_rows.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"

namespace nuv::catalog::mysql::daily_db {

CatalogResult<std::vector<PlaylistStatusRecord>> playlist_statuses(Backend& backend, std::string_view channel,
                                                                   const domain::Date& first,
                                                                   const domain::Date& last) {
    std::vector<PlaylistStatusRecord> records;
    // Tested before a connection is taken from the pool; a database without the table is no error.
    if (!backend.has_table("playlist_status")) return records;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    const std::string from = db::format_date(first);
    const std::string to = db::format_date(last);
    // BETWEEN includes both ends, and matches nothing when the first day is after the last.
    db::Rows rows = NUV_TRY(conn->query("SELECT * FROM " + table_sql_name(backend.prefix(), "playlist_status") +
                                            " WHERE Channel=? AND DT_Element BETWEEN ? AND ? ORDER BY DT_Element",
                                        {channel, from, to}));
    const db::ColumnRef day = rows.column("DT_Element");
    const db::ColumnRef missing_time = rows.column("MissingTime");
    const db::ColumnRef runtime_start = rows.column("RuntimeStart");
    const db::ColumnRef runtime_end = rows.column("RuntimeEnd");
    const db::ColumnRef runtime_start_day = rows.column("RuntimeStartDay");
    const db::ColumnRef exported = rows.column("Exported");
    records.reserve(rows.size());
    for (db::Row row : rows) {
        // The column is read as a date and time and its time part dropped, since the record keeps
        // the day alone. Without a day the record could not be assigned to a place in the span.
        const auto stored_day = db::column_datetime(row, day);
        if (!stored_day) continue;
        PlaylistStatusRecord record;
        record.day = domain::Date{stored_day->year, stored_day->month, stored_day->day};
        record.missing_time = db::column_i64(row, missing_time);
        record.runtime_start = db::column_i64(row, runtime_start);
        record.runtime_end = db::column_i64(row, runtime_end);
        record.runtime_start_day = db::column_i64(row, runtime_start_day);
        record.exported = db::column_datetime(row, exported);
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace nuv::catalog::mysql::daily_db
