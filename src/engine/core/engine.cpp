#include "engine/core/engine.hpp"

#include "catalog/elements_and_sheets.hpp"
#include "catalog/users_and_rights.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/module_hooks.hpp"

namespace nuv::engine {

Engine::Engine(StartConfig start_config, Clock::time_point started)
    : start(std::move(start_config)), general(start.general), now(started), rights_due(started + std::chrono::seconds(10)),
      recycle_due(started), dev_mgr_notice_due(started) {
    if (auto read = users(*this).users_and_rights()) {
        rights = std::move(*read);
        rights_known = true;
    }
    // Locks an earlier run of this server on this computer left behind are its own.
    if (start.site) elements(*this).release_locks(start.site->computer_name);
    // Then what the modules leave behind when stopped (a restore's scratch schema).
    for (const StartStep step : module_hooks().start_steps) step(*this);
}

}  // namespace nuv::engine
