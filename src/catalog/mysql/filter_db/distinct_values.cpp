/*
 * Collects the values a column holds across several tables. One function turns each usable table
 * into a bound SELECT whose only output column is V. The other resolves the channel and table
 * names, joins those SELECTs with UNION, and lets the server sort and limit the whole. The column
 * lookups and the final query run on the same pooled connection.
 */
#include "catalog/mysql/filter_db/distinct_values.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "db/connection.hpp"
#include "db/row_values.hpp"
#include "db/schema.hpp"
#include "domain/text.hpp"

namespace nuv::catalog::mysql::filter_db {

std::vector<db::BoundSql> distinct_values(const Backend& backend, db::Connection& conn,
                                          std::span<const TableRef> tables, std::string_view column,
                                          const DistinctOptions& options) {
    std::vector<db::BoundSql> statements;
    for (const TableRef table : tables) {
        if (!backend.has_table(table)) continue;
        const std::string sql_table = backend.prefix() + "_" + std::string(table.name());
        const auto columns = db::schema::show_columns(conn, sql_table);
        if (!columns) continue;
        const db::schema::ColumnDef* found = db::schema::find_column(*columns, column);
        if (!found) continue;
        // Only the name found among the table's own columns goes into the SQL; the caller's
        // spelling is compared and never written in.
        const std::string quoted = db::quote_ident(found->name);
        // The WHERE is left open: a channel condition brings its own AND, and the test for empty
        // values always closes it. Bound values must follow the order of the marks, channel first
        // and search text last.
        db::BoundSql statement{"SELECT DISTINCT " + (options.as_text ? "CAST(" + quoted + " AS CHAR)" : quoted) +
                                   " AS V FROM " + db::quote_ident(sql_table) + " WHERE ",
                               {}};
        if (options.channel && db::schema::find_column(*columns, "channel")) {
            if (auto condition = channel_condition(*options.channel, table)) {
                statement += *condition;
                statement.sql += " AND ";
            }
        }
        // NULL<>'' yields NULL, not true, so this one test drops NULL rows too.
        statement.sql += quoted + "<>''";
        if (options.containing) {
            statement.sql += " AND " + quoted + " LIKE ?";
            // An empty search text gives "%%", which keeps every value that passed the test above.
            statement.values.push_back(domain::Value::text("%" + db::like_escape(*options.containing) + "%"));
        }
        statements.push_back(std::move(statement));
    }
    return statements;
}

CatalogResult<std::vector<std::string>> field_values(Backend& backend, std::string_view channel,
                                                     std::span<const std::string> tables, std::string_view field,
                                                     std::string_view search, std::uint64_t limit) {
    DistinctOptions options;
    options.as_text = true;
    options.containing = std::string(domain::trim_white_space(search));
    options.channel = NUV_TRY(resolve_channel(backend.channels(), channel));
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // The tables the client names; one that is no table of the catalog has no values.
    std::vector<TableRef> named;
    for (const std::string& table : tables)
        if (const std::optional<TableRef> known = TableRef::named(table)) named.push_back(*known);
    const std::vector<db::BoundSql> parts = distinct_values(backend, *conn, named, field, options);
    std::vector<std::string> values;
    // Without a SELECT the text below would start at ORDER BY, so no usable table means an empty
    // list.
    if (parts.empty()) return values;
    db::BoundSql statement = db::join(parts, " UNION ");
    // Placed after the last SELECT, ORDER BY and LIMIT apply to the whole union, not to the last
    // table.
    statement.sql += " ORDER BY V LIMIT " + std::to_string(limit);
    db::Rows rows = NUV_TRY(conn->query(statement.sql, statement.params()));
    const db::ColumnRef value = rows.column("V");
    for (db::Row row : rows) {
        std::string text = db::column_text(row, value).value_or("");
        // The rows come sorted by V, so comparing with the last text kept is enough: "A", "A", "B"
        // gives "A", "B".
        if (values.empty() || values.back() != text) values.push_back(std::move(text));
    }
    return values;
}

}  // namespace nuv::catalog::mysql::filter_db
