/*
 * Hands the caller's session check to each clipboard made so far, so that copies go once their
 * session leaves the engine's map.
 */
#include "engine/core/clipboards.hpp"

#include "engine/core/engine.hpp"

namespace nuv::engine {

void DocumentClipboards::drop_gone(const IsLive& is_live) {
    for (const std::unique_ptr<Slot>& slot : slots_)
        if (slot) slot->drop_gone(is_live);
}

void drop_copies_of_vanished_sessions(Engine& engine) {
    engine.clipboards.drop_gone([&](const std::string& session) { return engine.sessions.contains(session); });
}

}  // namespace nuv::engine
