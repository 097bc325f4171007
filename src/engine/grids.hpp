#pragma once
// The engine's open grids as the other modules reach them: looking one up for its owner and
// reloading one from the catalog.

#include "engine/command_errors.hpp"
#include "engine/engine.hpp"

#include <cstdint>

namespace nuv::engine {

// The grid, when it is open and the caller owns it; UnknownGrid otherwise, so that a client
// cannot tell another session's grid from one that does not exist.
EngineResult<OpenGrid*> owned_grid(Engine& engine, const SessionContext& context, std::uint64_t grid);

// Reloads an open grid from the catalog; whether it ran.
bool refresh_grid(Engine& engine, std::uint64_t grid);

}  // namespace nuv::engine
