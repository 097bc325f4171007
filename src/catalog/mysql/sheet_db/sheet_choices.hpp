#pragma once
// The lists a sheet draws its choices from (Catalog::sheet_choices on the MySQL backend),
// read for the fields of the table's layout on one connection; each option list once,
// however many fields use it. Nothing fails: what cannot be read is left empty, or holds
// the list's fixed items.

#include "catalog/sheet/sheet_layouts.hpp"
#include "catalog/sheet/sheet_lists.hpp"
#include "catalog/tables/table_ref.hpp"
#include "db/sql_text.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::sheet_db {

SheetChoices sheet_choices(Backend& backend, TableRef table, std::string_view channel,
                           const sheet::SheetLayout& layout);

// The distinct values of a column (SQL table unquoted) under the condition, without trailing
// white space and blanks, ordered by their lower-case forms, each once. Empty when the read
// fails.
std::vector<std::string> column_distinct_values(db::Connection& conn, std::string_view sql_table,
                                                std::string_view column, const std::optional<db::BoundSql>& condition);

}  // namespace nuv::catalog::mysql::sheet_db
