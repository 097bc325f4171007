/*
 * Reads rows of catalog tables whose columns are known only at run time: one row as a map of typed
 * fields, or a channel's rows as a grid of cells. Each read first asks the database for the
 * table's columns and then relies on their order to match values with names. The grid has two ways
 * in that share read_table_rows: channel_table_rows borrows the backend's pool and lists, while
 * table_rows_reader returns a function that works from its own copies and opens its own
 * connection.
 */
#include "catalog/mysql/filter_db/table_rows.hpp"

#include "catalog/channels/channel_refs.hpp"
#include "catalog/filters/filter_conditions.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/cell_value.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/tables/table_ref.hpp"
#include "catalog/tables/table_traits.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/schema.hpp"
#include "domain/text.hpp"

#include <span>
#include <vector>

namespace nuv::catalog::mysql::filter_db {

namespace {

// A failed column read is not reported here; callers get an empty list and go on to their query,
// whose result then decides.
std::vector<db::schema::ColumnDef> columns_or_none(db::Connection& conn, std::string_view sql_table) {
    auto columns = db::schema::show_columns(conn, sql_table);
    return columns ? std::move(columns).value() : std::vector<db::schema::ColumnDef>();
}

// What channel_table_rows reads of the backend, borrowed from it or from a reader's copies.
struct RowsSource {
    // Both members only refer to data held elsewhere, so the owner must outlive the read.
    const FoundTables& found;
    std::span<const db::Channel> channels;
};

// The channel whose rows of the table the channel shows: its setting for the table when it
// names one, else the channel itself (also for an acronym no channel has).
std::string rows_channel(const RowsSource& source, TableRef table, const std::string& acronym) {
    // For a table with such a setting, channel "A" whose setting names "B" gives "B"; when "A"
    // names none, the result is "A".
    const auto setting = filter_ref_channel_setting(table);
    if (!setting) return acronym;
    for (const db::Channel& channel : source.channels) {
        if (!domain::equals_ascii_ci(channel.acronym, acronym)) continue;
        if (auto ref = ref_setting(channel, *setting)) return std::move(*ref);
        // The channel was found but names no other, so searching further is pointless.
        break;
    }
    return acronym;
}

// The rows of a table the database has.
CatalogResult<std::optional<TableRows>> read_table_rows(db::Connection& conn, const RowsSource& source,
                                                        TableRef table, const std::optional<ChannelRows>& channel) {
    // Engaged from the start: an existing table without rows gives a result with columns and an
    // empty row list, distinct from the empty optional that stands for a missing table.
    std::optional<TableRows> result(std::in_place);
    result->table = source.found.prefix() + "_" + std::string(table.name());
    const std::vector<db::schema::ColumnDef> columns = columns_or_none(conn, result->table);
    for (const auto& column : columns) result->columns.emplace_back(column.name, column.type);
    std::string statement = "SELECT * FROM " + db::quote_ident(result->table);
    std::vector<db::Param> params;
    // Without a channel the acronym stays unused and the statement has no WHERE, so the whole
    // table is read.
    const std::string acronym = channel ? rows_channel(source, table, channel->acronym) : std::string();
    if (channel) {
        // Mode 2 keeps to the channel's own rows; any other mode adds those with an empty channel,
        // which belong to the common channel. Both forms hold a single '?', matching the one
        // parameter bound below.
        const std::string own = channel->mode == 2 ? "channel=?" : "(channel=? or channel='')";
        statement += " WHERE " + filters::child_table_condition(table.name(), prefixed_table(source.found.prefix()), own);
        params.emplace_back(acronym);
    }
    db::Rows rows = NUV_TRY(conn.query(statement, params));
    std::vector<db::ColumnRef> refs;
    // Looked up in the order of result->columns, so cell i of a row belongs to column i.
    for (const auto& column : columns) refs.push_back(rows.column(column.name));
    for (db::Row row : rows) {
        std::vector<TableCell> cells;
        cells.reserve(refs.size());
        // Each cell carries the value twice, as text and as a date-time reading. A NULL has the
        // empty text, so the text alone cannot tell it from an empty value.
        for (const db::ColumnRef ref : refs)
            cells.push_back({db::column_text(row, ref).value_or(""), db::column_datetime(row, ref)});
        result->rows.push_back(std::move(cells));
    }
    return result;
}

}  // namespace

CatalogResult<std::optional<std::map<std::string, domain::Value>>> read_fields(Backend& backend, TableRef table,
                                                                               std::int64_t id) {
    // A missing table is an error here, whereas the grid reads answer it with an empty optional.
    if (!backend.has_table(table)) return fail(CatalogError::unknown_table(table.name()));
    const std::string sql_table = backend.prefix() + "_" + std::string(table.name());
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    const std::vector<db::schema::ColumnDef> columns = columns_or_none(*conn, sql_table);
    std::string select;
    // Naming the columns, in place of '*', fixes their positions to those of the list just read.
    for (const auto& column : columns) {
        if (!select.empty()) select += ',';
        select += db::quote_ident(column.name);
    }
    // Without columns the statement is refused by the server, and that is the answer.
    db::Rows rows =
        NUV_TRY(conn->query("SELECT " + select + " FROM " + db::quote_ident(sql_table) + " WHERE ID=?", {id}));
    std::optional<std::map<std::string, domain::Value>> fields;
    // No row with the id gives the empty optional, not an empty map.
    if (!rows.next()) return fields;
    const db::Row row = rows.row();
    fields.emplace();
    // Position i in the row is columns[i] because the select list was built from the same list;
    // the column's type guides the conversion.
    for (std::size_t i = 0; i < columns.size(); ++i) fields->emplace(columns[i].name, cell_value(row, i, columns[i].type));
    return fields;
}

CatalogResult<std::optional<TableRows>> channel_table_rows(Backend& backend, TableRef table,
                                                           const std::optional<ChannelRows>& channel) {
    // Checked before a connection is taken from the pool.
    if (!backend.has_table(table)) return std::optional<TableRows>();
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    return read_table_rows(*conn, RowsSource{backend.found_tables(), backend.channels()}, table, channel);
}

TableRowsReader table_rows_reader(const Backend& backend) {
    // Changed on a copy, so the backend's own connection limit stays as it is.
    db::DbSettings settings = backend.settings();
    settings.max_connections = 1;
    // Everything is captured by value, so the reader does not refer to the backend and may outlive
    // it. In return it knows only the tables and channels found when it was made.
    return [settings = std::move(settings), found = backend.found_tables(), channels = backend.channels()](
               TableRef table, const std::optional<ChannelRows>& channel) -> CatalogResult<std::optional<TableRows>> {
        const RowsSource source{found, channels};
        // Tested ahead of the connect, so a table the database lacks costs no connection.
        if (!found.has(table)) return std::optional<TableRows>();
        // A pool of one, opened and closed with the call, for its session set-up and its
        // bounded connect.
        db::Pool pool = NUV_TRY(db::config::connect(settings));
        // Declared after the pool and therefore released before it closes. The cells have been
        // copied into the result by then, so nothing returned depends on the connection.
        db::PooledConnection conn = NUV_TRY(pool.acquire());
        return read_table_rows(*conn, source, table, channel);
    };
}

}  // namespace nuv::catalog::mysql::filter_db
