#pragma once
// Column types as SHOW COLUMNS declares them ("int(11)", "varchar(255)", "decimal(10,2)"),
// and the listing of a table's columns. The type tests take the declared type trimmed and
// lower-cased, as show_columns gives it.

#include "db/db_error.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::db {
class Connection;
}

namespace nuv::db::schema {

struct ColumnDef {
    std::string name;
    std::string type;  // trimmed, ASCII lower case
};

// Starts with double, real, decimal, float or numeric.
bool is_float_type(std::string_view type);
// Contains "int" and is none of the boolean spellings bool, boolean, bit(1), tinyint(1).
bool is_integer_type(std::string_view type);
// The boolean spellings themselves.
bool is_boolean_type(std::string_view type);
// "date", or starts with datetime or timestamp.
bool is_date_type(std::string_view type);
// The first number inside the parentheses: varchar(255) gives 255, decimal(10,2) 10.
std::optional<std::uint32_t> parse_column_type(std::string_view type);

// The first column of that name, compared with ASCII case folded; null when there is none.
const ColumnDef* find_column(std::span<const ColumnDef> columns, std::string_view name);

// "SHOW COLUMNS FROM `table`": the columns in the server's order. The table name is plain
// (unquoted); an unknown table gives the server's error.
DbResult<std::vector<ColumnDef>> show_columns(Connection& conn, std::string_view table);

}  // namespace nuv::db::schema
