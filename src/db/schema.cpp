/*
 * Lists a table's columns from the server and sorts their declared type texts into classes.
 * show_columns trims and lower-cases each type once, and the type tests then compare
 * case-sensitively, so a type obtained any other way must be normalised first. Column names keep
 * their spelling, which is why find_column folds case itself.
 */
#include "db/schema.hpp"

#include "db/connection.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>


namespace nuv::db::schema {

bool is_float_type(std::string_view type) {
    for (std::string_view prefix : {"double", "real", "decimal", "float", "numeric"})
        if (type.starts_with(prefix)) return true;
    return false;
}

bool is_boolean_type(std::string_view type) {
    // These are whole-text matches: "tinyint(1)" is boolean, while "tinyint(4)" and "tinyint(1)
    // unsigned" fall through to the integer test.
    return type == "bool" || type == "boolean" || type == "bit(1)" || type == "tinyint(1)";
}

bool is_integer_type(std::string_view type) {
    return type.find("int") != std::string_view::npos && !is_boolean_type(type);
}

bool is_date_type(std::string_view type) {
    return type == "date" || type.starts_with("datetime") || type.starts_with("timestamp");
}

std::optional<std::uint32_t> parse_column_type(std::string_view type) {
    const auto open = type.find('(');
    if (open == std::string_view::npos) return std::nullopt;
    const auto close = type.find(')', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view inside = type.substr(open + 1, close - open - 1);
    // Without a comma, find gives npos and substr keeps the whole text, so "255" stays "255" while
    // "10,2" becomes "10".
    inside = inside.substr(0, inside.find(','));
    inside = domain::trim_white_space(inside);
    if (!inside.empty() && inside[0] == '+') inside.remove_prefix(1);
    if (inside.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : inside) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Checking after each digit keeps value within 32 bits before the next multiplication, so
        // even a very long run of digits cannot wrap the 64-bit sum.
        if (value > 4294967295u) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// The result points into the caller's array and is valid only as long as that array is.
const ColumnDef* find_column(std::span<const ColumnDef> columns, std::string_view name) {
    for (const ColumnDef& column : columns)
        if (domain::equals_ascii_ci(column.name, name)) return &column;
    return nullptr;
}

DbResult<std::vector<ColumnDef>> show_columns(Connection& conn, std::string_view table) {
    Rows rows = NUV_TRY(conn.query(fmt::format("SHOW COLUMNS FROM {}", quote_ident(table))));
    const ColumnRef field = rows.column("Field");
    const ColumnRef type = rows.column("Type");
    std::vector<ColumnDef> columns;
    columns.reserve(rows.size());
    for (Row row : rows) {
        // A missing or NULL cell becomes the empty text, so the list still has one entry for each
        // row.
        columns.push_back({column_text(row, field).value_or(std::string()),
                           domain::ascii_lower(domain::trim_white_space(
                               column_text(row, type).value_or(std::string())))});
    }
    return columns;
}

}  // namespace nuv::db::schema
