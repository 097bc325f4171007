#include "engine/grids.hpp"

namespace nuv::engine {

EngineResult<OpenGrid*> owned_grid(Engine& engine, const SessionContext& context, std::uint64_t grid) {
    const auto found = engine.open_grids.find(grid);
    if (found == engine.open_grids.end() || !owned_by(found->second.session, context))
        return fail(CommandError::unknown_grid(grid));
    return &found->second;
}

bool refresh_grid(Engine& engine, std::uint64_t grid) {
    // The grids hold no rows of their own yet; nothing to reload.
    return engine.open_grids.contains(grid);
}

}  // namespace nuv::engine
