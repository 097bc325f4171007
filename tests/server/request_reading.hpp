#pragma once
// Runs a RequestReader over a client's bytes the way a connection does, for the unit
// tests and the fuzz target http_request: reads of at most `piece` bytes, each request's
// body read with its route's limit, the next request while the client keeps the connection,
// the end of the input as the client closing its side. What comes out, one line per step:
//   "request {method} {target} {body}"   a whole request
//   "upgrade {target} {bytes after it}"  a WebSocket upgrade (those bytes are the first frames)
//   "refused {status} {text}"            a refusal, the connection's last answer
//   "close"                              the client lets the connection close after the answer
//   "ended"                              the client ended the connection between requests

#include "server/request_reader.hpp"
#include "server/routes.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::server {

// The routes' body limits by path, as the router would name them.
inline Route route_of_target(std::string_view target) {
    const std::string_view path = target.substr(0, target.find('?'));
    if (path == "/api/command") return Route::Command;
    if (path == "/api/ws") return Route::WebSocket;
    return Route::Info;
}

// `check` sees each step's reader before the step is acted on (the fuzz target's checks).
template <class Check>
std::vector<std::string> read_requests(std::string_view bytes, std::size_t piece, Check check) {
    std::vector<std::string> lines;
    RequestReader reader;
    RequestReader::Step step = RequestReader::Step::More;
    for (;;) {
        check(reader, step);
        switch (step) {
        case RequestReader::Step::More: {
            if (bytes.empty()) {
                step = reader.ended();
                continue;
            }
            const auto space = reader.space();
            const std::size_t count = std::min({piece, space.size(), bytes.size()});
            std::memcpy(space.data(), bytes.data(), count);
            bytes.remove_prefix(count);
            step = reader.received(count);
            continue;
        }
        case RequestReader::Step::Header: {
            const Route route = route_of_target(reader.request().target);
            if (route == Route::WebSocket) {
                lines.push_back("upgrade " + reader.request().target + " " + reader.take_unread() + std::string(bytes));
                return lines;
            }
            step = reader.read_body(body_limit(route));
            continue;
        }
        case RequestReader::Step::Request:
            lines.push_back("request " + reader.request().method + " " + reader.request().target + " " +
                            reader.request().body);
            if (!reader.keep_alive()) return lines.push_back("close"), lines;
            step = reader.next();
            continue;
        case RequestReader::Step::Refused: {
            const HttpAnswer refusal = reader.refusal();
            lines.push_back("refused " + std::to_string(refusal.status) + " " + refusal.body);
            return lines;
        }
        case RequestReader::Step::Ended: return lines.push_back("ended"), lines;
        }
    }
}

inline std::vector<std::string> read_requests(std::string_view bytes, std::size_t piece) {
    return read_requests(bytes, piece, [](const RequestReader&, RequestReader::Step) {});
}

}  // namespace nuv::server
