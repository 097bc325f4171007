#pragma once
// Result rows handed out whole, as RowMaps: every column under its lower-cased name with
// the text the row readers give it, except the validity and modification dates, which the
// schedule compares in the desktop program's compact forms.

#include "catalog/catalog_error.hpp"
#include "catalog/tables/row_map.hpp"
#include "db/result_rows.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql {

class Backend;

// Columns in result order, a later column replacing an earlier one of the same lower-case
// name. "validityfrom" and "validityto" are written "%Y%m%d", "modifydate"
// "%Y%m%d%H%M%S" (the empty text for NULL, the zero date or an unreadable value); every
// other column as db::column_text gives it.
RowMap row_to_map(const db::Row& row);

// Every remaining row of the result, in order.
std::vector<RowMap> rows_to_maps(db::Rows& rows);

// The rows of the table (its SQL name, prefix included, in any case) that have the ids, by
// ID, each once; none without ids or when the database lacks the table. The ids are written
// into the statement as numbers, one statement for all of them.
CatalogResult<std::vector<RowMap>> select_by_ids(const Backend& backend, db::Connection& conn, std::string_view table,
                                                 std::span<const std::int64_t> ids);

}  // namespace nuv::catalog::mysql
