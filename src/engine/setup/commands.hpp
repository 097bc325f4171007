#pragma once
// The commands of the setup module: "save_setup" (setup_save.cpp), which saves the record of
// a setup sheet and closes it. The sheets open through "open_element" (setup_sheet.hpp) and
// close through "close_element", as every tab does. The general settings open through
// "open_general_settings" and test a connection through "test_db_connection"
// (general_settings.hpp).

#include "engine/core/command_errors.hpp"
#include "engine/setup/general_settings.hpp"
#include "protocol/commands/tool_commands.hpp"
#include "engine/setup/rights_send.hpp"
#include "protocol/replies/sheet_outputs.hpp"

namespace nuv::engine {

struct Engine;
struct SessionContext;

EngineResult<protocol::Saved> handle(Engine& engine, const SessionContext& context,
                                     const protocol::command::SaveSetup& command);

}  // namespace nuv::engine
