#pragma once
// The engine's catalog by area. The start record owns the one Catalog, which holds one object
// per area; a handler reaches the area it uses through these accessors and includes that
// area's header alone (catalog/<area>.hpp), never catalog/catalog.hpp, which brings every
// area in. Defined where Catalog is complete (catalog_access.cpp).

#include <memory>

namespace nuv::catalog {
class ClocksAndTemplates;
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

namespace nuv::engine {

struct Engine;

catalog::TablesAndChannels& tables(Engine& engine);
const catalog::TablesAndChannels& tables(const Engine& engine);
catalog::UsersAndRights& users(Engine& engine);
catalog::ElementsAndSheets& elements(Engine& engine);
catalog::RulesAndFilters& filters(Engine& engine);
catalog::ImportsAndExternalData& imports(Engine& engine);
catalog::TransfersAndRecycleBin& transfers(Engine& engine);
catalog::DailyPlaylists& playlists(Engine& engine);
catalog::GenerationData& generation(Engine& engine);
catalog::SetupAndUsers& setup(Engine& engine);
catalog::ClocksAndTemplates& clocks(Engine& engine);
// Shared with the restore's worker thread, the one area it may use (catalog/schema_swap.hpp).
std::shared_ptr<catalog::SchemaSwap> schema_swap(Engine& engine);

}  // namespace nuv::engine
