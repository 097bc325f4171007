#pragma once
// MemoryCatalog: a read-only catalog held whole in memory, with no database behind it. Program
// start builds one from a catalog file or as demonstration data when it has no database to
// connect to; the engine then uses it like the MySQL catalog. Its tables, users and rights
// give the real answers; every other operation gives the fixed one of its area's read-only
// default (nothing, the text passed, or an error saying that this catalog changes nothing).
// Its content never changes.

#include "catalog/catalog.hpp"
#include "catalog/clocks_and_templates.hpp"
#include "catalog/compositions_and_playlists.hpp"
#include "catalog/daily_playlists.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/generation_data.hpp"
#include "catalog/imports_and_external_data.hpp"
#include "catalog/rules_and_filters.hpp"
#include "catalog/schema_swap.hpp"
#include "catalog/setup_and_users.hpp"
#include "catalog/tables_and_channels.hpp"
#include "catalog/transfers_and_recycle_bin.hpp"
#include "catalog/users_and_rights.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::memory {

// One table: the table list's entry, its whole content, and when it last changed.
struct MemoryTable {
    TableInfo info;
    grid::GridData data;
    std::optional<domain::DateTime> updated;
};

// The users and rights the catalog was built with, read whole.
class MemoryUsers final : public UsersAndRights {
public:
    MemoryUsers() = default;
    MemoryUsers(std::vector<UserAccount> users, std::vector<UserRight> rights)
        : users_(std::move(users)), rights_(std::move(rights)) {}
    CatalogResult<RightsSnapshot> users_and_rights() override { return RightsSnapshot{users_, rights_}; }

private:
    std::vector<UserAccount> users_;
    std::vector<UserRight> rights_;
};

// The tables the catalog was built with, read whole; the rest of the area answers as a catalog
// without a database does.
class MemoryTables : public TablesAndChannels {
public:
    MemoryTables() = default;
    explicit MemoryTables(std::vector<MemoryTable> tables);

    // A table as the catalog holds it: its rows immutable, so that the grids share them
    // instead of copying them.
    struct StoredTable {
        TableInfo info;
        std::shared_ptr<const grid::GridData> data;
        std::optional<domain::DateTime> updated;
    };
    const std::vector<StoredTable>& stored_tables() const { return tables_; }

    std::vector<TableInfo> tables() const override;
    // A table of the station, or one of the catalog's own of that name in any ASCII case.
    std::optional<TableRef> table_named(std::string_view name) const override;
    // Every row in stored order, whatever the channel.
    CatalogResult<grid::GridData> read_table(TableRef table, std::string_view channel) override;
    // The stored rows themselves, without a copy.
    CatalogResult<std::shared_ptr<const grid::GridData>> read_shared_table(TableRef table,
                                                                           std::string_view channel) override;
    // The rows of the detail table whose link cell reads as the parent id, in stored order.
    CatalogResult<grid::GridData> read_detail_table(TableRef table, std::int64_t parent,
                                                    std::string_view channel) override;
    std::optional<domain::DateTime> last_update(TableRef table, std::string_view channel) override;

private:
    // A table the catalog holds that is no table of the station (a catalog file may name its
    // tables as it likes): the row its TableRefs stand for, with its name and no traits, on
    // the heap so that it stays where it is for as long as the catalog lives.
    struct OwnTable {
        std::string name;
        TableTraits row;
    };

    // The first table of that name.
    const StoredTable* find(TableRef table) const;

    std::vector<StoredTable> tables_;
    std::vector<std::shared_ptr<const OwnTable>> own_;
};

// The catalog: its tables, users and rights; every other area answers as without a database.
// A test's catalog derives from it and overrides the accessor of an area it answers itself.
class MemoryCatalog : public Catalog {
public:
    MemoryCatalog() = default;
    explicit MemoryCatalog(std::vector<MemoryTable> tables, std::vector<UserAccount> users = {},
                           std::vector<UserRight> rights = {});

    using StoredTable = MemoryTables::StoredTable;
    const std::vector<StoredTable>& stored_tables() const { return tables_.stored_tables(); }

    TablesAndChannels& tables() override { return tables_; }
    const TablesAndChannels& tables() const override { return tables_; }
    ElementsAndSheets& elements() override { return elements_; }
    RulesAndFilters& filters() override { return filters_; }
    ClocksAndTemplates& clocks() override { return clocks_; }
    CompositionsAndPlaylists& compositions_and_playlists() override { return compositions_; }
    ImportsAndExternalData& imports() override { return imports_; }
    TransfersAndRecycleBin& transfers() override { return transfers_; }
    DailyPlaylists& daily_playlists() override { return playlists_; }
    GenerationData& generation() override { return generation_; }
    SetupAndUsers& setup() override { return setup_; }
    UsersAndRights& users() override { return users_; }
    // No server to restore into: the area answers as without a database.
    std::shared_ptr<SchemaSwap> schema_swap() override { return schema_swap_; }

private:
    MemoryTables tables_;
    ElementsAndSheets elements_;
    RulesAndFilters filters_;
    ClocksAndTemplates clocks_;
    CompositionsAndPlaylists compositions_;
    ImportsAndExternalData imports_;
    TransfersAndRecycleBin transfers_;
    DailyPlaylists playlists_;
    GenerationData generation_;
    SetupAndUsers setup_;
    MemoryUsers users_;
    std::shared_ptr<SchemaSwap> schema_swap_ = std::make_shared<SchemaSwap>();
};

}  // namespace nuv::catalog::memory
