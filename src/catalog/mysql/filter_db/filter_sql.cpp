/*
 * Builds SQL text for the filter statements and reads plain (ID, Description) results.
 * where_clause keeps the text and its bound values together in one BoundSql, so the placeholders
 * and parameters stay in the same order. The other helpers return bare text that a caller sets
 * into its own statement.
 */
#include "catalog/mysql/filter_db/filter_sql.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "db/connection.hpp"
#include "db/row_values.hpp"
#include "domain/text.hpp"

namespace nuv::catalog::mysql::filter_db {

CatalogResult<db::BoundSql> where_clause(const Backend& backend, db::Connection& conn, std::string_view sql_table,
                                         TableRef catalog_name, std::string_view channel,
                                         std::span<const std::string> conditions) {
    // Resolved before the table is looked at, so an unknown acronym fails even when the table has
    // no channel column.
    const ChannelSelection selection = NUV_TRY(resolve_channel(backend.channels(), channel));
    std::vector<db::BoundSql> parts;
    if (auto condition = channel_condition(selection, catalog_name)) {
        // Columns are read only when the rules give a channel condition; without one this query is
        // spared.
        const auto columns = db::schema::show_columns(conn, sql_table);
        if (columns && db::schema::find_column(*columns, "channel")) parts.push_back(std::move(*condition));
    }
    // These carry no parameters, so a condition must be finished SQL without a '?'.
    for (const std::string& condition : conditions) parts.push_back({condition, {}});
    if (parts.empty()) return db::BoundSql{};
    db::BoundSql clause{" WHERE ", {}};
    clause += db::join(parts, " and ");
    return clause;
}

CatalogResult<std::vector<IdText>> id_description_rows(db::Connection& conn, const db::BoundSql& statement) {
    db::Rows rows = NUV_TRY(conn.query(statement.sql, statement.params()));
    const db::ColumnRef id = rows.column("ID");
    const db::ColumnRef description = rows.column("Description");
    std::vector<IdText> items;
    for (db::Row row : rows)
        items.push_back({db::column_i64(row, id), db::column_text(row, description).value_or("")});
    return items;
}

std::optional<std::string> find_title_column(std::span<const db::schema::ColumnDef> columns) {
    if (const db::schema::ColumnDef* title = db::schema::find_column(columns, "title")) return title->name;
    return std::nullopt;
}

std::string order_by_clause(std::string_view column) { return " ORDER BY " + db::quote_ident(column); }

std::string set_list(std::span<const std::pair<std::string, std::string>> pairs) {
    std::string list;
    for (const auto& [column, value] : pairs) {
        if (!list.empty()) list += ',';
        // Quoting lets a reserved word such as From serve as a column: ("From", "?") and
        // ("Position", "?") give `From`=?,`Position`=?. The value goes in as it stands, so it must
        // already be a placeholder or a literal.
        list += db::quote_ident(column);
        list += '=';
        list += value;
    }
    return list;
}

}  // namespace nuv::catalog::mysql::filter_db
