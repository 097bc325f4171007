#pragma once
// The grid commands: opening and closing a grid on a table (or on a document tab), applying
// a query, and fetching windows of rows and lists of ids.

#include "engine/command_errors.hpp"
#include "engine/engine.hpp"
#include "protocol/commands/grid_commands.hpp"
#include "protocol/replies/grid_outputs.hpp"
#include "protocol/replies/shared_outputs.hpp"

namespace nuv::engine {

// At most this many rows go out per "rows" command, whatever the limit.
inline constexpr std::uint64_t kMaxRowsPerWindow = 2000;

EngineResult<protocol::GridOpened> handle(Engine& engine, const SessionContext& context,
                                          const protocol::command::OpenGrid& command);
EngineResult<protocol::outcome::Done> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::CloseGrid& command);
EngineResult<protocol::Queried> handle(Engine& engine, const SessionContext& context,
                                       const protocol::command::Query& command);
EngineResult<protocol::Rows> handle(Engine& engine, const SessionContext& context,
                                    const protocol::command::Rows& command);
EngineResult<protocol::outcome::Ids> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::Ids& command);

}  // namespace nuv::engine
