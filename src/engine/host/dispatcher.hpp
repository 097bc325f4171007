#pragma once
// The dispatcher: one command, past the session gate, to its handler. It runs the checks
// that hold for whole groups of commands (an open grid owned by the caller; a channel's day
// rather than a Clock's schedule) and turns the handler's own output record into the
// command's outcome.

#include "engine/core/engine.hpp"
#include "protocol/commands/command.hpp"
#include "protocol/replies/reply_writer.hpp"

#include <string_view>

namespace nuv::engine {

protocol::CommandResult dispatch(Engine& engine, const SessionContext& context, const protocol::Command& command);

// Runs a command for a channel without a session and without the gate (the command-line
// generation); the events it queues are dropped unnumbered.
protocol::CommandResult dispatch_for_channel(Engine& engine, std::string_view channel,
                                             const protocol::Command& command);

}  // namespace nuv::engine
