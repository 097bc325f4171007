#pragma once
// The manual playlist and Filler editor: a playlist opened in a tab ("open_playlist", and
// "open_element" on the manual_playlist grid; playlist_tabs.cpp), changed in memory one edit at
// a time ("playlist_edit"; playlist_edits.cpp), saved with its file for the playout, the
// removal of the file of its old description and the desktop program's tools
// ("save_playlist"; playlist_save.cpp), and the grid of its rows (playlist_grid.cpp). The tab
// lives in the tabs registry, which closes it ("close_element", the sessions' ends) and its
// record lock with it.

#include "engine/core/command_errors.hpp"
#include "protocol/commands/playlist_commands.hpp"
#include "protocol/replies/editor_outputs.hpp"

#include <cstdint>
#include <optional>

namespace nuv::engine {

struct Engine;
struct SessionContext;

// Opens a manual playlist (none: a new one of the session's channel) or the channel's Filler
// (`filler`: the id is ignored; the Filler is found by its description) in a tab.
EngineResult<protocol::PlaylistOut> open_playlist(Engine& engine, const SessionContext& context,
                                                  std::optional<std::int64_t> id, bool filler);

EngineResult<protocol::PlaylistOut> handle(Engine& engine, const SessionContext& context,
                                           const protocol::command::OpenPlaylist& command);
EngineResult<protocol::PlaylistState> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::PlaylistEdit& command);
EngineResult<protocol::PlaylistState> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::SavePlaylist& command);

}  // namespace nuv::engine
