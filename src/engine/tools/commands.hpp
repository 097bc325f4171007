#pragma once
// The tools menu: which logs the session may read, whether it may run the missing-files
// check and the database tools.

#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"
#include "protocol/commands/unit_commands.hpp"
#include "protocol/replies/tool_outputs.hpp"

namespace nuv::engine {

// True without a user; otherwise unless the rights refuse "MENU-TOOLS-CHECKFILE" on the
// session's channel (read only allows it).
bool can_check_files(const Engine& engine, const SessionContext& context);

// Whether the session may open the database tools (export, backup and restore): never
// without a shared folder; always without a user; otherwise with "MENU-TOOLS-DATABASE", or
// with "MENU-SCHEDULE-DATABASE" on a real channel.
bool can_use_database_tools(const Engine& engine, const SessionContext& context);

EngineResult<protocol::ToolsOptions> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::ToolsOptions& command);

}  // namespace nuv::engine
