#pragma once
// The columns that the catalog's SQL statements name, read from its C++ sources: the string
// literals that hold SQL, with the tables the code gives them. A statement is bound to its table
// when it begins in one C++ statement (SELECT, INSERT, UPDATE, DELETE, REPLACE) and names one
// table there, either as a literal ("clips" in plain_sql_name(prefix, "clips"), or table_commands
// in the text) or through a variable that the enclosing code set from one; its columns must be
// that table's. Any other piece of SQL (a join, a sub-select, a condition added later, a table the
// caller chooses) is not bound, and its columns must be some table's.
//
// Columns the code probes before naming them (table_has_column, find_column, has_column with the
// name as a literal) may be missing, from the probed table or, for a probe on a column list of no
// known table, from any; columns of a table the code creates itself (CREATE TABLE) are its own.
// Aliases (AS, the word after a table or a closing parenthesis) are no columns.
//
// Pure: it reads the texts it is given.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace nuv::testing::catalog_statements {

struct Source {
    std::string path;  // as the report names it
    std::string text;
};

// A column that a statement names, with the statement's table when it is bound to one.
struct ColumnUse {
    std::string path;
    std::size_t line = 0;
    std::string column;                // as written, without quotes or qualifier
    std::optional<std::string> table;  // lower-case SQL name
};

struct Census {
    std::vector<ColumnUse> uses;
    // (lower-case SQL table, or empty for a probe on no known table; lower-case column).
    std::set<std::pair<std::string, std::string>> probes;
    std::set<std::string> created;  // lower-case columns of the tables the code creates
    std::size_t bound_statements = 0;
};

// Lower-case SQL table name -> its lower-case column names. Tables of another schema are named
// "schema.table" (information_schema.tables).
using Schema = std::map<std::string, std::set<std::string>>;

// The columns named in the sources. A literal names a table when "{prefix}_{literal}" (or the
// literal itself) is a table of the schema.
Census read_statements(std::span<const Source> sources, const Schema& schema, const std::string& prefix);

// The uses the schema cannot answer, one line each: "{path}:{line}: {table}.{column}" for a bound
// use, "{path}:{line}: {column} (in no table)" for another.
std::vector<std::string> missing_columns(const Census& census, const Schema& schema);

}  // namespace nuv::testing::catalog_statements
