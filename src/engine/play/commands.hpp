#pragma once
// Pre-listening: the tokens the play commands hand out, each naming one file for the
// session that asked, and "play_file", with which the web server's media and peaks routes
// turn a token back into its file. The web server never takes a path from a client: it
// serves only what a token names.

#include "catalog/tables/table_kinds.hpp"
#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"
#include "protocol/commands/tool_commands.hpp"
#include "protocol/replies/tool_outputs.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::engine {

// At most this many tokens are kept; a new one then replaces the least recently made or used.
// A token holds its file open (the descriptor "play" checked is the one the media routes
// serve), so this is also the bound of the descriptors the tokens hold: a token that goes
// closes its file, unless an answer still being sent holds it, which closes it when done.
inline constexpr std::size_t kPlayTokenLimit = 200;

// A new token for `file` (as resolved, backslashes kept) under the session (none: a request
// without session), made or used at engine.now, holding the file as opened (none when it was
// not there).
std::string register_play_token(Engine& engine, const std::optional<std::string>& session, std::string file,
                                std::shared_ptr<const config::OpenedFile> opened = {});

// The item of an element of one of the tables that can be pre-listened ("songs", "clips",
// "programs", "voiceover", "announces", "commercials"; a program's segment under the rights
// of "programs"), its file resolved against its source's folder. `table` may carry the
// catalog's prefix ("zn_songs") or not ("songs", "programs_segment"). The marks are the
// given ones (a document row's own), else the element's.
EngineResult<protocol::PlayItem> play(Engine& engine, const SessionContext& context, const catalog::RowTable& table,
                                      std::int64_t id, const std::optional<catalog::MarkFields>& marks);

EngineResult<protocol::PlayItem> handle(Engine& engine, const SessionContext& context,
                                        const protocol::command::Play& command);

// A row of one of the caller's open manual playlists, daily schedules or clocks, with the
// marks the row itself carries.
EngineResult<protocol::PlayItem> handle(Engine& engine, const SessionContext& context,
                                        const protocol::command::PlayRow& command);

// The element of an open sheet with the values the user typed over the sheet's. The typed
// file fields (Filename, Fileaudio, Source) count only when the caller may write the table
// and the file they name lies under a media source's folder or is the sheet's stored file:
// the media route streams whatever a token names, so a typed "/etc/passwd" must not become
// one.
EngineResult<protocol::PlayItem> handle(Engine& engine, const SessionContext& context,
                                        const protocol::command::PlaySheet& command);

// The token's file with every "\" turned into "/", ffmpeg's location when the engine has its
// site and ffmpeg, and the file as the play command opened it; "file non più disponibile" for
// a token unknown to the caller's session. The path is for showing: the web server serves and
// converts the opened file, never the path, which may name another file by now.
EngineResult<protocol::outcome::PlayFile> handle(Engine& engine, const SessionContext& context,
                                                 const protocol::command::PlayFile& command);

}  // namespace nuv::engine
