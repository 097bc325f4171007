#pragma once
// The WebSocket session of one browser tab: it takes the connection over from the HTTP
// session that checked the upgrade request, and carries commands to the engine and
// replies and events back until either side ends it.

#include "server/http_answer.hpp"
#include "server/web_state.hpp"

#include <memory>

namespace boost::asio {
class io_context;
}

namespace nuv::server {

// The connection handed over: its socket's descriptor (now the session's) and the upgrade
// request as read.
struct WsHandover {
    int fd = -1;
    bool ipv6 = false;
    HttpRequest request;
};

void start_ws_session(boost::asio::io_context& io, std::shared_ptr<WebState> state, WsHandover handover);

}  // namespace nuv::server
