#pragma once
// `answer_later`, for the handlers of commands that answer later (core/deferred_reply.hpp):
// the steps of such a command written with its own output record. A step returns a
// `Later<Out>`: the command's result, the next turn on the engine thread, or work for a
// worker thread whose result is the turn after it. The handler returns what `answer_later`
// returns.
//
// The record becomes the reply in host/later_replies.cpp, the one file that compiles the set
// of every outcome for them, with a line for each record that such a command gives: the
// handler files compile only their own records.

#include "engine/core/command_errors.hpp"
#include "engine/core/deferred_reply.hpp"
#include "engine/core/engine.hpp"

#include <functional>
#include <memory>
#include <stop_token>
#include <utility>
#include <variant>

namespace nuv::engine {

template <class Out>
struct Later;
// The next turn on the engine thread.
template <class Out>
using LaterTurn = std::function<Later<Out>(Engine& engine)>;
// Work for a worker thread, which gives the turn after it.
template <class Out>
using LaterWork = std::function<LaterTurn<Out>(std::stop_token stop)>;

template <class Out>
struct Later {
    Later(EngineResult<Out> result) : next(std::move(result)) {}
    Later(LaterTurn<Out> turn) : next(std::move(turn)) {}
    Later(LaterWork<Out> work) : next(std::move(work)) {}

    std::variant<EngineResult<Out>, LaterTurn<Out>, LaterWork<Out>> next;
};

// The reply of a command that answered later (host/later_replies.cpp).
template <class Out>
protocol::ResultHandle later_reply(EngineResult<Out> result);

namespace answering_later {

template <class Out>
DeferredStep erased(Later<Out> later);

template <class Out>
EngineTurn erased_turn(LaterTurn<Out> turn) {
    return [turn = std::move(turn)](Engine& engine) { return erased<Out>(turn(engine)); };
}

template <class Out>
DeferredStep erased(Later<Out> later) {
    if (auto* result = std::get_if<EngineResult<Out>>(&later.next))
        return DeferredStep{later_reply<Out>(std::move(*result))};
    if (auto* turn = std::get_if<LaterTurn<Out>>(&later.next)) return DeferredStep{erased_turn<Out>(std::move(*turn))};
    return DeferredStep{WorkerJob([work = std::get<LaterWork<Out>>(std::move(later.next))](std::stop_token stop) {
        return erased_turn<Out>(work(std::move(stop)));
    })};
}

}  // namespace answering_later

// Hands the steps to the engine thread when the engine runs on one (Engine::answers_later);
// the handler returns what this returns, an empty record that the engine thread drops: the
// reply is the last step's. A result given at once is the handler's own. Without an engine
// thread (tests, the command-line generation) every step runs at once, in order.
template <class Out>
EngineResult<Out> answer_later(Engine& engine, Later<Out> first) {
    if (!engine.answers_later) {
        while (true) {
            if (auto* result = std::get_if<EngineResult<Out>>(&first.next)) return std::move(*result);
            if (auto* work = std::get_if<LaterWork<Out>>(&first.next)) {
                first = (*work)(std::stop_token())(engine);
            } else {
                first = std::get<LaterTurn<Out>>(first.next)(engine);
            }
        }
    }
    if (auto* result = std::get_if<EngineResult<Out>>(&first.next)) return std::move(*result);
    engine.deferred = std::make_shared<DeferredCommand>(DeferredCommand{answering_later::erased<Out>(std::move(first))});
    return Out{};
}

}  // namespace nuv::engine
