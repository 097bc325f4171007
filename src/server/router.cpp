/*
 * Turns a request's header into a finished answer or into a route with its query pairs. Static
 * files are looked up first, so they need neither the Host check nor the token, and an unknown
 * path ends before those checks too. For an API path the order is Host, token, method: a wrong
 * method is reported only to a client that passed the other two.
 */
#include "server/access_check.hpp"
#include "server/routes.hpp"

#include <array>

namespace nuv::server {

namespace {

struct ApiRoute {
    std::string_view path;
    std::string_view method;  // GET routes answer HEAD too
    Route route;
};

constexpr std::array<ApiRoute, 7> kApiRoutes{{
    {"/api/info", "GET", Route::Info},
    {"/api/snapshot", "GET", Route::Snapshot},
    {"/api/command", "POST", Route::Command},
    {"/api/image", "GET", Route::Image},
    {"/api/media", "GET", Route::Media},
    {"/api/peaks", "GET", Route::Peaks},
    {"/api/ws", "GET", Route::WebSocket},
}};

// The route stays Answered, the default of Routed, so the answer is complete and no handler is to
// run.
Routed answered(HttpAnswer answer) {
    Routed routed;
    routed.answer = std::move(answer);
    return routed;
}

}  // namespace

HttpAnswer bad_query(const std::string& message) {
    return plain_answer(400, "Failed to deserialize query string: " + message);
}

Routed route_request(const WebState& state, const HttpRequest& request) {
    const std::string_view path = target_path(request.target);
    const bool get_like = request.method == "GET" || request.method == "HEAD";

    for (const StaticFile& file : state.config.files) {
        if (file.path != path) continue;
        if (!get_like) return answered(HttpAnswer{405, {{"Allow", "GET,HEAD"}}, {}, {}, false});
        HttpAnswer answer;
        answer.with("Content-Type", std::string(file.content_type)).with("Cache-Control", "no-cache");
        answer.body = std::string(file.body);
        return answered(std::move(answer));
    }

    const ApiRoute* found = nullptr;
    for (const ApiRoute& route : kApiRoutes)
        if (route.path == path) found = &route;
    if (!found) return answered(HttpAnswer{404, {}, {}, {}, false});

    // Without a token the server listens on loopback only; a page of another site could
    // still reach it through a name that resolves here, which the Host then gives away.
    if (!state.config.token &&
        !host_allowed(request.header("Host"), state.config.address.host, state.bound_port))
        return answered(plain_answer(403, "host non consentito"));

    // This also yields the parsed query: its pairs are moved into the result at the end.
    AccessDecision access = check_access(target_query(request.target), request.header("Authorization"),
                                         state.config.token);
    if (access.kind == AccessDecision::Kind::BadQuery) return answered(bad_query(access.message));
    if (access.kind == AccessDecision::Kind::Refused) return answered(plain_answer(401, "token mancante o errato"));

    // A GET route takes HEAD as well. A POST route takes its own method only, so HEAD on
    // /api/command gets 405 with "Allow: POST".
    const bool allowed = found->method == "GET" ? get_like : request.method == found->method;
    if (!allowed) {
        HttpAnswer answer{405, {}, {}, {}, false};
        answer.with("Allow", found->method == "GET" ? "GET,HEAD" : std::string(found->method));
        return answered(std::move(answer));
    }
    Routed routed;
    routed.route = found->route;
    routed.pairs = std::move(access.pairs);
    return routed;
}

}  // namespace nuv::server
