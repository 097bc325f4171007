/*
 * Answers the API's command, snapshot, image and version requests and checks WebSocket upgrades.
 * Work for the engine goes out as a request with a callback, and the HTTP answer is sent from that
 * callback, so `respond` is moved along the chain until one branch calls it. An empty reply is
 * answered as a stopped engine. The check functions return an answer when the request must stop
 * and nothing when it may go on. Images take one more step: their file is examined in a blocking
 * task, not in the engine's callback.
 */
#include "server/access_check.hpp"
#include "server/byte_range.hpp"
#include "server/routes.hpp"
#include "server/ws_messages.hpp"

#include "config/open_folder.hpp"
#include "domain/text.hpp"
#include "protocol/json/date_text.hpp"
#include "protocol/json/json_reader.hpp"
#include "protocol/wire/cell_value_codec.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>

namespace nuv::server {

namespace {

// application/json, or any application type with the suffix +json; parameters allowed.
bool is_json_media_type(std::string_view value) {
    if (!visible_ascii(value)) return false;
    // Cuts the parameters off first, so "application/json; charset=utf-8" is compared as
    // "application/json".
    const std::string type = domain::ascii_lower(trim_blanks(value.substr(0, value.find(';'))));
    const auto slash = type.find('/');
    if (slash == std::string::npos || type.substr(0, slash) != "application") return false;
    const std::string_view subtype = std::string_view(type).substr(slash + 1);
    // The size test asks for at least one character before the suffix: "application/+json" is
    // refused, "application/problem+json" accepted.
    return subtype == "json" || (subtype.size() > 5 && subtype.substr(subtype.size() - 5) == "+json");
}

// The reader's own checks of a well-formed document (422), as against malformed JSON (400):
// a date that is no date (2023-02-29) is one of them.
bool is_data_error(std::string_view description) {
    static constexpr std::array<std::string_view, 8> kDataErrors{
        "missing field",  "duplicate field", "unknown variant", "unknown field",
        "invalid type",   "invalid value",   "invalid length",  "data did not match",
    };
    // The status rests on how the reader words its descriptions: a data error whose text begins
    // otherwise is answered 400 instead of 422, unless it is a date error. Keep this list in step
    // with the reader's wording.
    for (const std::string_view prefix : kDataErrors)
        if (description.substr(0, prefix.size()) == prefix) return true;
    return protocol::is_date_text_error(description);
}

// The base64 of 16 bytes, as RFC 6455 makes a key: 22 characters of the alphabet, the last
// of them carrying 2 bits of the bytes (its 4 low bits 0), then "==".
bool is_websocket_key(std::string_view key) {
    static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (key.size() != 24 || key.substr(22) != "==") return false;
    for (std::size_t i = 0; i < 22; ++i) {
        const auto value = kAlphabet.find(key[i]);
        // 21 characters carry 126 of the 128 bits, so the last one holds the remaining 2 at its
        // top. Its value can be 0, 16, 32 or 48, that is A, Q, g or w.
        if (value == std::string_view::npos || (i == 21 && (value & 0x0f) != 0)) return false;
    }
    return true;
}

// Reads the header as a comma-separated list, so "keep-alive, Upgrade" holds the token "upgrade".
// Whole pieces are compared, not parts of them.
bool header_has_token(std::optional<std::string_view> value, std::string_view token) {
    if (!value) return false;
    for (std::string_view piece : domain::split_all(*value, ','))
        if (domain::equals_ascii_ci(trim_blanks(piece), token)) return true;
    return false;
}

}  // namespace

// `use` receives an empty optional when there is no reply, so each callback must test it before
// reading.
void call_engine(const std::shared_ptr<WebState>& state, engine::EngineRequest request,
                 std::function<void(std::optional<engine::EngineReply>)> use) {
    state->engine.request(std::move(request), engine::ReplySender(std::move(use)));
}

HttpAnswer get_info() {
    // The constants are joined in without escaping, so they must not hold quotes, backslashes or
    // control characters.
    std::string body = "{\"engine\":\"";
    body += kEngineVersion;
    body += "\",\"version\":\"";
    body += kProgramVersion;
    body += "\",\"version_date\":\"";
    body += kProgramVersionDate;
    body += "\"}";
    return json_answer(std::move(body));
}

void get_snapshot(const std::shared_ptr<WebState>& state, Respond respond) {
    state->engine.snapshot(engine::OneShotSender<engine::SeqEvent>(
        [respond = std::move(respond)](std::optional<engine::SeqEvent> first) {
            // The sender's type can carry other events as well; one that is not a snapshot is
            // answered like no event at all.
            const auto* snapshot = first ? std::get_if<std::shared_ptr<const engine::Snapshot>>(&first->event) : nullptr;
            if (!snapshot) return respond(engine_stopped_answer());
            respond(json_answer(http_snapshot(**snapshot)));
        }));
}

std::optional<HttpAnswer> check_command_content_type(const HttpRequest& request) {
    const auto type = request.header("Content-Type");
    if (type && is_json_media_type(*type)) return std::nullopt;
    return plain_answer(415, "Expected request with `Content-Type: application/json`");
}

HttpAnswer command_body_too_long() {
    HttpAnswer answer = plain_answer(413, "Failed to buffer the request body: length limit exceeded");
    // Part of the refused body may still be arriving on this connection and would be taken for the
    // start of the next request, so the connection ends with the answer.
    answer.close = true;
    return answer;
}

void post_command(const std::shared_ptr<WebState>& state, const HttpRequest& request, Respond respond) {
    // The body is read in full before a request id is taken, so a malformed command uses up no id
    // and does not reach the engine.
    auto command = protocol::read_held_command(request.body);
    if (!command) {
        const protocol::ReadError& error = command.error();
        if (is_data_error(error.description))
            return respond(
                plain_answer(422, "Failed to deserialize the JSON body into the target type: " + error.message()));
        return respond(plain_answer(400, "Failed to parse the request body as JSON: " + error.message()));
    }
    std::optional<std::string> session;
    // A session header with characters outside visible ASCII counts as absent; the command still
    // goes on, without a session.
    if (const auto header = request.header("x-nuv-session"); header && visible_ascii(*header))
        session = std::string(*header);
    engine::EngineRequest engine_request{std::move(*command), std::move(session), state->take_request_id()};
    call_engine(state, std::move(engine_request), [respond = std::move(respond)](std::optional<engine::EngineReply> reply) {
        if (!reply) return respond(engine_stopped_answer());
        // A command reply is passed to the JSON writer whatever its result, unlike the image
        // route, which turns an engine error into a 404.
        respond(json_answer(http_command_reply(*reply)));
    });
}

void get_image(const std::shared_ptr<WebState>& state, const QueryPairs& pairs, Respond respond) {
    auto query = read_image_query(pairs);
    if (!query) return respond(bad_query(query.error()));
    // The id parameter is itself JSON text, so a quoted value parses as a string and bare digits
    // as a number. Both a syntax error and a value that is no cell value give the same 400.
    auto parsed = protocol::parse_json(query->id);
    if (!parsed) return respond(plain_answer(400, "id non valido"));
    auto id = protocol::read_cell_value(*parsed);
    if (!id) return respond(plain_answer(400, "id non valido"));

    engine::EngineRequest request{protocol::make_image_command(query->grid, std::move(*id), std::move(query->column)),
                                  std::move(query->session), state->take_request_id()};
    call_engine(state, std::move(request),
                [state, respond = std::move(respond)](std::optional<engine::EngineReply> reply) mutable {
                    if (!reply) return respond(engine_stopped_answer());
                    // The refusal is looked for before the file, so that the engine's own error
                    // text reaches the client; a reply with neither is treated as a stopped
                    // engine.
                    if (auto refused = protocol::held_error_debug_text(*reply->result))
                        return respond(plain_answer(404, std::move(*refused)));
                    std::optional<protocol::HeldFile> file = protocol::held_file(*reply->result);
                    if (!file) return respond(engine_stopped_answer());
                    // Tested before the task is posted, so that a path with no image extension
                    // does not occupy a blocking worker.
                    if (!image_mime_type(file->path)) return respond(plain_answer(404, "non è un'immagine"));
                    // The task owns the held file, which keeps its descriptor open until
                    // image_file_answer has duplicated it. It holds `state` too, because the size
                    // limit is read from there when the task runs.
                    state->post_blocking([state, file = std::move(*file), respond = std::move(respond)] {
                        respond(image_file_answer(file.path, file.opened.get(), state->config.limits.image_max_bytes));
                    });
                });
}

HttpAnswer image_file_answer(const std::string& path, const config::OpenedFile* opened, std::uint64_t max_bytes) {
    const auto type = image_mime_type(path);
    if (!type) return plain_answer(404, "non è un'immagine");
    if (!opened) return plain_answer(404, "file non trovato");
    // Sent from the file the engine opened (a second descriptor of it, closed with the
    // answer), never from the path opened again; never read whole into memory; a file larger
    // than any picture a grid shows is refused.
    auto status = opened->status();
    // A directory, pipe or device is refused along with a failed status, since its size would not
    // describe a body to send. A file of exactly `max_bytes` still passes.
    if (!status || !S_ISREG(status->st_mode) || static_cast<std::uint64_t>(status->st_size) > max_bytes)
        return plain_answer(404, "file non trovato");
    const struct stat info = *status;
    // The duplicate lets the answer outlive the caller's descriptor, and the close-on-exec flag
    // keeps it from being inherited by a program started meanwhile. Both descriptors share one
    // file offset.
    const int fd = ::fcntl(opened->fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return plain_answer(404, "file non trovato");
    auto file = std::make_shared<OpenFile>(fd);
    HttpAnswer answer;
    answer.with("Content-Type", std::string(*type)).with("Cache-Control", "private, max-age=300");
    // The body's length is the size taken above, so it is the same figure that was held against
    // the limit.
    answer.file = FileBody{std::move(file), 0, static_cast<std::uint64_t>(info.st_size)};
    return answer;
}

// The order of the tests decides which error a request with several faults gets: method,
// Connection, Upgrade, presence of the key, version, form of the key, then origin.
std::optional<HttpAnswer> check_ws_upgrade(const HttpRequest& request) {
    if (request.method != "GET") return plain_answer(405, "Request method must be `GET`");
    if (!header_has_token(request.header("Connection"), "upgrade"))
        return plain_answer(400, "Connection header did not include 'upgrade'");
    const auto upgrade = request.header("Upgrade");
    if (!upgrade || !domain::equals_ascii_ci(trim_blanks(*upgrade), "websocket"))
        return plain_answer(400, "`Upgrade` header did not include 'websocket'");
    if (!request.header("Sec-WebSocket-Key")) return plain_answer(400, "`Sec-WebSocket-Key` header missing");
    const auto version = request.header("Sec-WebSocket-Version");
    if (!version || trim_blanks(*version) != "13")
        return plain_answer(400, "`Sec-WebSocket-Version` header did not include '13'");
    // Reading the header without a test is sound here because a missing key has already returned
    // above.
    if (!is_websocket_key(*request.header("Sec-WebSocket-Key")))
        return plain_answer(400, "`Sec-WebSocket-Key` header is not valid");
    // A page of another site must not open a session with the browser's access.
    if (const auto origin = request.header("Origin"); origin && !origin_matches_host(*origin, request.header("Host")))
        return plain_answer(403, "origine non consentita");
    return std::nullopt;
}

}  // namespace nuv::server
