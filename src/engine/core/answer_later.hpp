#pragma once
// `answer_later`, for the handlers of commands that answer later (core/deferred_reply.hpp).
// It turns the handler's own record into the reply, so it brings in the set of every
// outcome: include it only in the handler files that use it.

#include "engine/core/command_errors.hpp"
#include "engine/core/deferred_reply.hpp"
#include "engine/core/engine.hpp"
#include "protocol/replies/reply_writer.hpp"

#include <functional>
#include <memory>
#include <stop_token>
#include <utility>

namespace nuv::engine {

template <class Out>
using LaterFinish = std::function<EngineResult<Out>(Engine& engine)>;
template <class Out>
using LaterWork = std::function<LaterFinish<Out>(std::stop_token stop)>;

// Hands `work` to the engine thread when the engine runs on one (Engine::answers_later); the
// handler returns what this returns, an empty record that the engine thread drops: the reply
// is the finish's. Without an engine thread (tests, the command-line generation) the work
// and its finish run at once and give the result.
template <class Out>
EngineResult<Out> answer_later(Engine& engine, LaterWork<Out> work) {
    if (!engine.answers_later) return work(std::stop_token())(engine);
    engine.deferred = std::make_shared<DeferredCommand>(DeferredCommand{
        [work = std::move(work)](std::stop_token stop) -> DeferredFinish {
            return [finish = work(std::move(stop))](Engine& engine) {
                EngineResult<Out> result = finish(engine);
                protocol::CommandResult reply = result ? protocol::CommandResult(protocol::CommandOutcome(std::move(*result)))
                                                       : protocol::CommandResult(fail(std::move(result).error()));
                return protocol::ResultHandle(new protocol::HeldResult{std::move(reply)});
            };
        }});
    return Out{};
}

}  // namespace nuv::engine
