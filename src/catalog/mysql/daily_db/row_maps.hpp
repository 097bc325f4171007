#pragma once
// Result rows handed out whole, as RowMaps: every column under its lower-cased name with
// the text the row readers give it, except the validity and modification dates, which the
// schedule compares in the desktop program's compact forms.

#include "catalog/tables/row_map.hpp"
#include "db/result_rows.hpp"

#include <vector>

namespace nuv::catalog::mysql {

// Columns in result order, a later column replacing an earlier one of the same lower-case
// name. "validityfrom" and "validityto" are written "%Y%m%d", "modifydate"
// "%Y%m%d%H%M%S" (the empty text for NULL, the zero date or an unreadable value); every
// other column as db::column_text gives it.
RowMap row_to_map(const db::Row& row);

// Every remaining row of the result, in order.
std::vector<RowMap> rows_to_maps(db::Rows& rows);

}  // namespace nuv::catalog::mysql
