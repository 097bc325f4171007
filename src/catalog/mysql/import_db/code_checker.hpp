#pragma once
// The code checker of the MySQL catalog (import::CodeChecker): a copy of the connection
// settings and the table's name, and a pool of one connection of its own, opened by its first
// check on the worker's thread.

#include "catalog/catalog_error.hpp"
#include "catalog/import/code_check.hpp"
#include "catalog/tables/table_ref.hpp"

#include <memory>
#include <string_view>

namespace nuv::catalog::mysql {

class Backend;

namespace import_db {

// Refused for a table that is not an element table of the catalog ("tabella {} sconosciuta").
CatalogResult<std::unique_ptr<import::CodeChecker>> code_checker(const Backend& backend, TableRef table);

}  // namespace import_db
}  // namespace nuv::catalog::mysql
