/*
 * Finds stored element rows by id, by a column's values, by code or title and by category, and
 * returns them as maps or as file references. The lookups check that the table exists before
 * querying and treat a missing one as having no rows. Searches by key and category share
 * channel_clause, which limits them to a channel's rows, and select_rows, which runs the assembled
 * condition. Table, column and id texts are put into the SQL itself, while keys, categories and
 * channel codes travel as bound values.
 */
#include "catalog/mysql/daily_db/element_lookups.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/daily_db/row_maps.hpp"
#include "catalog/tables/table_traits.hpp"
#include "db/schema.hpp"
#include "db/vbcompat.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <optional>

namespace nuv::catalog::mysql::daily_db {

namespace {

// The rows of "SELECT * FROM {table} WHERE {condition} ORDER BY ID", the condition's
// values bound.
CatalogResult<std::vector<RowMap>> select_rows(db::Connection& conn, std::string_view table,
                                               const db::BoundSql& condition) {
    const std::string sql = fmt::format("SELECT * FROM {} WHERE {} ORDER BY ID", db::quote_ident(table), condition.sql);
    const std::vector<db::Param> params = condition.params();
    db::Rows rows = NUV_TRY(conn.query(sql, params));
    return rows_to_maps(rows);
}

// A column the table lacks reads as empty text, so tables with different sets of file columns can
// share one reading.
std::string map_text(const RowMap& row, std::string_view key) {
    const auto found = row.find(key);
    return found == row.end() ? std::string() : found->second;
}

std::int64_t map_int(const RowMap& row, std::string_view key) {
    const auto found = row.find(key);
    return found == row.end() ? 0 : db::vbcompat::clng(found->second);
}

}  // namespace

// Expects a lower-case name without prefix. shows_segment must be tested first because it also
// ends in "_segment". The text begins with a comma since it is appended to an ORDER BY that
// already has a column: programs_segment gives ", Segment", songs gives nothing.
std::string_view segment_order(std::string_view table) {
    if (table == "shows_segment") return ", SegmentNumber";
    if (table.ends_with("_segment")) return ", Segment";
    return {};
}

CatalogResult<std::vector<RowMap>> rows_by_column(Backend& backend, std::string_view table,
                                                  std::string_view column, std::span<const std::int64_t> values) {
    // The table as the caller names it (a clock's element word, a catalog name).
    const std::optional<TableRef> named = TableRef::named(table);
    // An empty list must stop here, as "IN ()" is not valid in MySQL.
    if (values.empty() || !named || !backend.has_table(*named)) return std::vector<RowMap>();
    const std::string_view lowered = named->name();
    const std::string quoted_column = db::quote_ident(column);
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // Rows come grouped by the column's value in ascending order, not in the order of the values
    // passed, with segments in sequence inside each group.
    db::Rows rows = NUV_TRY(conn->query(fmt::format("SELECT * FROM {} WHERE {} IN ({}) ORDER BY {}{}",
                                                    table_sql_name(backend.prefix(), lowered), quoted_column,
                                                    db::join_ids(values), quoted_column, segment_order(lowered))));
    return rows_to_maps(rows);
}

CatalogResult<std::vector<ElementFile>> element_files(Backend& backend, std::span<const TableIds> requests) {
    std::vector<ElementFile> files;
    for (const TableIds& request : requests) {
        if (request.ids.empty() || !backend.has_table(request.table)) continue;
        const std::optional<TableRef> parent = segment_parent(request.table);
        const std::string quoted = table_sql_name(backend.prefix(), request.table.name());
        // A segment has its source on the parent row, so it is fetched under the name
        // parent_source, apart from the segment's own columns. The inner join leaves out segments
        // whose parent is gone. Neither query sorts, so callers must match files by id and not by
        // position.
        const std::string sql =
            parent ? fmt::format("SELECT t.*, s.Source AS parent_source FROM {} t INNER JOIN {} s ON "
                                 "t.ID_Element=s.ID WHERE t.ID IN ({})",
                                 quoted, table_sql_name(backend.prefix(), parent->name()), db::join_ids(request.ids))
                   : fmt::format("SELECT * FROM {} WHERE ID IN ({})", quoted, db::join_ids(request.ids));
        db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
        db::Rows rows = NUV_TRY(conn->query(sql));
        for (const RowMap& row : rows_to_maps(rows)) {
            files.push_back({request.table, map_text(row, "filename"), map_text(row, "fileaudio"),
                             map_text(row, "radiofileaudio"), map_int(row, "id"),
                             map_int(row, parent ? "parent_source" : "source")});
        }
    }
    return files;
}

// Falls back to the channel's own name when the backend has no code for this table. The brackets
// keep the OR together when the clause is joined to others with AND; without them, rows of any
// condition could slip in through Channel=''.
db::BoundSql channel_clause(const Backend& backend, std::string_view channel, TableRef table, bool include_common) {
    std::string code = backend.ref_channel(channel, table).value_or(std::string(channel));
    return {include_common ? "(Channel='' OR Channel=?)" : "(Channel=?)", {domain::Value::text(std::move(code))}};
}

// A row is found when any one kind of key matches. The columns are compared in upper case and the
// keys passed on as they come, so they should be upper case already. A code-track key joins the
// two with a hyphen: code AB12 and track 3 make "AB12-3".
CatalogResult<std::vector<RowMap>> find_by_keys(Backend& backend, std::string_view channel, TableRef table,
                                                const ElementKeys& keys, bool include_common) {
    const std::string_view name = table.name();
    if (keys.codes.empty() && keys.code_tracks.empty() && keys.titles.empty()) return std::vector<RowMap>();
    if (!backend.has_table(table)) return std::vector<RowMap>();
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());

