/*
 * Reaches each area of the catalog through the one pointer in engine.start, without checking it,
 * so a catalog must be in place before the first call, and the references returned here are good
 * only while it lives.
 */
#include "engine/core/catalog_access.hpp"

#include "catalog/catalog.hpp"
#include "catalog/clocks_and_templates.hpp"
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
#include "engine/core/engine.hpp"

#include <utility>

namespace nuv::engine {

// The start record owns the catalog, which is complete here.
StartConfig::StartConfig() = default;
// The declared destructor suppresses the implicit moves, so both are defaulted explicitly.
StartConfig::StartConfig(StartConfig&&) noexcept = default;
// Replaces the catalog this record held, so area references taken from the old one must not be
// used afterwards.
StartConfig& StartConfig::operator=(StartConfig&&) noexcept = default;
StartConfig::~StartConfig() = default;

catalog::TablesAndChannels& tables(Engine& engine) { return engine.start.catalog->tables(); }
const catalog::TablesAndChannels& tables(const Engine& engine) {
    // A const Engine does not make the catalog behind its pointer const; as_const does, and so
    // picks the const overload of tables().
    return std::as_const(*engine.start.catalog).tables();
}
catalog::UsersAndRights& users(Engine& engine) { return engine.start.catalog->users(); }
catalog::ElementsAndSheets& elements(Engine& engine) { return engine.start.catalog->elements(); }
catalog::RulesAndFilters& filters(Engine& engine) { return engine.start.catalog->filters(); }
catalog::ImportsAndExternalData& imports(Engine& engine) { return engine.start.catalog->imports(); }
catalog::TransfersAndRecycleBin& transfers(Engine& engine) { return engine.start.catalog->transfers(); }
catalog::DailyPlaylists& daily_playlists(Engine& engine) { return engine.start.catalog->daily_playlists(); }
catalog::GenerationData& generation(Engine& engine) { return engine.start.catalog->generation(); }
catalog::SetupAndUsers& setup(Engine& engine) { return engine.start.catalog->setup(); }
catalog::ClocksAndTemplates& clocks(Engine& engine) { return engine.start.catalog->clocks(); }
catalog::CompositionsAndPlaylists& compositions_and_playlists(Engine& engine) {
    return engine.start.catalog->compositions_and_playlists();
}
// Returned by value, so the caller is a co-owner and may keep it after the engine's catalog is
// gone.
std::shared_ptr<catalog::SchemaSwap> schema_swap(Engine& engine) { return engine.start.catalog->schema_swap(); }

}  // namespace nuv::engine
