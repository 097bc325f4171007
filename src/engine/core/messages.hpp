#pragma once
// What travels between the engine thread and the threads that use it: a request (one
// command with its session and the requester's id) with its own reply channel, and the
// events of a subscription. Commands and results are held (protocol's command_handle.hpp
// and result_handle.hpp), so the web server's files never compile the sets of every
// command and every outcome.

#include "engine/core/change_events.hpp"
#include "engine/core/one_shot.hpp"
#include "protocol/commands/command_handle.hpp"
#include "protocol/replies/result_handle.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nuv::engine {

struct EngineRequest {
    protocol::CommandHandle command;
    std::optional<std::string> session;  // the session id the client sent, if any
    std::uint64_t request_id = 0;        // returned in the reply
    // The WebSocket connection that carried the request (numbered by the web server); 0 for
    // the HTTP endpoint and callers without one. What the request opens through it closes
    // with it (EngineHandle::connection_closed).
    std::uint64_t connection = 0;
};

struct EngineReply {
    protocol::ResultHandle result;
    std::uint64_t request_id = 0;
    // The user the request ran as, when it ran as a user's: in a session the engine knows
    // (its user's name), as a login that succeeded (the name of the user logged in), or on a
    // catalog without users, where anyone is one and the name is empty. None otherwise. A
    // connection whose client has not shown that yet is kept on a short leash by the web
    // server, which then counts what the connection holds against that user's share.
    std::optional<std::string> signed_in;
};

using ReplySender = OneShotSender<EngineReply>;

// Takes one event for a subscriber; false when the subscriber is gone, which the engine
// then forgets. Called on the engine thread: it must hand the event on, never wait.
using EventSink = std::function<bool(const SeqEvent& event)>;

}  // namespace nuv::engine
