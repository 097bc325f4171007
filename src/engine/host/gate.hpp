#pragma once
// The request gate: every request passes it before the dispatcher. A known session admits
// any command; without one only "login" passes, or any command when the request carries no
// session and the catalog has no users. Every request ends with the queued events numbered.

#include "engine/core/engine.hpp"
#include "engine/core/messages.hpp"

#include <vector>

namespace nuv::engine {

struct HandledRequest {
    EngineReply reply;
    std::vector<SeqEvent> events;  // to hand to the subscribers before the reply
};

// Runs one request at engine.now.
HandledRequest handle_request(Engine& engine, EngineRequest request);

}  // namespace nuv::engine
