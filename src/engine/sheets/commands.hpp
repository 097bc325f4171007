#pragma once
// The commands of the element sheets' module; built so far: "close_element", which closes a
// tab of any kind through the tabs registry.

#include "engine/core/command_errors.hpp"
#include "protocol/commands/sheet_commands.hpp"
#include "protocol/replies/done_outcome.hpp"

namespace nuv::engine {

struct Engine;
struct SessionContext;

// Closes the tab when the caller owns it; the not-open text of its kind when another
// session owns it, and of a sheet when no tab has that id.
EngineResult<protocol::outcome::Done> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::CloseElement& command);

}  // namespace nuv::engine
