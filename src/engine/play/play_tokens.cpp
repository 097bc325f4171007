/*
 * Keeps the table of play tokens in the engine: one function adds an entry, making room first, and
 * the other looks it up for its session and renews its time of use, which decides who is dropped
 * next.
 */
#include "engine/play/commands.hpp"

#include "engine/core/identifiers.hpp"

#include <algorithm>
#include <utility>

namespace nuv::engine {

std::string register_play_token(Engine& engine, const std::optional<std::string>& session, std::string file,
                                std::shared_ptr<const config::OpenedFile> opened) {
    // Room is made before the insert, so the new token cannot be the one dropped: with 200 held,
    // one goes and the count returns to 200.
    if (engine.play_tokens.size() >= kPlayTokenLimit) {
        const auto oldest = std::min_element(
            engine.play_tokens.begin(), engine.play_tokens.end(),
            [](const auto& a, const auto& b) { return a.second.last_used < b.second.last_used; });
        engine.play_tokens.erase(oldest);
    }
    std::string token = new_session_id();
    engine.play_tokens.insert_or_assign(token, PlayToken{session, std::move(file), engine.now, std::move(opened)});
    return token;
}

EngineResult<protocol::outcome::PlayFile> handle(Engine& engine, const SessionContext& context,
                                                 const protocol::command::PlayFile& command) {
    const auto found = engine.play_tokens.find(command.token);
    // Another session's token gets the same answer as an unknown one, and its time of use stays
    // unchanged.
    if (found == engine.play_tokens.end() || !owned_by(found->second.session, context))
        return fail(CommandError::invalid("file non più disponibile"));
    found->second.last_used = engine.now;
    // A copy, so the stored text keeps its backslashes.
    std::string path = found->second.file;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::optional<std::string> ffmpeg;
    if (engine.start.site) ffmpeg = engine.start.media_tools.ffmpeg;
    return protocol::outcome::PlayFile{std::move(path), std::move(ffmpeg), found->second.opened};
}

}  // namespace nuv::engine
