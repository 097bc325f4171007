#pragma once
// The SQL pieces the rules-and-filters statements are built from: the WHERE clause of a
// query on a table for a channel, lists of (ID, Description), the title order of a preview
// and the SET list of a save. Channel codes and other values are bound ('?' in the text,
// the values beside it); names are quoted identifiers.

#include "catalog/catalog_error.hpp"
#include "catalog/sheet/sheet_lists.hpp"
#include "catalog/tables/table_ref.hpp"
#include "db/schema.hpp"
#include "db/sql_text.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::filter_db {

// " WHERE {conditions joined by ' and '}", or the empty text without conditions: the
// channel condition that the channel rules of `catalog_name` give (only when `sql_table`,
// unquoted, has a Channel column; a table whose columns cannot be read gets none), then the
// further conditions in order. Fails only for a channel acronym that no channel has. The
// columns are read on the caller's connection.
CatalogResult<db::BoundSql> where_clause(const Backend& backend, db::Connection& conn, std::string_view sql_table,
                                         TableRef catalog_name, std::string_view channel,
                                         std::span<const std::string> conditions);

// (ID, Description) of every row the statement returns, in its order (a missing or NULL
// Description reads as the empty text).
CatalogResult<std::vector<IdText>> id_description_rows(db::Connection& conn, const db::BoundSql& statement);

// The first column named Title in any ASCII case, spelled as the database spells it.
std::optional<std::string> find_title_column(std::span<const db::schema::ColumnDef> columns);

// " ORDER BY `{column}`".
std::string order_by_clause(std::string_view column);

// "`column`=value,..." of (column, SQL value text) pairs, without blanks.
std::string set_list(std::span<const std::pair<std::string, std::string>> pairs);

}  // namespace nuv::catalog::mysql::filter_db
