#pragma once
// The session commands: "login", "logout" and "set_channel".

#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"
#include "protocol/commands/session_commands.hpp"
#include "protocol/commands/unit_commands.hpp"
#include "protocol/replies/session_outputs.hpp"
#include "protocol/replies/shared_outputs.hpp"

namespace nuv::engine {

// Reloads users and rights, checks the user and the channel, opens a new session.
EngineResult<protocol::SessionInfo> handle(Engine& engine, const SessionContext& context,
                                           const protocol::command::Login& command);
// Ends the caller's session with its grids; nothing without a session.
EngineResult<protocol::outcome::Done> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::Logout& command);
// Moves the caller's session to another channel, or opens a session without a user.
EngineResult<protocol::SessionInfo> handle(Engine& engine, const SessionContext& context,
                                           const protocol::command::SetChannel& command);

}  // namespace nuv::engine
