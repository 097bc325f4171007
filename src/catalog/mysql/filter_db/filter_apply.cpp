/*
 * Tries out a filter's details on a table without storing anything. The details, with those of the
 * filters they name, become one SQL condition, which is combined with the channel's rule and the
 * test for hidden rows. The resulting WHERE serves two queries, first the count and then the
 * optional preview, so both speak of the same rows.
 */
#include "catalog/mysql/filter_db/filter_apply.hpp"

#include "catalog/filters/detail_values.hpp"
#include "catalog/filters/filter_conditions.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/filter_db/filter_sql.hpp"
#include "catalog/mysql/filter_db/filter_storage.hpp"
#include "db/connection.hpp"
#include "db/row_values.hpp"
#include "db/schema.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <array>
#include <map>
#include <vector>

namespace nuv::catalog::mysql::filter_db {

namespace {

// The order here is the order of the preview's columns, and of the texts in each of its rows.
constexpr std::array<std::string_view, 7> kPreviewColumns = {"ID",       "Code",      "Title", "Artist",
                                                             "Category", "GroupName", "Year"};

}  // namespace

// Goes one level deep: details of a loaded filter that name further filters are returned as they
// are, not followed.
CatalogResult<std::map<std::int64_t, std::vector<FilterDetail>>> contained_filters(
    Backend& backend, std::span<const FilterDetail> details) {
    std::map<std::int64_t, std::vector<FilterDetail>> loaded;
    for (const FilterDetail& detail : details) {
        if (!domain::equals_ascii_ci(detail.element, "filter")) continue;
        const std::int64_t id = filters::number_value(detail.value_from);
        // Two details that both name filter 7 share the one entry.
        if (loaded.contains(id)) continue;
        if (auto filter = NUV_TRY(load_filter(backend, id))) loaded.emplace(id, std::move(filter->details));
    }
    return loaded;
}

CatalogResult<FilterPreview> apply_filter(Backend& backend, std::string_view channel, std::string_view table,
                                          std::span<const FilterDetail> details, std::uint64_t preview) {
    // The filter's table as it is stored with the filter (its archive).
    const std::optional<TableRef> named = TableRef::named(table);
    // The name is later joined into the SQL table name, so it must first be one the catalog knows
    // and the database has.
    if (!named || !backend.has_table(*named)) return fail(CatalogError::unknown_table(table));
    const auto loaded = NUV_TRY(contained_filters(backend, details));
    auto condition = filters::filter_condition(details, filters::cached_details(loaded), backend.literal_escapes());
    if (!condition) return fail(CatalogError::composed(condition.error().message()));
    const ChannelSelection selection = NUV_TRY(resolve_channel(backend.channels(), channel));

    const std::string sql_table = backend.prefix() + "_" + std::string(table);
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    auto read_columns = db::schema::show_columns(*conn, sql_table);
    // A failed read leaves the list empty; no preview column is then found and the answer is the
    // count alone.
    const std::vector<db::schema::ColumnDef> columns =
        read_columns ? std::move(read_columns).value() : std::vector<db::schema::ColumnDef>();

    std::vector<db::BoundSql> parts;
    // The parentheses keep an OR inside the condition from escaping the other tests: a OR b AND c
    // would read as a OR (b AND c). The condition carries its values as literals, so nothing is
    // bound with it.
    if (!condition->empty()) parts.push_back({"(" + *condition + ")", {}});
    if (auto own = channel_condition(selection, *named))
        parts.push_back(std::move(*own));
    // Hidden elements are never offered, so they never count.
    if (const auto* hide = db::schema::find_column(columns, "Hide"))
        parts.push_back({"NOT IFNULL(" + db::quote_ident(hide->name) + ",0)", {}});
    // Stays empty when no part applies, and the queries then run without a WHERE.
    db::BoundSql where;
    if (!parts.empty()) {
        where.sql = " WHERE ";
        where += db::join(parts, " AND ");
    }
    const std::string from = " FROM " + db::quote_ident(sql_table);

    FilterPreview result;
    // The count runs even when no preview is wanted, and it is here that a condition the server
    // refuses becomes a message for the user.
    auto count = conn->query_i64("SELECT COUNT(*)" + from + where.sql, where.params());
    if (!count)
        return fail(CatalogError::composed(fmt::format("la condizione non si può applicare: {}",
                                                       refused_value_text(count.error()).value_or(count.error().message()))));
    result.count = count->value_or(0);

    for (std::string_view name : kPreviewColumns)
        if (const auto* column = db::schema::find_column(columns, name)) result.columns.push_back(column->name);
    if (preview == 0 || result.columns.empty()) return result;
    std::string select;
    for (const std::string& column : result.columns) {
        if (!select.empty()) select += ',';
        // Each cast keeps the column's own name, as in CAST(`Year` AS CHAR) AS `Year`, because the
        // result is read back by that name below.
        select += fmt::format("CAST({0} AS CHAR) AS {0}", db::quote_ident(column));
    }
    const auto title = find_title_column(columns);
    // A table without a title column gets no ORDER BY, so which rows come first is then up to the
    // server.
    db::Rows rows = NUV_TRY(conn->query("SELECT " + select + from + where.sql + (title ? order_by_clause(*title) : "") +
                                            " LIMIT " + std::to_string(preview),
                                        where.params()));
    std::vector<db::ColumnRef> refs;
    for (const std::string& column : result.columns) refs.push_back(rows.column(column));
    for (db::Row row : rows) {
        std::vector<std::string> texts;
        // NULL becomes an empty text, so every row has as many texts as there are columns.
        for (const db::ColumnRef ref : refs) texts.push_back(db::column_text(row, ref).value_or(""));
        result.rows.push_back(std::move(texts));
    }
    return result;
}

}  // namespace nuv::catalog::mysql::filter_db
