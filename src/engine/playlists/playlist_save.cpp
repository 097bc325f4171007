// "save_playlist": answers as a command not built yet until the save of manual playlists and
// the Filler lands here.

#include "engine/core/not_yet.hpp"
#include "engine/playlists/commands.hpp"

namespace nuv::engine {

EngineResult<protocol::PlaylistState> handle(Engine&, const SessionContext&, const protocol::command::SavePlaylist&) {
    return fail(not_yet::command_not_built("save_playlist"));
}

}  // namespace nuv::engine
