#pragma once
// Sending rights: rows selected in the open rights grid copied to another user, to other
// channels, or to both ("rights_send_options" offers the choices, "send_rights" copies).
// Each target row is checked and saved on its own: a refused target becomes a note and the
// others go on; no transaction spans the rows. Whatever was written is logged, the rights of
// the open sessions read again and the table announced, also when a later row's read fails
// and ends the command.

#include "domain/value.hpp"
#include "engine/core/command_errors.hpp"
#include "protocol/commands/tool_commands.hpp"
#include "protocol/replies/transfer_outputs.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace nuv::engine {

struct Engine;
struct SessionContext;

// The channel choices of the rights dialogs: first the empty code ("<For all channels>",
// translated), then each channel the caller may send the rights table to, without the
// common channel and "ALL".
std::vector<protocol::OptionItem> rights_channel_options(Engine& engine, const SessionContext& context);

// The integer ids of the given rows of the open rights grid, in the grid's order. Every
// given id must name one loaded row and no id may come twice: otherwise "riga non trovata".
// An unknown grid is unknown_grid; another table's grid "non è la griglia dei diritti".
EngineResult<std::vector<std::int64_t>> rights_grid_values(Engine& engine, std::uint64_t grid,
                                                           std::span<const domain::Value> ids);

EngineResult<protocol::outcome::RightsSendOptions> handle(Engine& engine, const SessionContext& context,
                                                          const protocol::command::RightsSendOptions& command);

EngineResult<protocol::outcome::RightsSent> handle(Engine& engine, const SessionContext& context,
                                                   const protocol::command::SendRights& command);

}  // namespace nuv::engine