    std::vector<db::BoundSql> conditions;
    if (!keys.codes.empty()) conditions.push_back(db::sql_in_condition("UPPER(Code)", keys.codes));
    if (!keys.code_tracks.empty()) {
        // Tables without a track number know no code-track keys.
        const std::vector<db::schema::ColumnDef> columns =
            NUV_TRY(db::schema::show_columns(*conn, plain_sql_name(backend.prefix(), name)));
        if (db::schema::find_column(columns, "Track"))
            conditions.push_back(db::sql_in_condition("UPPER(CONCAT(Code,'-',Track))", keys.code_tracks));
    }
    if (!keys.titles.empty()) conditions.push_back(db::sql_in_condition("UPPER(Title)", keys.titles));
    // Reached with nothing to search when code-track keys were the only ones given and the table
    // has no Track column; empty brackets would be invalid SQL.
    if (conditions.empty()) return std::vector<RowMap>();

    // The alternatives are bracketed before the channel is added; since AND binds tighter than OR,
    // the channel would otherwise restrict just the last of them.
    db::BoundSql condition{"(", {}};
    condition += db::join(conditions, " OR ");
    condition += db::BoundSql{") AND ", {}};
    condition += channel_clause(backend, channel, table, include_common);
    return select_rows(*conn, plain_sql_name(backend.prefix(), name), condition);
}

CatalogResult<std::vector<RowMap>> rows_in_category(Backend& backend, std::string_view channel, TableRef table,
                                                    std::string_view category) {
    if (!backend.has_table(table)) return std::vector<RowMap>();
    // The category is bound as given against an upper-cased column, so callers should pass it in
    // upper case. Rows common to all channels, those with an empty Channel, are left out here.
    db::BoundSql condition{"UPPER(Category)=? AND ", {domain::Value::text(std::string(category))}};
    condition += channel_clause(backend, channel, table, false);
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    return select_rows(*conn, plain_sql_name(backend.prefix(), table.name()), condition);
}

}  // namespace nuv::catalog::mysql::daily_db
