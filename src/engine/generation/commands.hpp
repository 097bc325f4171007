#pragma once
// The daily playlists' generation and export commands built so far: the export of days the
// user chooses to the playout system's files ("export_playlists"; export_playlists.cpp, the
// export itself in day_export.cpp).

#include "engine/core/command_errors.hpp"
#include "protocol/commands/generate_commands.hpp"
#include "protocol/replies/schedule_outputs.hpp"

namespace nuv::engine {

struct Engine;
struct SessionContext;

// Exports each day of its channel, a failing day never stopping the others; refused with
// "esportazione non permessa" when the user may not export the session's channel or the
// channel of any day asked for.
EngineResult<protocol::outcome::PlaylistsExported> handle(Engine& engine, const SessionContext& context,
                                                          const protocol::command::ExportPlaylists& command);

}  // namespace nuv::engine
