/*
 * Answers five read-only questions about stored playlist rows, filters and commercials, each with
 * statements built at call time for the backend's table prefix. The functions share no state but
 * the backend and don't call one another. Each returns early when its table is missing, then takes
 * a pooled connection, runs its statement, looks up the result columns before walking the rows,
 * and copies the values out. A failed acquire or query goes back to the caller through NUV_TRY,
 * without a partial list.
 */
#include "catalog/mysql/daily_db/filter_lookups.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace nuv::catalog::mysql::daily_db {

// The database does the counting, one group per pair of filter and stored Errors value. Both the
// date and the hour ranges include their ends, and a reversed range matches nothing. Rows whose
// ID_Filter is zero, negative or NULL are left out.
CatalogResult<std::vector<FilterErrorCount>> filter_error_counts(Backend& backend, std::string_view channel,
                                                                 const domain::Date& first, const domain::Date& last,
                                                                 std::int64_t first_hour, std::uint64_t last_hour) {
    std::vector<FilterErrorCount> counts;
    if (!backend.has_table("playlist")) return counts;
    // The column is signed: the largest unsigned hour, the caller's "no limit", would wrap
    // to -1 and count nothing.
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // The clamp has to come before the cast: 18446744073709551615 becomes 9223372036854775807,
    // while 23 stays 23.
    const auto last_signed = static_cast<std::int64_t>(std::min(last_hour, kLargest));
    // Declared before the rows, so the rows are destroyed first and the connection outlives them.
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    db::Rows rows = NUV_TRY(conn->query(
        fmt::format("SELECT ID_Filter, Errors, COUNT(*) AS N FROM {} WHERE Channel=? AND DT_Element BETWEEN ? AND ? "
                    "AND ClockBeginHour BETWEEN ? AND ? AND ID_Filter>0 GROUP BY ID_Filter, Errors "
                    "ORDER BY ID_Filter, Errors",
                    table_sql_name(backend.prefix(), "playlist")),
        {channel, db::format_date(first), db::format_date(last), first_hour, last_signed}));
    const db::ColumnRef filter = rows.column("ID_Filter");
    const db::ColumnRef errors = rows.column("Errors");
    const db::ColumnRef count = rows.column("N");
    for (db::Row row : rows) {
        const std::int64_t n = db::column_i64(row, count);
        // Errors shrinks to a yes or no after the grouping, so one filter can give several records
        // with the same flag: stored values 0, 1 and 2 give one false record and two true ones. A
        // total per flag has to add them up.
        counts.push_back({db::column_i64(row, filter), db::column_i64(row, errors) != 0,
                          n > 0 ? static_cast<std::uint64_t>(n) : 0});
    }
    return counts;
}

// The result is keyed by filter ID, so repeated ids collapse into one entry. An id that the table
// does not hold gets no entry, whereas a filter with a NULL description gets an empty text; a
// caller can tell the two apart.
CatalogResult<FilterNames> filter_names(Backend& backend, std::span<const std::int64_t> ids) {
    FilterNames names;
    if (ids.empty() || !backend.has_table("filters")) return names;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    db::Rows rows = NUV_TRY(conn->query(fmt::format("SELECT ID, Description FROM {} WHERE {}",
                                                    table_sql_name(backend.prefix(), "filters"),
                                                    db::ids_in_condition("ID", ids))));
    const db::ColumnRef id = rows.column("ID");
    const db::ColumnRef description = rows.column("Description");
    for (db::Row row : rows) names[db::column_i64(row, id)] = db::column_text(row, description).value_or("");
    return names;
}

