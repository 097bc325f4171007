#pragma once
// The database window: "database_info" (what the session may do, the last backup, the
// running or last job), "database_backup" and "database_restore" (a job started on its
// worker; the answer is the information with the new job).

#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"
#include "protocol/commands/tool_commands.hpp"
#include "protocol/commands/unit_commands.hpp"
#include "protocol/replies/tool_outputs.hpp"

#include <string>
#include <variant>

namespace nuv::engine {

// Whether the session may back up and restore: the engine runs on a database in a shared
// folder, and the session has no user or one with the full right of "MENU-TOOLS-DATABASE" on
// its channel (read-only rights show the tools without running them).
bool may_back_up(const Engine& engine, const SessionContext& context);

// The channel's mode of the offline export (1 or 2), or the reason why the session may not
// run it (no shared folder, the right not full, no single channel, the export off for it).
std::variant<std::int64_t, std::string> check_database_export(Engine& engine, const SessionContext& context);

EngineResult<protocol::DatabaseInfo> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::DatabaseInfo& command);
EngineResult<protocol::DatabaseInfo> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::DatabaseBackup& command);
EngineResult<protocol::DatabaseInfo> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::DatabaseRestore& command);

// "export_database": the channel's tables for the playout without database (database_export.cpp).
EngineResult<protocol::outcome::DatabaseExported> handle(Engine& engine, const SessionContext& context,
                                                         const protocol::command::ExportDatabase& command);

}  // namespace nuv::engine
