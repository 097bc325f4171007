#pragma once
// Users and rights as the users and userrights tables hold them.

#include "catalog/catalog_error.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/setup/rights_snapshot.hpp"
#include "db/connection.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {

class Backend;

// Both tables whole, ordered by the server; a table the database lacks gives an empty list
// without a statement.
CatalogResult<RightsSnapshot> read_users_and_rights(db::Connection& conn, const FoundTables& found);
// The same on a connection of the backend's pool.
CatalogResult<RightsSnapshot> read_users_and_rights(Backend& backend);

// The rights rows whose stored value is a number other than 0, 1 and 2, which therefore
// count as full use: "user / channel / operation = value" each.
db::DbResult<std::vector<std::string>> rights_read_as_full(db::Connection& conn, std::string_view sql_table);

}  // namespace nuv::catalog::mysql
