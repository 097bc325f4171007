#pragma once
// The route table and the API routes' handlers, over the light HTTP view of http_answer.hpp.
// Each handler answers through its Respond, from whatever thread finished the work (the
// engine's, the blocking pool's); the connection posts the answer to its own strand.

#include "server/http_answer.hpp"
#include "server/query_string.hpp"
#include "server/web_state.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nuv::config {
class OpenedFile;
}

namespace nuv::server {

enum class Route { Answered, Info, Snapshot, Command, Image, Media, Peaks, WebSocket };

struct Routed {
    Route route = Route::Answered;
    HttpAnswer answer;  // Answered: the answer (a static file, 404, 405, 400, 401, 403)
    QueryPairs pairs;   // the query, the access token taken out
};

// The route of a request, from its header alone: the web client's files; an unknown path
// 404 with an empty body, without any check; an "/api" path behind the Host check (no
// token configured), the access token's check, then the method's (405 with Allow). HEAD is
// answered as GET.
Routed route_request(const WebState& state, const HttpRequest& request);

// GET /api/info.
HttpAnswer get_info();
// GET /api/snapshot: the engine's snapshot, without subscribing.
void get_snapshot(const std::shared_ptr<WebState>& state, Respond respond);

// POST /api/command before its body is read: 415 "Expected request with `Content-Type:
// application/json`" unless the Content-Type is application/json or an application type
// with the suffix +json.
std::optional<HttpAnswer> check_command_content_type(const HttpRequest& request);
// The body is at most this long; longer: 413 "Failed to buffer the request body: length
// limit exceeded".
inline constexpr std::size_t kCommandBodyLimit = 2u << 20;
HttpAnswer command_body_too_long();
// The bodies of the routes that take none are read (and dropped) up to this long.
inline constexpr std::size_t kOtherBodyLimit = 64u << 10;
// The longest body the route's request may carry.
inline std::uint64_t body_limit(Route route) { return route == Route::Command ? kCommandBodyLimit : kOtherBodyLimit; }
// POST /api/command with its body read.
void post_command(const std::shared_ptr<WebState>& state, const HttpRequest& request, Respond respond);

// GET /api/image.
void get_image(const std::shared_ptr<WebState>& state, const QueryPairs& pairs, Respond respond);
// The image route's last step, with the file the engine named (`path`, which gives the type)
// and opened (none when it was not there): 404 "non è un'immagine" for a path without an
// image extension, "file non trovato" for a file not opened, no regular file or larger than
// max_bytes; else the opened file, sent from disk. Blocking.
HttpAnswer image_file_answer(const std::string& path, const config::OpenedFile* opened, std::uint64_t max_bytes);
// GET /api/media.
void get_media(const std::shared_ptr<WebState>& state, const QueryPairs& pairs, const HttpRequest& request,
               Respond respond);
// GET /api/peaks.
void get_peaks(const std::shared_ptr<WebState>& state, const QueryPairs& pairs, Respond respond);

// The WebSocket upgrade's checks, in order, with their statuses and texts; then a
// Sec-WebSocket-Key that is not the base64 of 16 bytes (24 characters, the last two "=",
// no stray bits): 400 "`Sec-WebSocket-Key` header is not valid"; then an Origin that names
// another host than Host: 403 "origine non consentita". None: upgrade.
std::optional<HttpAnswer> check_ws_upgrade(const HttpRequest& request);

// Sends a request to the engine and answers with what `use` makes of the reply, or 503
// "motore fermo" when none comes.
void call_engine(const std::shared_ptr<WebState>& state, engine::EngineRequest request,
                 std::function<void(std::optional<engine::EngineReply>)> use);

// "Failed to deserialize query string: {}".
HttpAnswer bad_query(const std::string& message);

}  // namespace nuv::server
