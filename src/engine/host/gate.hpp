#pragma once
// The request gate: every request passes it before the dispatcher. A known session admits
// any command; without one only "login" passes, or any command when the request carries no
// session and the catalog has no users. The reply says as which user the request ran, if it
// ran as a user's (a known session, a catalog without users, or a login that succeeded): the
// web server lifts a connection's limits at the first such reply, and counts what the
// connection holds against that user's share. Every request ends with the queued events
// numbered.

#include "engine/core/deferred_reply.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/messages.hpp"

#include <vector>

namespace nuv::engine {

struct HandledRequest {
    EngineReply reply;
    std::vector<SeqEvent> events;  // to hand to the subscribers before the reply
    // Set when the command answers later: `reply` is then to be dropped, and the reply is
    // the one the deferred work's finish gives.
    std::shared_ptr<DeferredCommand> deferred;
};

// Runs one request at engine.now.
HandledRequest handle_request(Engine& engine, EngineRequest request);

}  // namespace nuv::engine
