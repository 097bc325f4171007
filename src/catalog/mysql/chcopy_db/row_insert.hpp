#pragma once
// Rows copied from one channel into another: the shape of a table, its rows read as cell
// values, and their insertion under fresh consecutive IDs in multi-row statements. Every
// function runs on the connection it is given, inside the transaction the caller began on
// it (none of them commits or rolls back), and reads nothing of the catalog object: what
// they need of it is a CopyContext, a copy that a worker thread may hold while the engine
// goes on using the catalog.

#include "catalog/catalog_error.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "db/db_error.hpp"
#include "db/param.hpp"
#include "db/schema.hpp"
#include "domain/value.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::chcopy_db {

// What a transfer reads of the catalog: the database prefix and the tables found.
struct CopyContext {
    FoundTables found;

    const std::string& prefix() const { return found.prefix(); }
};

// A copy of the backend's state, to hand to a worker thread.
CopyContext copy_context(const Backend& backend);

// A table's SQL name ("{prefix}_{table}", unquoted) and its columns in the table's order.
struct TableShape {
    std::string sql_name;
    std::vector<db::schema::ColumnDef> column_defs;
};

using Row = std::vector<domain::Value>;  // one value per column of a shape, in its order

// The shape of the table (name without prefix); none when the database lacks it.
CatalogResult<std::optional<TableShape>> table_shape(db::Connection& conn, const CopyContext& context,
                                                     TableRef table);

// "`a`,`b`,...": every column of the shape quoted, in shape order.
std::string column_list(const TableShape& shape);

// The rows of "SELECT {column_list} FROM ... " (the statement's text and parameters as
// given), each cell read under its column's declared type. The statement must select the
// shape's columns in shape order.
db::DbResult<std::vector<Row>> read_rows(db::Connection& conn, const TableShape& shape, std::string_view sql,
                                         std::span<const db::Param> params);

// The value of a column of a row by name (ASCII case folded); Null for a column the shape
// lacks.
domain::Value row_value(const TableShape& shape, const Row& row, std::string_view column);

// The table's highest ID, 0 when it is empty, read with FOR UPDATE: the lock lasts until the
// caller's transaction ends.
db::DbResult<std::int64_t> max_id(db::Connection& conn, const TableShape& shape);

// Rows per INSERT for a shape of that many columns: at most 500, and never more than 60,000
// placeholders (one row for wider shapes).
std::size_t insert_batch_rows(std::size_t columns);

// Told after each INSERT of how many of the rows are in.
using InsertProgress = std::function<void(std::uint64_t inserted, std::uint64_t total)>;

// Inserts the rows under new IDs one above the larger of the table's highest ID (read again
// under lock) and `floor`, consecutive in row order, whatever ID the rows hold; gives the new
// IDs. A shape without an ID column fails with "{} non ha la colonna ID" before anything is
// read or written, also with no rows.
db::DbResult<std::vector<std::int64_t>> insert_with_new_ids(db::Connection& conn, const TableShape& shape,
                                                            std::span<const Row> rows, std::int64_t floor,
                                                            const InsertProgress& progress = {});

}  // namespace nuv::catalog::mysql::chcopy_db
