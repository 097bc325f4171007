#include "engine/core/engine.hpp"

#include "catalog/elements_and_sheets.hpp"
#include "catalog/users_and_rights.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/module_hooks.hpp"
#include "engine/core/sessions.hpp"

namespace nuv::engine {

Engine::Engine(StartConfig start_config, Clock::time_point started)
    : start(std::move(start_config)), general(start.general), sessions(0, SessionIdHash{random_hash_key()}), now(started),
      rights_due(started + std::chrono::seconds(10)), recycle_due(started), dev_mgr_notice_due(started) {
    // The first users and rights come the one way every later list does; no client has
    // seen an earlier one to be told of the change.
    (void)reload_rights(*this);
    pending_events.clear();
    // Locks an earlier run of this server on this computer left behind are its own.
    if (start.site) elements(*this).release_locks(start.site->computer_name);
    // Then what the modules leave behind when stopped (a restore's scratch schema).
    for (const StartStep step : module_hooks().start_steps) step(*this);
}

}  // namespace nuv::engine
