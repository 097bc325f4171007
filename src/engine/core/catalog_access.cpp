#include "engine/core/catalog_access.hpp"

#include "catalog/catalog.hpp"
#include "engine/core/engine.hpp"

#include <utility>

namespace nuv::engine {

// The start record owns the catalog, which is complete here.
StartConfig::StartConfig() = default;
StartConfig::StartConfig(StartConfig&&) noexcept = default;
StartConfig& StartConfig::operator=(StartConfig&&) noexcept = default;
StartConfig::~StartConfig() = default;

catalog::TablesAndChannels& tables(Engine& engine) { return engine.start.catalog->tables(); }
const catalog::TablesAndChannels& tables(const Engine& engine) {
    return std::as_const(*engine.start.catalog).tables();
}
catalog::UsersAndRights& users(Engine& engine) { return engine.start.catalog->users(); }
catalog::ElementsAndSheets& elements(Engine& engine) { return engine.start.catalog->elements(); }
catalog::RulesAndFilters& filters(Engine& engine) { return engine.start.catalog->filters(); }
catalog::ImportsAndExternalData& imports(Engine& engine) { return engine.start.catalog->imports(); }
catalog::TransfersAndRecycleBin& transfers(Engine& engine) { return engine.start.catalog->transfers(); }
catalog::DailyPlaylists& playlists(Engine& engine) { return engine.start.catalog->playlists(); }
catalog::GenerationData& generation(Engine& engine) { return engine.start.catalog->generation(); }
catalog::SetupAndUsers& setup(Engine& engine) { return engine.start.catalog->setup(); }
catalog::ClocksAndTemplates& clocks(Engine& engine) { return engine.start.catalog->clocks(); }
std::shared_ptr<catalog::SchemaSwap> schema_swap(Engine& engine) { return engine.start.catalog->schema_swap(); }

}  // namespace nuv::engine
