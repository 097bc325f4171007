/*
 * Sets up the engine's first state from its catalog and gathers the snapshot out of the current
 * state.
 */
#include "engine/engine.hpp"

#include "engine/menu.hpp"

namespace nuv::engine {

// The rights are first due again after ten seconds, as they are read right here; the other two
// times are due at once.
Engine::Engine(StartConfig start_config, Clock::time_point started)
    : start(std::move(start_config)), now(started), rights_due(started + std::chrono::seconds(10)),
      recycle_due(started), dev_mgr_notice_due(started) {
    if (auto read = start.catalog->users_and_rights()) {
        rights = std::move(*read);
        rights_known = true;
    }
    // Locks an earlier run of this server on this computer left behind are its own.
    if (start.site) start.catalog->release_locks(start.site->computer_name);
}

Snapshot snapshot(const Engine& engine) {
    Snapshot out;
    out.tables = menu_tree(engine);
    // Unread rights also require a login, so a failed read is not mistaken for a catalog without
    // users.
    out.login_required = !engine.rights.users.empty() || !engine.rights_known;
    for (catalog::ChannelChoice& choice : engine.start.catalog->channel_choices())
        out.channels.push_back({std::move(choice.code), std::move(choice.label)});
    out.default_channel = engine.start.catalog->current_channel();
    return out;
}

}  // namespace nuv::engine
