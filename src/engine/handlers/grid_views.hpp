#pragma once
// The grid commands on views and exports: saving, loading and deleting a grid's saved
// views, and exporting its rows as CSV.

#include "engine/command_errors.hpp"
#include "engine/engine.hpp"
#include "protocol/commands/grid_commands.hpp"
#include "protocol/replies/grid_outputs.hpp"

namespace nuv::engine {

EngineResult<protocol::outcome::View> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::SaveView& command);
EngineResult<protocol::outcome::View> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::LoadView& command);
EngineResult<protocol::outcome::View> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::DeleteView& command);
EngineResult<protocol::outcome::Csv> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::Export& command);

}  // namespace nuv::engine
