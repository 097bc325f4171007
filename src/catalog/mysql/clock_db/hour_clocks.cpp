/*
 * Each lookup runs one SELECT on a pooled connection of its own, and the two don't depend on each
 * other. When the table is absent, the result is empty and no connection is taken. A failed
 * acquire or query goes back to the caller through NUV_TRY.
 */
#include "catalog/mysql/clock_db/hour_clocks.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"

namespace nuv::catalog::mysql::clock_db {

// An id without a row in clock_list gets no entry, which tells it apart from a clock whose Name is
// NULL and so maps to the empty text.
CatalogResult<std::map<std::int64_t, std::string>> clock_names(Backend& backend, std::span<const std::int64_t> ids) {
    std::map<std::int64_t, std::string> names;
    if (ids.empty() || !backend.has_table("clock_list")) return names;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // The cast makes ID signed whatever integer type the column has, to match the map's key.
    db::Rows rows = NUV_TRY(conn->query("SELECT CAST(ID AS SIGNED) AS ID, Name FROM " +
                                        table_sql_name(backend.prefix(), "clock_list") + " WHERE " +
                                        db::ids_in_condition("ID", ids)));
    const db::ColumnRef id = rows.column("ID");
    const db::ColumnRef name = rows.column("Name");
    for (db::Row row : rows) names.insert_or_assign(db::column_i64(row, id), db::column_text(row, name).value_or(""));
    return names;
}

CatalogResult<std::vector<PlaylistRadioFile>> playlist_radio_files(Backend& backend, std::string_view channel,
                                                                   domain::Date day) {
    std::vector<PlaylistRadioFile> files;
    if (!backend.has_table("playlist")) return files;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // format_date is given a DateTime, so the day is widened with a zero time.
    const domain::DateTime midnight{day.year, day.month, day.day, 0, 0, 0, 0};
    // ID settles the order of rows that share a Position.
    db::Rows rows = NUV_TRY(conn->query("SELECT ClockBeginHour, RadioFileaudio FROM " +
                                            table_sql_name(backend.prefix(), "playlist") +
                                            " WHERE DT_Element=? AND Channel=? ORDER BY Position, ID",
                                        {db::format_date(midnight), channel}));
    const db::ColumnRef hour = rows.column("ClockBeginHour");
    const db::ColumnRef file = rows.column("RadioFileaudio");
    files.reserve(rows.size());
    for (db::Row row : rows)
        files.push_back({db::column_i64(row, hour), db::column_text(row, file).value_or("")});
    return files;
}

}  // namespace nuv::catalog::mysql::clock_db
