#pragma once
// Catalog: the one road to a station's stored data. The engine's handlers, the playlist
// generator, the imports, the exports and program start reach the catalog only through it.
// Every operation is synchronous: it returns when its database work is done. One thread
// owns the catalog and calls it one operation at a time; nothing inside is locked.
// Failures come back as CatalogError; no operation stops the process.
//
// The operations are grouped by area, one interface per area in its own header, so that
// code that uses one area includes that header alone and is not rebuilt when another area
// changes. Catalog itself holds no operation: it is the one object the engine owns and hands
// out its areas, each an object of its backend. An area's operations are the rows of a table
// beside its header (catalog/area_operations.hpp); each row gives the operation's answer on a
// catalog with no database behind it and its MySQL answer. The records and
// pure rules of the areas live in module folders beside these headers (tables/, elements/,
// sheet/, setup/...). The MySQL backend (mysql/core/mysql_catalog) makes each area in its
// module folder (mysql/<module>_db/) over one backend context; the in-memory backend
// (memory/memory_catalog) serves its tables, users and rights and takes the answers without a
// database for the rest. Both are libraries of their own (nuv-catalog-mysql,
// nuv-catalog-memory) that only program start, tests, benchmarks and tools link.

#include <memory>

// The areas are handed out by reference: a user includes the header of the area it calls.
namespace nuv::catalog {
class ClocksAndTemplates;
class CompositionsAndPlaylists;
class DailyPlaylists;
class ElementsAndSheets;
class GenerationData;
class ImportsAndExternalData;
class RulesAndFilters;
class SchemaSwap;
class SetupAndUsers;
class TablesAndChannels;
class TransfersAndRecycleBin;
class UsersAndRights;
}  // namespace nuv::catalog

namespace nuv::catalog {

class Catalog {
public:
    virtual ~Catalog() = default;

    virtual TablesAndChannels& tables() = 0;
    virtual const TablesAndChannels& tables() const = 0;
    virtual ElementsAndSheets& elements() = 0;
    virtual RulesAndFilters& filters() = 0;
    virtual ClocksAndTemplates& clocks() = 0;
    virtual CompositionsAndPlaylists& compositions_and_playlists() = 0;
    virtual ImportsAndExternalData& imports() = 0;
    virtual TransfersAndRecycleBin& transfers() = 0;
    virtual DailyPlaylists& daily_playlists() = 0;
    virtual GenerationData& generation() = 0;
    virtual SetupAndUsers& setup() = 0;
    virtual UsersAndRights& users() = 0;
    // Shared: a restore's detached worker keeps it, and may outlive the catalog.
    virtual std::shared_ptr<SchemaSwap> schema_swap() = 0;
};

}  // namespace nuv::catalog
