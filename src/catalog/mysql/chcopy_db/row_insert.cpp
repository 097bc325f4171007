/*
 * Reads a table's rows into memory and inserts rows under new consecutive IDs. The TableShape that
 * table_shape builds from the database's own column list ties the steps together: column_list
 * names its columns in SQL, while read_rows, row_value and insert_with_new_ids all find a cell by
 * its column's position in it. Rows must therefore be used with a shape whose columns stand in the
 * order they were read in. An insertion first takes max_id under lock, then sends batches sized by
 * insert_batch_rows, and leaves it to the caller's transaction to undo the earlier batches when a
 * later one fails.
 */
#include "catalog/mysql/chcopy_db/row_insert.hpp"

#include "catalog/columns/column_model.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/cell_value.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "db/connection.hpp"
#include "db/sql_text.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace nuv::catalog::mysql::chcopy_db {

using domain::Value;

CopyContext copy_context(const Backend& backend) { return {backend.found_tables()}; }

CatalogResult<std::optional<TableShape>> table_shape(db::Connection& conn, const CopyContext& context,
                                                     TableRef table) {
    // A missing table is an empty result and not an error, so the caller can tell it from a failed
    // column query.
    if (!context.found.has(table)) return std::optional<TableShape>();
    TableShape shape{fmt::format("{}_{}", context.prefix(), table.name()), {}};
    shape.column_defs = NUV_TRY(db::schema::show_columns(conn, shape.sql_name));
    return std::optional<TableShape>(std::move(shape));
}

std::string column_list(const TableShape& shape) {
    std::string list;
    for (const db::schema::ColumnDef& column : shape.column_defs) {
        if (!list.empty()) list += ',';
        list += db::quote_ident(column.name);
    }
    return list;
}

db::DbResult<std::vector<Row>> read_rows(db::Connection& conn, const TableShape& shape, std::string_view sql,
                                         std::span<const db::Param> params) {
    // The variant of each column is decided once; the rows are converted as they arrive, so
    // that a table of 100,000 rows is never held twice.
    std::vector<grid::DataType> types;
    // Types and cells are paired by index below, which is why the statement has to select the
    // columns in shape order.
    for (const db::schema::ColumnDef& column : shape.column_defs)
        types.push_back(columns::data_type_of_sql_type(column.type));
    db::Rows result = NUV_TRY(conn.stream(sql, params));
    std::vector<Row> rows;
    while (NUV_TRY(result.fetch())) {
        const db::Row row = result.row();
        Row values;
        values.reserve(types.size());
        for (std::size_t i = 0; i < types.size() && i < row.size(); ++i)
            values.push_back(convert_cell(row.cell(i), types[i]));
        rows.push_back(std::move(values));
    }
    return rows;
}

Value row_value(const TableShape& shape, const Row& row, std::string_view column) {
    const db::schema::ColumnDef* found = db::schema::find_column(shape.column_defs, column);
    if (!found) return Value::null();
    // find_column points into column_defs itself, so the pointer difference is the column's index,
    // which is also the cell's index in the row.
    const auto position = static_cast<std::size_t>(found - shape.column_defs.data());
    return position < row.size() ? row[position] : Value::null();
}

db::DbResult<std::int64_t> max_id(db::Connection& conn, const TableShape& shape) {
    // MAX over an empty table is one row holding NULL, which COALESCE turns into 0, so the first
    // ID given there is 1 unless the floor is higher.
    const auto highest = NUV_TRY(conn.query_i64(
        fmt::format("SELECT CAST(COALESCE(MAX(ID),0) AS SIGNED) FROM {} FOR UPDATE", db::quote_ident(shape.sql_name))));
    return highest.value_or(0);
}

std::size_t insert_batch_rows(std::size_t columns) {
    constexpr std::size_t kMaxRows = 500, kMaxPlaceholders = 60000;
    const std::size_t width = std::max<std::size_t>(columns, 1);
    // With 22 columns 60000/22 is 2727, cut to 500 rows; with 200 columns it is 300 rows; above
    // 60,000 columns the quotient is 0 and is raised to 1, so that the batch loop always advances.
    return std::clamp<std::size_t>(kMaxPlaceholders / width, 1, kMaxRows);
}

db::DbResult<std::vector<std::int64_t>> insert_with_new_ids(db::Connection& conn, const TableShape& shape,
                                                            std::span<const Row> rows, std::int64_t floor,
                                                            const InsertProgress& progress) {
    const db::schema::ColumnDef* id_column = db::schema::find_column(shape.column_defs, "ID");
    if (!id_column) return fail(db::DbError{fmt::format("{} non ha la colonna ID", shape.sql_name), "", 0, false});
    const auto id_position = static_cast<std::size_t>(id_column - shape.column_defs.data());
    const std::size_t width = shape.column_defs.size();

    // With a highest ID of 120 and a floor of 150, three rows get 151, 152 and 153. The lock taken
    // by max_id has to last through the inserts, since the IDs are computed here and not by the
    // server.
    const std::int64_t first = std::max(NUV_TRY(max_id(conn, shape)), floor) + 1;
    std::vector<std::int64_t> ids(rows.size());
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = first + static_cast<std::int64_t>(i);

    const std::size_t batch = insert_batch_rows(width);
    const std::string head = fmt::format("INSERT INTO {} ({}) VALUES ", db::quote_ident(shape.sql_name), column_list(shape));
    std::string group = "(";
    for (std::size_t c = 0; c < width; ++c) group += c == 0 ? "?" : ",?";
    group += ")";

    std::vector<db::Param> params;
    // 1,200 rows in batches of 500 make three statements, with progress told at 500, 1,000 and
    // 1,200. With no rows nothing is sent and the ID list is empty.
    for (std::size_t start = 0; start < rows.size(); start += batch) {
        const std::size_t end = std::min(rows.size(), start + batch);
        std::string sql = head;
        params.clear();
        for (std::size_t r = start; r < end; ++r) {
            if (r != start) sql += ',';
            sql += group;
            const Row& row = rows[r];
            for (std::size_t c = 0; c < width; ++c) {
                // Each row must add exactly `width` parameters to match its group of placeholders:
                // the stored ID gives way to the new one, and a row shorter than the shape is
                // filled up with NULLs.
                if (c == id_position) params.emplace_back(ids[r]);
                else if (c < row.size()) params.emplace_back(row[c]);
                else params.emplace_back(nullptr);
            }
        }
        NUV_TRY(conn.execute(sql, params));
        if (progress) progress(end, rows.size());
    }
    return ids;
}

}  // namespace nuv::catalog::mysql::chcopy_db
