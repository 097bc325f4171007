/*
 * Loads the source table into a map from ID text to folder, and answers an empty map instead of an
 * error.
 */
#include "catalog/mysql/sheet_db/source_roots.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"

namespace nuv::catalog::mysql::sheet_db {

SourceRoots source_roots(Backend& backend, db::Connection& conn) {
    SourceRoots roots;
    // Asked first, so a catalog without the table costs no failing query.
    if (!backend.has_table("source")) return roots;
    auto rows = conn.query("SELECT ID, Path FROM " + db::quote_ident(plain_sql_name(backend.prefix(), "source")));
    if (!rows) return roots;
    for (db::Row row : *rows) roots[db::column_text_or_empty(row, "ID")] = db::column_text_or_empty(row, "Path");
    return roots;
}

}  // namespace nuv::catalog::mysql::sheet_db
