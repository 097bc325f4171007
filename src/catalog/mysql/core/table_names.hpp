#pragma once
// How the MySQL backend names its tables. Every catalog table lives under "{prefix}_{name}"
// so that several catalogs can share one schema; the name is quoted as an identifier in
// statements and written bare where it is data (stamp keys, lock rows, log lines).

#include "catalog/catalog_error.hpp"
#include "catalog/tables_and_channels.hpp"
#include "db/sql_text.hpp"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {

class Backend;

// "{prefix}_{table}" quoted as an identifier: `zn_songs`.
std::string table_sql_name(std::string_view prefix, std::string_view table);

// "{prefix}_{table}" with the table's name in ASCII lower case, unquoted: the name as the
// database knows it (lower_case_table_names), for quote_ident, stamp keys and log lines.
std::string plain_sql_name(std::string_view prefix, std::string_view table);

// "{prefix}_{table}" unquoted, as a callback for code that names tables without knowing the
// prefix (the conditions on child tables).
std::function<std::string(std::string_view)> prefixed_table(std::string prefix);

// The catalog's known tables with caption and group, in the order of the table list.
std::span<const TableInfo> known_tables();

// The statement that lists the tables of the prefix: SHOW TABLES LIKE 'zn\\_%'.
std::string table_list_statement(std::string_view prefix, db::LiteralEscapes escapes);

// Whether the table a list entry stands for is among the tables found (lower-cased SQL
// names): entries of the settings and properties families live in their shared table.
bool table_present(std::string_view prefix, std::span<const std::string> present_tables, std::string_view name);

// The known tables present in the database, in the table list's order.
std::vector<TableInfo> catalog_tables(std::string_view prefix, std::span<const std::string> present_tables);

// Success when the table, or the setup table it stands for, is in the table list;
// UnknownTable with the table's name otherwise.
CatalogResult<void> check_table(std::span<const TableInfo> tables, TableRef table);

// The tables of the catalog's prefix that the database has: found when the catalog connected,
// with those the backend created since. What every read and write asks before it touches a
// table (Backend::has_table); a copy answers on a worker's own thread.
class FoundTables {
public:
    FoundTables() = default;
    // The prefix and the SQL names found, in lower case.
    FoundTables(std::string prefix, std::vector<std::string> sql_names);

    // Whether the database has the table under the prefix.
    bool has(TableRef table) const;

    const std::string& prefix() const { return prefix_; }
    const std::vector<std::string>& sql_names() const { return sql_names_; }
    // A table created after the tables were found; its SQL name in lower case, once.
    void add(std::string sql_name);

private:
    std::string prefix_;
    std::vector<std::string> sql_names_;
};

// The unquoted SQL names of the candidates that are present, in the candidates' order.
std::vector<std::string> existing_tables(const Backend& backend, std::span<const std::string_view> candidates);

// Whether the table (SQL name, unquoted) has the column, ASCII case folded; false when its
// columns cannot be read.
bool table_has_column(Backend& backend, std::string_view sql_table, std::string_view column);

// The LIKE pattern that matches a stored path ending in "\" and the file name.
std::string file_name_pattern(std::string_view file_name);

}  // namespace nuv::catalog::mysql
