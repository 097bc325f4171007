/*
 * Opens, closes and re-channels client sessions. A login reloads the rights, matches the user
 * against them, checks the channel and only then opens a session; a channel change runs the same
 * channel check before it touches a session. Both answer the record that session_info builds from
 * the stored session, so the session must be in engine.sessions before that call.
 */
#include "engine/session/commands.hpp"

#include "catalog/setup/user_rights.hpp"
#include "catalog/tables_and_channels.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/sessions.hpp"
#include "engine/session/menu.hpp"

namespace nuv::engine {

EngineResult<protocol::SessionInfo> handle(Engine& engine, const SessionContext&,
                                           const protocol::command::Login& command) {
    // A failed reload is let pass when engine.rights_known is set: the login then goes by the
    // rights already held.
    if (auto reloaded = reload_rights(engine); !reloaded && !engine.rights_known) {
        // Without a users list the engine cannot tell who may log in: it says why.
        return fail(std::move(reloaded).error());
    }
    std::optional<catalog::UserAccount> user;
    if (!engine.rights.users.empty()) {
        user = catalog::setup::find_login(engine.rights, command.user, command.password);
        if (!user) return fail(login_refused_error());
    }
    const std::string channel = command.channel ? *command.channel : tables(engine).current_channel();
    // The name is copied here because `user` is moved into the session below, after the channel
    // check that needs the name.
    const std::optional<std::string> name = user ? std::optional<std::string>(user->user) : std::nullopt;
    std::string code = NUV_TRY(check_channel(engine, name, channel));
    const std::string id = new_session(engine, std::move(code), std::move(user), engine.now);
    return session_info(engine, id);
}

EngineResult<protocol::outcome::Done> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::Logout&) {
    // Without a session there is nothing to end, and the answer is still Done.
    if (context.session) end_session(engine, *context.session);
    return protocol::outcome::Done{};
}

EngineResult<protocol::SessionInfo> handle(Engine& engine, const SessionContext& context,
                                           const protocol::command::SetChannel& command) {
    std::string code = NUV_TRY(check_channel(engine, context.user, command.channel));
    if (!context.session) return session_info(engine, new_session(engine, std::move(code), std::nullopt, engine.now));
    const auto found = engine.sessions.find(*context.session);
    if (found == engine.sessions.end()) return fail(CommandError::login_required());
    found->second.channel = std::move(code);
    return session_info(engine, *context.session);
}

}  // namespace nuv::engine
