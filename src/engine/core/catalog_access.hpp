#pragma once
// The engine's catalog by area. The start record owns the one Catalog, which holds one object
// per area; a handler reaches the area it uses through these accessors and includes that
// area's header alone (catalog/<area>.hpp). catalog.hpp only declares the areas.

#include "catalog/catalog.hpp"

#include <memory>

namespace nuv::engine {

struct Engine;

catalog::TablesAndChannels& tables(Engine& engine);
const catalog::TablesAndChannels& tables(const Engine& engine);
catalog::UsersAndRights& users(Engine& engine);
catalog::ElementsAndSheets& elements(Engine& engine);
catalog::RulesAndFilters& filters(Engine& engine);
catalog::ImportsAndExternalData& imports(Engine& engine);
catalog::TransfersAndRecycleBin& transfers(Engine& engine);
catalog::DailyPlaylists& daily_playlists(Engine& engine);
catalog::GenerationData& generation(Engine& engine);
catalog::SetupAndUsers& setup(Engine& engine);
catalog::ClocksAndTemplates& clocks(Engine& engine);
catalog::CompositionsAndPlaylists& compositions_and_playlists(Engine& engine);
// Shared with the restore's worker thread, the one area it may use (catalog/schema_swap.hpp).
std::shared_ptr<catalog::SchemaSwap> schema_swap(Engine& engine);

}  // namespace nuv::engine
