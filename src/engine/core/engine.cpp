#include "engine/core/engine.hpp"


namespace nuv::engine {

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

}  // namespace nuv::engine
