/*
 * Reads the code tables that a table's layout refers to and turns them into lists of choices,
 * keyed by lookup kind. The layout's columns name the kinds, and each kind is mapped to a table
 * and a statement that one shared reader runs. Errors stop here: a list that cannot be had is
 * simply missing from the map.
 */
#include "catalog/mysql/table_db/lookup_lists.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "db/row_values.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

namespace nuv::catalog::mysql {

namespace {

using library::SpecLookup;

struct LookupTable {
    TableRef base_name;
    std::string_view sql;  // "{}" is the quoted table
};

LookupTable lookup_table(SpecLookup lookup) {
    switch (lookup) {
    case SpecLookup::Origin: return {"origin", "SELECT ID, DESCRIPTION FROM {}"};
    case SpecLookup::Nationality: return {"nationality", "SELECT ID, DESCRIPTION FROM {}"};
    case SpecLookup::ProgramDetails: break;
    }
    // ProgramDetails leaves the switch with break, so a kind without a case of its own would end
    // up here too.
    return {"programdetails", "SELECT ID, TYPOLOGY, DETAILS FROM {}"};
}

db::DbResult<std::vector<grid::ValueItem>> read_list(db::Connection& conn, std::string_view prefix, SpecLookup lookup) {
    const LookupTable table = lookup_table(lookup);
    db::Rows rows = NUV_TRY(conn.query(fmt::format(fmt::runtime(table.sql), table_sql_name(prefix, table.base_name.name()))));
    const db::ColumnRef id = rows.column("ID");
    const db::ColumnRef description = rows.column("DESCRIPTION");
    const db::ColumnRef typology = rows.column("TYPOLOGY");
    const db::ColumnRef details = rows.column("DETAILS");
    std::vector<grid::ValueItem> items;
    // One more than the rows, for the empty choice that goes first.
    items.reserve(rows.size() + 1);
    items.push_back(grid::ValueItem{domain::Value::integer(0), "", std::nullopt});
    for (db::Row row : rows) {
        const auto id_text = db::column_text(row, id);
        if (!id_text) continue;
        // The ID is read as text and must be a whole number once trimmed: " 12 " gives 12, while
        // NULL or "12a" drops the row.
        const auto code = domain::parse_i64_exact(domain::trim_white_space(*id_text));
        if (!code) continue;
        std::string text;
        if (lookup == SpecLookup::ProgramDetails) {
            const std::string detail = db::column_text(row, details).value_or("");
            text = db::column_text(row, typology).value_or("");
            // A blank detail adds no parentheses: "Film" with "Drama" gives "Film (Drama)", "Film"
            // with " " stays "Film".
            if (!domain::trim_white_space(detail).empty()) text = fmt::format("{} ({})", text, detail);
        } else {
            text = db::column_text(row, description).value_or("");
        }
        items.push_back(grid::ValueItem{domain::Value::integer(*code), std::move(text), std::nullopt});
    }
    return items;
}

}  // namespace

columns::LookupLists lookup_list(db::Connection& conn, const Backend& backend, std::string_view table) {
    columns::LookupLists lists;
    const library::TableSpec* spec = library::table_spec(table);
    if (!spec) return lists;
    for (const library::SpecColumn& column : spec->columns) {
        // Columns of the same kind share one list, so a kind already read is not queried again.
        if (!column.lookup || lists.contains(*column.lookup)) continue;
        if (!backend.has_table(lookup_table(*column.lookup).base_name)) continue;
        // A failed read leaves the kind out; a later column of the same kind tries again.
        if (auto items = read_list(conn, backend.prefix(), *column.lookup))
            lists.emplace(*column.lookup, std::move(items).value());
    }
    return lists;
}

columns::LookupLists lookup_list(Backend& backend, std::string_view table) {
    auto conn = backend.pool().acquire();
    // Without a connection the caller gets the same empty map as for a table without lookups.
    if (!conn) return {};
    return lookup_list(**conn, backend, table);
}

}  // namespace nuv::catalog::mysql
