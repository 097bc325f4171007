#pragma once
// The WebSocket session of one browser tab: it takes the connection over from the HTTP
// session that checked the upgrade request, and carries commands to the engine and
// replies and events back until either side ends it.

#include "server/connection_cap.hpp"
#include "server/http_answer.hpp"
#include "server/web_state.hpp"

#include <memory>
#include <string>

namespace boost::asio {
class io_context;
}

namespace nuv::server {

// The connection handed over: its socket's descriptor (now the session's), the upgrade
// request as read, the bytes read after it (the client's first frames may come in the
// handshake's own packet) and the connection's place under the cap, which the session takes
// over (ConnectionCap::Place::hand_over).
struct WsHandover {
    int fd = -1;
    bool ipv6 = false;
    HttpRequest request;
    std::string unread;
    ConnectionCap::Place place;
};

void start_ws_session(boost::asio::io_context& io, std::shared_ptr<WebState> state, WsHandover handover);

}  // namespace nuv::server
