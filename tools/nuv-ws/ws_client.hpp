#pragma once
// A small WebSocket client for tests, benchmarks and the nuv-ws tool: connects to a
// server's /api/ws (or any target), sends text messages and receives them one at a time,
// each wait bounded. Boost.Beast stays in ws_client.cpp.

#include "domain/result.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::tools {

struct WsConnectOptions {
    std::vector<std::pair<std::string, std::string>> headers;  // added to the upgrade request
    std::optional<int> receive_buffer_bytes;                   // SO_RCVBUF before connecting
    // The largest frame a message goes out in; unset, each message is one frame, as a
    // browser sends it.
    std::optional<std::size_t> frame_bytes;
    std::chrono::milliseconds timeout{10'000};
};

class WsClient {
public:
    struct Impl;
    explicit WsClient(std::unique_ptr<Impl> impl);
    WsClient(WsClient&&) noexcept;
    WsClient& operator=(WsClient&&) noexcept;
    ~WsClient();

    // Connects and completes the handshake; the error names what failed (with the HTTP
    // status of a refused upgrade: "upgrade refused: 403").
    static Result<WsClient, std::string> connect(const std::string& host, std::uint16_t port, const std::string& target,
                                                 const WsConnectOptions& options = {});

    // The message written whole within `timeout` (else "timeout", and the connection is
    // cancelled).
    Result<void, std::string> send(std::string_view text, std::chrono::milliseconds timeout = std::chrono::milliseconds(10'000));
    // The next text message; "timeout", "closed" (with the close code, "closed 1008"), or the
    // read error's text.
    Result<std::string, std::string> receive(std::chrono::milliseconds timeout = std::chrono::milliseconds(10'000));
    // The close handshake (errors ignored).
    void close();

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace nuv::tools
