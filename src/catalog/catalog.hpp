#pragma once
// Catalog: the one road to a station's stored data. The engine's handlers, the playlist
// generator, the imports, the exports and program start reach the catalog only through it.
// Every operation is synchronous: it returns when its database work is done. One thread
// owns the catalog and calls it one operation at a time; nothing inside is locked.
// Failures come back as CatalogError; no operation stops the process.
//
// The operations are grouped by area, one interface per area in its own header, so that
// code that uses one area includes that header alone and is not rebuilt when another area
// changes. Catalog is the one object the engine owns: it is every area at once, and it
// hands itself to each user as the area that user needs. The records and pure rules of the
// areas live in module folders beside these headers (tables/, elements/, sheet/, setup/...).
// The MySQL backend (mysql/core/mysql_catalog) implements it; the read-only in-memory backend
// (memory/memory_catalog) answers every operation from its tables or with a fixed answer.
// Both are libraries of their own (nuv-catalog-mysql, nuv-catalog-memory) that only program
// start, tests, benchmarks and tools link. ARCHITECTURE.md lists, by area, the operations
// built and those still to come.

#include "catalog/clocks_and_templates.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/playlists_and_generation.hpp"
#include "catalog/rules_and_filters.hpp"
#include "catalog/schema_swap.hpp"
#include "catalog/setup_and_users.hpp"
#include "catalog/tables_and_channels.hpp"
#include "catalog/users_and_rights.hpp"

#include <memory>

namespace nuv::catalog {

class Catalog : public TablesAndChannels,
                public ElementsAndSheets,
                public RulesAndFilters,
                public ClocksAndTemplates,
                public PlaylistsAndGeneration {
public:
    virtual ~Catalog() = default;

    // The areas held as objects of their own, each implemented in its backend's module
    // folder (mysql/<module>_db/) over the backend context.
    virtual SetupAndUsers& setup() = 0;
    virtual UsersAndRights& users() = 0;
    // Shared: a restore's detached worker keeps it, and may outlive the catalog.
    virtual std::shared_ptr<SchemaSwap> schema_swap() = 0;
};

}  // namespace nuv::catalog
