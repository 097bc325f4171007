#pragma once
// Reading one element for its sheet (Catalog::read_element on the MySQL backend): its row and
// what other tables hold for it, all read in one transaction so that a save running meanwhile
// is seen whole or not at all.

#include "catalog/catalog_error.hpp"
#include "catalog/elements/element_records.hpp"
#include "db/result_rows.hpp"
#include "db/schema.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::sheet_db {

CatalogResult<std::optional<ElementRecord>> read_element(Backend& backend, TableRef table,
                                                         std::int64_t id, std::string_view channel);

// The row's cells by lower-case column name, each read by its column's declared type; the
// row's columns are the listed ones, in that order.
ColumnValues row_values(const db::Row& row, std::span<const db::schema::ColumnDef> columns);

}  // namespace nuv::catalog::mysql::sheet_db
