/*
 * Answers table requests from content fixed at construction. The constructor lowers the names,
 * gives tables unknown to the station a row of their own and puts each grid behind a shared
 * pointer to const. A caller turns a name into a TableRef with table_named, and the read methods
 * look that reference up by name through find. Channels are ignored throughout.
 */
#include "catalog/memory/memory_catalog.hpp"

#include "catalog/tables/detail_tables.hpp"
#include "domain/text.hpp"

#include <algorithm>

namespace nuv::catalog::memory {

MemoryCatalog::MemoryCatalog(std::vector<MemoryTable> tables, std::vector<UserAccount> users,
                             std::vector<UserRight> rights)
    : tables_(std::move(tables)), users_(std::move(users), std::move(rights)) {}

MemoryTables::MemoryTables(std::vector<MemoryTable> tables) {
    tables_.reserve(tables.size());
    for (MemoryTable& table : tables) {
        // A catalog file may spell a table in any case; the catalog names it in lower case.
        table.info.name = domain::ascii_lower(table.info.name);
        // A name no table of the station has is a table of the catalog's own, with a row of its own.
        const auto same_name = [&](const auto& own) { return own->name == table.info.name; };
        // Tables whose names differ only in case share one row here, although each of them is
        // still stored and listed.
        if (!TableRef::named(table.info.name) && std::none_of(own_.begin(), own_.end(), same_name)) {
            auto own = std::make_shared<OwnTable>();
            // Taken before table.info is moved away below.
            own->name = table.info.name;
            own->row.name = own->name;  // and no traits
            own_.push_back(std::move(own));
        }
        // The grid is moved, so its rows are not copied here.
        tables_.push_back(StoredTable{std::move(table.info),
                                      std::make_shared<const grid::GridData>(std::move(table.data)), table.updated});
    }
}

// Station names win. The result does not promise that the catalog holds the table: a station table
// absent from it still gets a reference, and reading it then fails as unknown.
std::optional<TableRef> MemoryTables::table_named(std::string_view name) const {
    if (std::optional<TableRef> station = TableRef::named(name)) return station;
    const std::string folded = domain::ascii_lower(name);
    for (const auto& own : own_)
        if (own->name == folded) return TableRef::of(own->row);
    return std::nullopt;
}

std::vector<TableInfo> MemoryTables::tables() const {
    std::vector<TableInfo> infos;
    infos.reserve(tables_.size());
    for (const StoredTable& table : tables_) infos.push_back(table.info);
    return infos;
}

// An exact comparison against lowered names. Of two tables with the same name, only the first can
// be read.
const MemoryTables::StoredTable* MemoryTables::find(TableRef wanted) const {
    for (const StoredTable& table : tables_)
        if (table.info.name == wanted.name()) return &table;
    return nullptr;
}

CatalogResult<grid::GridData> MemoryTables::read_table(TableRef table, std::string_view) {
    const StoredTable* found = find(table);
    if (!found) return fail(CatalogError::unknown_table(table.name()));
    // Copies the whole grid; read_shared_table avoids that.
    return *found->data;
}

CatalogResult<std::shared_ptr<const grid::GridData>> MemoryTables::read_shared_table(TableRef table,
                                                                                       std::string_view) {
    const StoredTable* found = find(table);
    if (!found) return fail(CatalogError::unknown_table(table.name()));
    return found->data;
}

// Goes from the table to its group columns, then to the child table and the position of its key
// column. A break at the first step reports the requested table, a later one the child table. A
// parent without details is no error: the result has the schema and no rows.
CatalogResult<grid::GridData> MemoryTables::read_detail_table(TableRef table, std::int64_t parent,
                                                               std::string_view) {
    const auto group = table_group_columns(table);
    if (!group) return fail(CatalogError::unknown_table(table.name()));
    const StoredTable* child = find(group->child_table);
    if (!child) return fail(CatalogError::unknown_table(group->child_table.name()));
    const auto link = child->data->column_index(group->key_column);
    if (!link) return fail(CatalogError::unknown_table(group->child_table.name()));
    grid::GridData detail{child->data->schema, {}};
    for (const grid::Row& row : child->data->rows)
        if (*link < row.cells.size() && row.cells[*link].as_i64() == parent) detail.rows.push_back(row);
    return detail;
}

std::optional<domain::DateTime> MemoryTables::last_update(TableRef table, std::string_view) {
    const StoredTable* found = find(table);
    // An empty result means either an unknown table or one without a recorded change time.
    return found ? found->updated : std::nullopt;
}

}  // namespace nuv::catalog::memory
