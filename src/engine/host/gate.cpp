#include "engine/host/gate.hpp"

#include "catalog/tables_and_channels.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/sessions.hpp"
#include "engine/host/dispatcher.hpp"
#include "protocol/replies/session_outputs.hpp"

namespace nuv::engine {

namespace {

struct Admission {
    SessionContext context;
    bool user = false;  // in a known session, or on a catalog without users; a login is not yet
};

// The caller's context, or none when the gate refuses the request.
std::optional<Admission> admit(Engine& engine, const EngineRequest& request) {
    if (request.session && !engine.sessions.empty()) {
        if (Session* session = find_session(engine, *request.session)) {
            session->last_access = engine.now;
            note_connection(*session, request.connection);
            SessionContext context = context_of(*request.session, *session);
            context.connection = request.connection;
            return Admission{std::move(context), true};
        }
    }
    const bool login = request.command->form.holds<protocol::command::Login>();
    // An unread users list counts as one with users: the engine does not run open because
    // the catalog could not say who its users are.
    const bool open = !request.session && engine.rights_known && engine.rights.users.empty();
    if (login || open)
        return Admission{
            SessionContext{tables(engine).current_channel(), std::nullopt, std::nullopt, request.connection}, open};
    return std::nullopt;
}

}  // namespace

HandledRequest handle_request(Engine& engine, EngineRequest request) {
    reload_changed_grids(engine);
    engine.deferred.reset();
    const std::optional<Admission> admitted = admit(engine, request);
    protocol::CommandResult result =
        admitted ? dispatch(engine, admitted->context, *request.command) : fail(CommandError::login_required());
    HandledRequest handled;
    if (admitted && admitted->user) {
        handled.reply.signed_in = admitted->context.user.value_or(std::string());
    } else if (admitted && result && request.command->form.holds<protocol::command::Login>()) {
        // The user as the catalog names it, not as the client typed it.
        if (const auto* info = result->form.get_if<protocol::SessionInfo>())
            handled.reply.signed_in = info->user.value_or(std::string());
    }
    handled.reply.result = protocol::ResultHandle(new protocol::HeldResult{std::move(result)});
    handled.reply.request_id = request.request_id;
    handled.events = number_pending_events(engine);
    handled.deferred = std::move(engine.deferred);
    return handled;
}

}  // namespace nuv::engine
