#include "engine/tick.hpp"

#include "engine/change_events.hpp"
#include "engine/sessions.hpp"

#include <iterator>

namespace nuv::engine {

namespace {

void drop_idle_sessions(Engine& engine) {
    for (auto it = engine.sessions.begin(); it != engine.sessions.end();)
        it = engine.now - it->second.last_access >= kSessionIdleLimit ? engine.sessions.erase(it) : std::next(it);
}

// Grids opened without a session stay; grids of a session that is gone go.
void drop_grids_of_vanished_sessions(Engine& engine) {
    for (auto it = engine.open_grids.begin(); it != engine.open_grids.end();) {
        const std::optional<std::string>& owner = it->second.session;
        it = owner && !engine.sessions.contains(*owner) ? engine.open_grids.erase(it) : std::next(it);
    }
}

}  // namespace

std::vector<SeqEvent> tick(Engine& engine) {
    // The job slot and the recycle-bin purge run here first, with their modules.
    std::vector<SeqEvent> events = number_pending_events(engine);
    if (engine.now < engine.rights_due) return events;
    engine.rights_due = engine.now + kRightsInterval;

    (void)reload_rights(engine);  // a failure keeps the snapshot the engine has
    drop_idle_sessions(engine);
    drop_grids_of_vanished_sessions(engine);
    // The documents of vanished sessions, the device-manager notice and the grids whose
    // table changed in the database follow here with their modules.
    return events;
}

}  // namespace nuv::engine
