#pragma once
// The menu of tables a client shows: the catalog's table list with the engine's own entries
// added, and the session record that "login" and "set_channel" answer, cut down by the
// user's rights.

#include "catalog/tables_and_channels.hpp"
#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"
#include "protocol/replies/session_outputs.hpp"

#include <string>
#include <vector>

namespace nuv::engine {

// The catalog's tables as shown_tables gives them (captions and groups through the language
// file), with "playlist_clock" after "playlist" and "filler" after
// "manual_playlist" (each in the group of the entry before it) and, with a shared folder,
// the device-manager lists at the end (their group "Device Manager" through the language
// file too) and "general_settings", in the group "Impostazioni" as the file gives it, before
// that group's first entry.
std::vector<catalog::TableInfo> menu_tree(const Engine& engine);

// The session record of an open session; LoginRequired for an unknown one.
EngineResult<protocol::SessionInfo> session_info(Engine& engine, const std::string& session_id);

}  // namespace nuv::engine
