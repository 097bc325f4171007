#pragma once
// Closing a document tab: "close_element" looks the tab up among the editors' tabs and the
// element sheets, and closes it when the caller owns it.

#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"
#include "protocol/commands/sheet_commands.hpp"
#include "protocol/replies/shared_outputs.hpp"

namespace nuv::engine {

EngineResult<protocol::outcome::Done> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::CloseElement& command);

}  // namespace nuv::engine
