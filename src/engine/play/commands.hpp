#pragma once
// Pre-listening: the tokens the play commands hand out, each naming one file for the
// session that asked, and "play_file", with which the web server's media and peaks routes
// turn a token back into its file. The web server never takes a path from a client: it
// serves only what a token names.

#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"
#include "protocol/commands/tool_commands.hpp"
#include "protocol/replies/tool_outputs.hpp"

#include <optional>
#include <string>

namespace nuv::engine {

// At most this many tokens are kept; a new one then replaces the least recently made or used.
inline constexpr std::size_t kPlayTokenLimit = 200;

// A new token for `file` (as resolved, backslashes kept) under the session (none: a request
// without session), made or used at engine.now.
std::string register_play_token(Engine& engine, const std::optional<std::string>& session, std::string file);

// The token's file with every "\" turned into "/", and ffmpeg's location when the engine has
// its site and ffmpeg; "file non più disponibile" for a token unknown to the caller's session.
EngineResult<protocol::outcome::PlayFile> handle(Engine& engine, const SessionContext& context,
                                                 const protocol::command::PlayFile& command);

}  // namespace nuv::engine
