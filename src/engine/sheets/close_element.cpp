/*
 * Hands the tab id and the caller's context to close_owned_tab; a false answer becomes the sheet's
 * not-open error, a true one Done.
 */
#include "engine/sheets/commands.hpp"

#include "engine/core/tabs.hpp"

namespace nuv::engine {

EngineResult<protocol::outcome::Done> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::CloseElement& command) {
    const bool closed = NUV_TRY(close_owned_tab(engine, context, command.sheet));
    if (!closed) return fail(not_open_error(TabKind::Sheet));
    return protocol::outcome::Done{};
}

}  // namespace nuv::engine
