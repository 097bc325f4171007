#pragma once
// The web server: the only door into the server. It serves the web client's files, lets
// into "/api" only what the access token allows, carries commands between browsers and the
// engine (WebSocket sessions and the HTTP command endpoint) and serves images, media by
// byte ranges, MP3 copies and waveform peaks. It runs on its own threads ("nuv-web": two to
// four that run the connections, and a pool for blocking work: files and ffmpeg) and never calls
// the catalog: everything passes through the engine's handle.

#include "domain/result.hpp"
#include "engine/host/engine_thread.hpp"
#include "server/media_state.hpp"
#include "server/web_address.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::server {

// A file of the web client, served from memory at its path ("/", "/app.js").
struct StaticFile {
    std::string_view path;
    std::string_view content_type;
    std::string_view body;
};

// What one client may take, so that slow or hostile clients cannot starve the others.
struct WebLimits {
    // A new connection's first request header must be whole within this of its accept. A
    // browser sends its request as soon as the connection is up, so 10 s is ample even on
    // a slow link, while a connection that sends nothing holds its socket a third as long
    // as under the header time-out (and, at the cap, gives way to a newcomer anyway).
    std::chrono::milliseconds first_request_timeout{10'000};
    // A later request's header must be whole within this of its first byte; a body within
    // this of its header's end.
    std::chrono::milliseconds header_timeout{30'000};
    std::chrono::milliseconds idle_timeout{60'000};  // a kept-alive connection may wait this long for its next request
    // Past it, the connection not logged in that came first gives way to the new one
    // (connection_cap.hpp); when every place is held by one that logged in, the new one is
    // closed at once.
    std::size_t max_connections = 1024;
    // The share of the cap, in percent, that only connections that logged in may hold: 256
    // places of 1,024, so at most 768 connections not logged in at once. A station's browsers
    // open far fewer at a time (a tab's WebSocket, and up to six HTTP connections a browser
    // for files, images and media), so 768 leave them ample room, while those who never log
    // in hold three places in four at most: their descriptors, their sessions and their
    // messages (16 KiB each at most, 12 MiB together) stay bounded whatever they open.
    std::size_t login_reserve_percent = 25;
    // A WebSocket session must log in within this of its upgrade, or it is closed: a client
    // sends its login (or, with a session it had, its first command) as soon as the
    // snapshot comes, and the web client opens a new connection when the user sends the
    // login form; a session nobody logs in holds its place no longer.
    std::chrono::milliseconds login_timeout{10'000};
    std::size_t session_queue_bytes = 16u << 20;       // waiting behind the message being written (one larger message apart); past it: 1008
    std::chrono::milliseconds overflow_grace{5'000};   // then to take the message in writing
    std::size_t commands_in_flight = 64;               // per WebSocket; reading pauses beyond
    std::size_t message_bytes_in_flight = 2u << 20;    // per WebSocket, of commands in flight
    // Of the WebSocket messages being read or run, all connections together, beyond the first
    // 64 KiB each connection holds (message_budget.hpp): four messages of the largest size at
    // once, so that no mix of clients takes the server past a few hundred MB where 1,024
    // connections of 64 MiB would take 64 GiB. Past it: 1009.
    std::size_t message_budget_bytes = 256u << 20;
    // Of that budget, what the connections logged in as one user take together: one message
    // of the largest size, a quarter of the budget. Past it: 1009.
    std::size_t user_message_bytes = 64u << 20;
    // A message being read must bring at least message_min_progress bytes in each window of
    // message_progress_window, or its connection ends: one that stops coming, or comes a
    // byte now and then, holds its part of the budget one or two windows, not for as long as
    // its client likes. 128 KiB in 5 s (about 200 kbit/s) is slower than any link a
    // station's browser works over, and still brings 64 MiB within 45 minutes.
    std::chrono::milliseconds message_progress_window{5'000};
    std::size_t message_min_progress = 128u << 10;
    std::uint64_t image_max_bytes = 32u << 20;         // larger images are refused
    std::size_t blocking_threads = 8;                  // the pool for files and ffmpeg
    MediaLimits media;
};

struct WebServerConfig {
    WebAddress address;                 // from check_web_address
    std::optional<std::string> token;   // the access token; absent or not empty
    std::optional<std::string> ffmpeg;  // used when the engine names none
    std::filesystem::path temp_folder;  // where the copies' folder goes; empty: TMPDIR or /tmp
    std::vector<StaticFile> files;      // the web client
    WebLimits limits;
};

// Figures of a running server, for tests and benchmarks.
struct WebStats {
    std::size_t connections = 0;    // open TCP connections
    std::size_t ws_sessions = 0;    // open WebSocket sessions
    std::size_t queued_bytes = 0;   // waiting to be written, all WebSocket sessions together
    std::size_t overflow_closes = 0;  // sessions closed for a queue past its limit
    std::size_t message_bytes = 0;    // of the budget of the messages being read or run
};

class WebServer {
public:
    struct Impl;
    explicit WebServer(std::unique_ptr<Impl> impl);
    WebServer(WebServer&&) noexcept;
    WebServer& operator=(WebServer&&) noexcept;
    // Stops serving (as stop).
    ~WebServer();

    // The address actually bound (its real port when port 0 was asked), as 127.0.0.1:8097.
    std::string local_address() const;
    std::uint16_t port() const;
    WebStats stats() const;

    // Closes every connection and joins the threads. The program never stops its server;
    // tests do, after the engine thread has ended (the engine's callbacks post to the
    // server's threads).
    void stop();

private:
    std::unique_ptr<Impl> impl_;
};

// Binds and listens (backlog 128, address reuse), then serves on the server's threads:
// "server web su {}: {}" when the address cannot be bound. Ignores SIGPIPE for the whole
// process (files are sent with sendfile(2), which would raise it on a closed connection),
// and raises the process's soft descriptor limit, as far as the hard one allows, to make
// room for the connection cap (which shrinks to what the limit leaves).
Result<WebServer, std::string> start_web_server(engine::EngineHandle engine, WebServerConfig config);

// The texts of GET /api/info.
inline constexpr std::string_view kEngineVersion = "0.1.0";
inline constexpr std::string_view kProgramVersion = "1.10.27.2";
inline constexpr std::string_view kProgramVersionDate = "27/10/2026 08:52";

}  // namespace nuv::server
