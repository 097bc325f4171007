#pragma once
// "export_clock": the stored clock (not an open tab's rows) written into the shared folder
// for the playout system (clock_export.cpp).

#include "engine/core/command_errors.hpp"
#include "protocol/commands/clock_commands.hpp"
#include "protocol/replies/editor_outputs.hpp"

namespace nuv::engine {

struct Engine;
struct SessionContext;

EngineResult<protocol::outcome::Exported> handle(Engine& engine, const SessionContext& context,
                                                 const protocol::command::ExportClock& command);

}  // namespace nuv::engine
