#include "catalog/memory/memory_catalog.hpp"

#include "catalog/tables/detail_tables.hpp"
#include "domain/text.hpp"

namespace nuv::catalog::memory {

MemoryCatalog::MemoryCatalog(std::vector<MemoryTable> tables, std::vector<UserAccount> users,
                             std::vector<UserRight> rights)
    : tables_(std::move(tables)), users_(std::move(users), std::move(rights)) {}

MemoryTables::MemoryTables(std::vector<MemoryTable> tables) {
    tables_.reserve(tables.size());
    for (MemoryTable& table : tables)
        tables_.push_back(StoredTable{std::move(table.info),
                                      std::make_shared<const grid::GridData>(std::move(table.data)), table.updated});
}

std::vector<TableInfo> MemoryTables::tables() const {
    std::vector<TableInfo> infos;
    infos.reserve(tables_.size());
    for (const StoredTable& table : tables_) infos.push_back(table.info);
    return infos;
}

const MemoryTables::StoredTable* MemoryTables::find(std::string_view name) const {
    for (const StoredTable& table : tables_)
        if (domain::equals_ascii_ci(table.info.name, name)) return &table;
    return nullptr;
}

CatalogResult<grid::GridData> MemoryTables::read_table(std::string_view table, std::string_view) {
    const StoredTable* found = find(table);
    if (!found) return fail(CatalogError::unknown_table(std::string(table)));
    return *found->data;
}

CatalogResult<std::shared_ptr<const grid::GridData>> MemoryTables::read_shared_table(std::string_view table,
                                                                                       std::string_view) {
    const StoredTable* found = find(table);
    if (!found) return fail(CatalogError::unknown_table(std::string(table)));
    return found->data;
}

CatalogResult<grid::GridData> MemoryTables::read_detail_table(std::string_view table, std::int64_t parent,
                                                               std::string_view) {
    const auto group = table_group_columns(table);
    if (!group) return fail(CatalogError::unknown_table(std::string(table)));
    const StoredTable* child = find(group->child_table);
    if (!child) return fail(CatalogError::unknown_table(group->child_table));
    const auto link = child->data->column_index(group->key_column);
    if (!link) return fail(CatalogError::unknown_table(group->child_table));
    grid::GridData detail{child->data->schema, {}};
    for (const grid::Row& row : child->data->rows)
        if (*link < row.cells.size() && row.cells[*link].as_i64() == parent) detail.rows.push_back(row);
    return detail;
}

std::optional<domain::DateTime> MemoryTables::last_update(std::string_view table, std::string_view) {
    const StoredTable* found = find(table);
    return found ? found->updated : std::nullopt;
}

}  // namespace nuv::catalog::memory
