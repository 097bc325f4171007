#pragma once
// The grid commands: opening and closing a grid on a table (or on a document tab), applying
// a query, fetching windows of rows and lists of ids (grid_reading.cpp); saving, loading and
// deleting a grid's saved views and exporting its rows as CSV (grid_views.cpp); deleting
// rows from the grid's table and finding the file of an image cell (grid_rows.cpp).

#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"
#include "protocol/commands/grid_commands.hpp"
#include "protocol/replies/folder_outputs.hpp"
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

EngineResult<protocol::outcome::View> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::SaveView& command);
EngineResult<protocol::outcome::View> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::LoadView& command);
EngineResult<protocol::outcome::View> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::DeleteView& command);
EngineResult<protocol::outcome::Csv> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::Export& command);

EngineResult<protocol::Deleted> handle(Engine& engine, const SessionContext& context,
                                       const protocol::command::Delete& command);
EngineResult<protocol::outcome::File> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::Image& command);

}  // namespace nuv::engine