// Returns the subset of the ids whose description starts with REPLACE, in ascending ID order and
// not in the order asked. Duplicates don't repeat: asking for 5, -1, 0, 5 queries 5, 0, 5 and can
// give at most 0, 5.
CatalogResult<std::vector<std::int64_t>> replace_filters(Backend& backend, std::span<const std::int64_t> ids) {
    std::vector<std::int64_t> found;
    std::vector<std::int64_t> asked;
    std::copy_if(ids.begin(), ids.end(), std::back_inserter(asked), [](std::int64_t id) { return id >= 0; });
    // The test is on the filtered list, so input made only of negative ids also ends here.
    if (asked.empty() || !backend.has_table("filters")) return found;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    db::Rows rows = NUV_TRY(
        conn->query(fmt::format("SELECT ID FROM {} WHERE {} AND Description LIKE 'REPLACE%' ORDER BY ID",
                                table_sql_name(backend.prefix(), "filters"), db::ids_in_condition("ID", asked))));
    const db::ColumnRef id = rows.column("ID");
    for (db::Row row : rows) found.push_back(db::column_i64(row, id));
    return found;
}

// Runs the same statement for up to two owners, the given channel and then the empty channel code,
// and stops at the first that yields rows. Codes come in ID order and duplicates are kept.
CatalogResult<std::vector<std::string>> commercial_codes(Backend& backend, std::string_view channel,
                                                         std::string_view category) {
    std::vector<std::string> codes;
    if (category.empty() || !backend.has_table("commercials")) return codes;
    const std::string sql = fmt::format("SELECT CODE FROM {} WHERE Channel=? AND Category=? ORDER BY ID",
                                        table_sql_name(backend.prefix(), "commercials"));
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // The channel's own commercials of the category hide the common channel's entirely.
    for (const std::string_view owner : {channel, std::string_view()}) {
        db::Rows rows = NUV_TRY(conn->query(sql, {owner, category}));
        const db::ColumnRef code = rows.column("CODE");
        // A NULL code is added as an empty text, so it still counts as a row found and keeps the
        // common channel from being asked.
        for (db::Row row : rows) codes.push_back(db::column_text(row, code).value_or(""));
        if (!codes.empty()) break;
    }
    return codes;
}

// Unlike commercial_codes, this returns the channel's own and the common channel's rows together,
// so one code can appear several times. The channel is part of each record to tell them apart.
CatalogResult<std::vector<CommercialCodeRecord>> commercials_by_code(Backend& backend, std::string_view channel,
                                                                     std::span<const std::string> codes) {
    std::vector<CommercialCodeRecord> records;
    if (codes.empty() || !backend.has_table("commercials")) return records;
    // The channel is the first parameter and the codes follow, matching the order of the
    // placeholders in the text.
    db::BoundSql condition{"(Channel=? OR Channel='') AND ", {domain::Value::text(std::string(channel))}};
    condition += db::sql_in_condition("Code", std::vector<std::string>(codes.begin(), codes.end()));
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // The first sort key is 0 for the common channel and 1 for the channel's own, so common rows
    // come first. A caller that stores records by code and overwrites ends up with the channel's
    // own.
    db::Rows rows = NUV_TRY(conn->query(
        fmt::format("SELECT ID,Code,Channel,MarkIn,MarkOut,IgnoreMark,Source,Fileaudio FROM {} WHERE {} "
                    "ORDER BY (Channel<>''), ID",
                    table_sql_name(backend.prefix(), "commercials"), condition.sql),
        condition.params()));
    const db::ColumnRef id = rows.column("ID"), code = rows.column("Code"), mark_in = rows.column("MarkIn"),
                        mark_out = rows.column("MarkOut"), ignore_mark = rows.column("IgnoreMark"),
                        source = rows.column("Source"), fileaudio = rows.column("Fileaudio"),
                        row_channel = rows.column("Channel");
    for (db::Row row : rows) {
        // The values are positional and must follow the field order of the record, which differs
        // from the SELECT: Channel is read third there but stored last here.
        records.push_back({db::column_i64(row, id), db::column_text(row, code).value_or(""),
                           db::column_i64(row, mark_in), db::column_i64(row, mark_out),
                           db::column_i64(row, ignore_mark), db::column_i64(row, source),
                           db::column_text(row, fileaudio).value_or(""), db::column_text(row, row_channel).value_or("")});
    }
    return records;
}

}  // namespace nuv::catalog::mysql::daily_db
