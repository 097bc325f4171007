/*
 * Routes a command by its form to the schedule or library part, either under a caller's context or
 * for a bare channel.
 */
#include "engine/host/dispatcher.hpp"

#include "engine/host/dispatch_forms.hpp"

namespace nuv::engine {

protocol::CommandResult dispatch(Engine& engine, const SessionContext& context, const protocol::Command& command) {
    using namespace dispatching;
    // The form's index picks the row, so kRoutes must keep the order of the command forms.
    switch (part_of(kRoutes[command.form.index()].module)) {
    case Part::schedule: return run_schedule_part(engine, context, command);
    case Part::library: break;
    }
    return run_library_part(engine, context, command);
}

protocol::CommandResult dispatch_for_channel(Engine& engine, std::string_view channel,
                                             const protocol::Command& command) {
    const SessionContext context{std::string(channel), std::nullopt, std::nullopt};
    protocol::CommandResult result = dispatch(engine, context, command);
    // Left queued, these events would be numbered with the next request's on the same engine.
    engine.pending_events.clear();
    return result;
}

}  // namespace nuv::engine
