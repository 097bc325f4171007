/*
 * Builds the prefixed SQL names of catalog tables and answers which of them the database has. The
 * menu list comes from the table traits, and catalog_tables narrows it to the entries whose table
 * was found. A setup entry may be stored under another name, so table_present and check_table both
 * go through base_name. Presence is decided from names read earlier; table_has_column is the one
 * function here that queries the server.
 */
#include "catalog/mysql/core/table_names.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/setup/setup_tables.hpp"
#include "catalog/tables/code_order.hpp"
#include "catalog/tables/table_traits.hpp"
#include "db/schema.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace nuv::catalog::mysql {

std::string table_sql_name(std::string_view prefix, std::string_view table) {
    return db::quote_ident(fmt::format("{}_{}", prefix, table));
}

std::string plain_sql_name(std::string_view prefix, std::string_view table) {
    return std::string(prefix) + "_" + domain::ascii_lower(table);
}

// The callback owns its copy of the prefix, so it may outlive the caller's string. Unlike
// plain_sql_name it leaves the case of the table name alone.
std::function<std::string(std::string_view)> prefixed_table(std::string prefix) {
    return [prefix = std::move(prefix)](std::string_view table) { return prefix + "_" + std::string(table); };
}

namespace {

// The tables the menu lists, with caption and group, in menu order.
const std::vector<TableInfo>& table_list() {
    // Built on the first call and kept until the program ends, so the span from known_tables stays
    // valid. Rows without a group do not appear in the menu.
    static const std::vector<TableInfo> tables = [] {
        std::vector<TableInfo> list;
        for (const TableTraits& row : all_table_traits())
            if (!row.group.empty())
                list.push_back({std::string(row.name), std::string(row.caption), std::string(row.group)});
        return list;
    }();
    return tables;
}

// The table a name is stored in: the setup base name, or the name itself.
std::string_view base_name(std::string_view name) {
    if (const auto setup = setup::setup_table(name)) return setup->name;
    return name;
}

}  // namespace

std::span<const TableInfo> known_tables() { return table_list(); }

std::string table_list_statement(std::string_view prefix, db::LiteralEscapes escapes) {
    // In LIKE a bare "_" matches any character, so 'zn_%' would also list "znx_songs". The
    // backslash makes it a plain underscore, and quote_literal writes that backslash by the
    // session's escape rule.
    return fmt::format("SHOW TABLES LIKE {}", db::quote_literal(fmt::format("{}\\_%", prefix), escapes));
}

// With prefix "zn" the name "Songs" is looked for as "zn_songs". Only this side is folded, so
// present_tables must hold lower-case names.
bool table_present(std::string_view prefix, std::span<const std::string> present_tables, std::string_view name) {
    const std::string sql_name = domain::ascii_lower(fmt::format("{}_{}", prefix, base_name(name)));
    return std::find(present_tables.begin(), present_tables.end(), sql_name) != present_tables.end();
}

std::vector<TableInfo> catalog_tables(std::string_view prefix, std::span<const std::string> present_tables) {
    std::vector<TableInfo> tables;
    for (const auto& table : table_list())
        if (table_present(prefix, present_tables, table.name)) tables.push_back(table);
    return tables;
}

CatalogResult<void> check_table(std::span<const TableInfo> tables, TableRef table) {
    for (const auto& listed : tables)
        if (listed.name == table.name() || base_name(listed.name) == table.name()) return {};
    return fail(CatalogError::unknown_table(table.name()));
}

FoundTables::FoundTables(std::string prefix, std::vector<std::string> sql_names)
    : prefix_(std::move(prefix)), sql_names_(std::move(sql_names)) {}

// Unlike table_present, this does not map a setup entry to the table it is stored in.
bool FoundTables::has(TableRef table) const {
    return contains_ignore_case(sql_names_, fmt::format("{}_{}", prefix_, table.name()));
}

void FoundTables::add(std::string sql_name) {
    if (!contains_ignore_case(sql_names_, sql_name)) sql_names_.push_back(std::move(sql_name));
}

std::vector<std::string> existing_tables(const Backend& backend, std::span<const std::string_view> candidates) {
    std::vector<std::string> present;
    for (std::string_view candidate : candidates) {
        std::string sql_name = fmt::format("{}_{}", backend.prefix(), candidate);
        // Case is ignored in the comparison only; the result keeps the candidate's own spelling.
        if (contains_ignore_case(backend.present_tables(), sql_name)) present.push_back(std::move(sql_name));
    }
    return present;
}

// Queries at each call, on a connection taken from the pool, even if the caller already holds one.
bool table_has_column(Backend& backend, std::string_view sql_table, std::string_view column) {
    auto columns = db::with_connection(backend.pool(),
                                       [&](db::Connection& conn) { return db::schema::show_columns(conn, sql_table); });
    return columns && db::schema::find_column(*columns, column);
}

// The pattern holds two backslashes, which LIKE reads as one literal separator: "a.mp3" matches a
// path ending in "\a.mp3" but not "\ba.mp3". like_escape keeps wildcards in the file name literal.
std::string file_name_pattern(std::string_view file_name) { return "%\\\\" + db::like_escape(file_name); }

}  // namespace nuv::catalog::mysql
