#include "engine/core/catalog_access.hpp"

#include "catalog/catalog.hpp"
#include "engine/core/engine.hpp"

namespace nuv::engine {

// The start record owns the catalog, which is complete here.
StartConfig::StartConfig() = default;
StartConfig::StartConfig(StartConfig&&) noexcept = default;
StartConfig& StartConfig::operator=(StartConfig&&) noexcept = default;
StartConfig::~StartConfig() = default;

catalog::TablesAndChannels& tables(Engine& engine) { return *engine.start.catalog; }
const catalog::TablesAndChannels& tables(const Engine& engine) { return *engine.start.catalog; }
catalog::UsersAndRights& users(Engine& engine) { return engine.start.catalog->users(); }
catalog::ElementsAndSheets& elements(Engine& engine) { return *engine.start.catalog; }
catalog::RulesAndFilters& filters(Engine& engine) { return *engine.start.catalog; }
catalog::PlaylistsAndGeneration& playlists(Engine& engine) { return *engine.start.catalog; }
catalog::SetupAndUsers& setup(Engine& engine) { return engine.start.catalog->setup(); }
catalog::ClocksAndTemplates& clocks(Engine& engine) { return *engine.start.catalog; }
std::shared_ptr<catalog::SchemaSwap> schema_swap(Engine& engine) { return engine.start.catalog->schema_swap(); }

}  // namespace nuv::engine
