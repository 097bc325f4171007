#pragma once
// WebState: what every route, the token check and every WebSocket session share: the
// engine's handle, the access token, the HTTP routes' request-id counter, the media state,
// the budget of the WebSocket messages, the blocking pool and the server's figures. Built
// once by start_web_server.

#include "engine/host/engine_thread.hpp"
#include "server/media_state.hpp"
#include "server/message_budget.hpp"
#include "server/web_server.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace nuv::server {

// Runs blocking work (files, ffmpeg) off the connection threads.
using PostBlocking = std::function<void(std::function<void()> work)>;

struct WebState {
    WebState(engine::EngineHandle engine_handle, WebServerConfig config_in, PostBlocking post)
        : engine(std::move(engine_handle)),
          config(std::move(config_in)),
          media(config.limits.media),
          message_budget(config.limits.message_budget_bytes, config.limits.user_message_bytes),
          post_blocking(std::move(post)) {}

    engine::EngineHandle engine;
    WebServerConfig config;
    std::atomic<std::uint64_t> next_request_id{std::uint64_t{1} << 48};
    std::atomic<std::uint64_t> next_connection{1};  // the engine's number of a WebSocket connection
    MediaState media;
    MessageBudget message_budget;  // of the WebSocket messages being read or run
    PostBlocking post_blocking;
    std::uint16_t bound_port = 0;

    std::atomic<std::size_t> connections{0};
    std::atomic<std::size_t> ws_sessions{0};
    std::atomic<std::size_t> queued_bytes{0};
    std::atomic<std::size_t> overflow_closes{0};

    // The next request id of an HTTP route's engine request.
    std::uint64_t take_request_id() { return next_request_id.fetch_add(1); }
};

}  // namespace nuv::server
