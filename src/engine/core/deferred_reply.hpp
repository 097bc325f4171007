#pragma once
// Commands that answer later. A handler whose command waits on slow work hands it over
// through `answer_later` (core/answer_later.hpp) as a chain of steps, and the engine thread
// serves other requests between them:
//   - work that needs no engine state (a walk of whole folder trees, a lookup of every file
//     of a channel, often on a network share) runs on a worker thread of the engine
//     thread's;
//   - work that needs the engine or the catalog but would hold it for long (reading 100,000
//     records, writing as many flags) runs on the engine thread in turns, each short: a
//     turn is queued behind the messages that wait, so every request that came meanwhile is
//     served before it.
// Each step gives the next one or the command's result. The events a turn queues reach the
// subscribers when it ends, and those of the last one before the reply, as a request's do.
//
// The work on a worker owns copies of everything it reads and never touches the engine or
// the catalog. When the engine stops first, the worker is asked to stop (its stop token),
// no later turn runs and the request's reply channel reports closed. A session closed
// meanwhile changes nothing: the turns run and answer on the request's channel, which the
// web server drops when its connection is gone.

#include "protocol/replies/result_handle.hpp"

#include <functional>
#include <stop_token>
#include <variant>

namespace nuv::engine {

struct Engine;
struct DeferredStep;

// A turn on the engine thread, between two requests.
using EngineTurn = std::function<DeferredStep(Engine& engine)>;
// Work on a worker thread; the turn it gives runs on the engine thread afterwards.
using WorkerJob = std::function<EngineTurn(std::stop_token stop)>;

// What a step leads to: the reply, a turn on the engine thread, or work for a worker.
struct DeferredStep {
    std::variant<protocol::ResultHandle, EngineTurn, WorkerJob> next;
};

// The first step of a command that answers later, as its handler handed it over.
struct DeferredCommand {
    DeferredStep first;
};

}  // namespace nuv::engine
