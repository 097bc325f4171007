#pragma once
// The grid commands on rows: deleting rows from the grid's table, and finding the file of
// an image cell.

#include "engine/command_errors.hpp"
#include "engine/engine.hpp"
#include "protocol/commands/grid_commands.hpp"
#include "protocol/replies/folder_outputs.hpp"
#include "protocol/replies/grid_outputs.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace nuv::engine {

// A record id as a cell holds it: an integer value, or a text that is, trimmed, a whole
// decimal number of the signed 64-bit range (an optional sign, digits and nothing else).
std::optional<std::int64_t> record_id(const domain::Value& cell);

EngineResult<protocol::Deleted> handle(Engine& engine, const SessionContext& context,
                                       const protocol::command::Delete& command);
EngineResult<protocol::outcome::File> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::Image& command);

}  // namespace nuv::engine
