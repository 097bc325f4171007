#pragma once
// The edits of an open device-manager list: a command (with its steps on devices) saved or
// pasted, a schedule row saved, records deleted. Each change is checked, made on a copy of
// the tab's list, written as the whole file through the atomic writer (so that a failure
// leaves the file the device manager reads as it was), and followed by a reload of the tab
// from the written file and a change event; pastes and deletions are logged only once the
// file is written. A tab changes only when it holds the list's lock and the user may write.

#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"
#include "protocol/commands/devmgr_commands.hpp"
#include "protocol/replies/devmgr_outputs.hpp"
#include "protocol/replies/grid_outputs.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine {

struct DevMgrTab;

// Every "+" a blank (the device manager joins names with "+"), then the white space around
// cut.
std::string clean_description(std::string_view description);

// The tab of the grid when the caller may change its list: "lista bloccata da {}: sola
// lettura", "lista in sola lettura" (opened so, or the user's rights on the list, asked again,
// no longer full) or "nessun Device Manager" otherwise.
EngineResult<DevMgrTab*> dev_list_writable(Engine& engine, const SessionContext& context, std::uint64_t grid);

// Writes a commands or routing list as a whole, reloads the tab and ends with the step after a
// write (which announces the list); "{path}: {error}" when the file could not be written (the
// old file stays).
EngineResult<void> write_dev_list(Engine& engine, const SessionContext& context, std::uint64_t grid,
                                  const std::vector<config::devmgr::Tag>& tags);

// One English line of the engine log with the session's user; nothing without a shared folder.
void log_dev_line(Engine& engine, const SessionContext& context, const std::string& text);

// The rows chosen by their ids (cell values compared by their text) removed from the list,
// the file written, then one log line per removed record.
EngineResult<protocol::Deleted> delete_dev_list_rows(Engine& engine, const SessionContext& context,
                                                     std::uint64_t grid, std::span<const domain::Value> ids);

EngineResult<protocol::outcome::DevTags> handle(Engine& engine, const SessionContext& context,
                                                const protocol::command::DevTags& command);
EngineResult<protocol::outcome::DevSaved> handle(Engine& engine, const SessionContext& context,
                                                 const protocol::command::SaveDevTag& command);
EngineResult<protocol::outcome::DevSaved> handle(Engine& engine, const SessionContext& context,
                                                 const protocol::command::PasteDevTags& command);
EngineResult<protocol::outcome::DevSchedule> handle(Engine& engine, const SessionContext& context,
                                                    const protocol::command::DevSchedule& command);
EngineResult<protocol::outcome::DevSaved> handle(Engine& engine, const SessionContext& context,
                                                 const protocol::command::SaveDevSchedule& command);

}  // namespace nuv::engine
