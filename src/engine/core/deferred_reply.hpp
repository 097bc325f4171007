#pragma once
// Commands that answer later. A handler whose command waits on slow work that needs no
// engine state (a walk of whole folder trees, a lookup of every file of a channel, often on
// a network share) hands that work to `answer_later` (core/answer_later.hpp): the engine
// thread runs it on a worker thread of its own and serves other requests meanwhile. What the
// work returns, the finish, then runs on the engine thread between two requests, with the
// engine (catalog writes, change events), and gives the command's result: the events it
// queues reach the subscribers before the reply, as a request's do.
//
// The work owns copies of everything it reads and never touches the engine or the catalog.
// When the engine stops first, the work is asked to stop (its stop token), its finish never
// runs and the request's reply channel reports closed. A session closed meanwhile changes
// nothing: the finish runs and answers on the request's channel, which the web server drops
// when its connection is gone.

#include "protocol/replies/result_handle.hpp"

#include <functional>
#include <stop_token>

namespace nuv::engine {

struct Engine;

using DeferredFinish = std::function<protocol::ResultHandle(Engine& engine)>;

struct DeferredCommand {
    std::function<DeferredFinish(std::stop_token stop)> work;
};

}  // namespace nuv::engine
