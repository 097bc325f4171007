#pragma once
// Reading HTTP requests from a connection's bytes, one after another, within the server's
// limits: the whole of what the server accepts from a client before a route sees a request.
// The connection reads into space() and hands the count over; the reader says what comes
// next. Nothing here throws on a client's bytes: whatever the HTTP library refuses or
// throws becomes a refusal, with the status and text the client is answered with before
// its connection closes. Pure (no sockets), so the fuzz target http_request runs the very
// configuration the server reads with.

#include "server/http_answer.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace nuv::server {

// A request's header, request line included, and the unread part of a chunk's size line or
// of the trailer: at most this long. Longer: 431 "intestazione troppo grande".
inline constexpr std::size_t kHeaderLimit = 16u << 10;
// The most one read brings.
inline constexpr std::size_t kReadBytes = 64u << 10;

class RequestReader {
public:
    enum class Step {
        More,     // read more into space()
        Header,   // request() holds method, target and headers: route it, then read_body
        Request,  // the whole request is read; request().body holds its body
        Refused,  // answer refusal(), then close the connection
        Ended,    // close without an answer: the client ended between requests, or speaks HTTP/2
    };

    RequestReader();
    RequestReader(const RequestReader&) = delete;
    RequestReader& operator=(const RequestReader&) = delete;
    ~RequestReader();

    // Where the next read goes: at most kReadBytes (a header's reads start at 512 bytes),
    // never empty while more is wanted.
    std::span<char> space();
    // `count` bytes were read into space().
    Step received(std::size_t count);
    // The client closed its side: a request cut short is refused (400).
    Step ended();
    // After Header: reads the body, at most `limit` bytes (413 "Failed to buffer the request
    // body: length limit exceeded" past it, with a declared length at once); a body
    // that breaks HTTP is refused with 400 "Failed to buffer the request body: " and the
    // parser's text.
    Step read_body(std::uint64_t limit);
    // After an answer on a kept-alive connection: the next request, from the bytes already
    // read after this one (More when they are not a whole header).
    Step next();

    HttpRequest& request();
    // HTTP/1.0 or 1.1: 10 or 11 (11 before a request line is read).
    unsigned version() const;
    // Whether the client lets the connection stay open after the answer.
    bool keep_alive() const;
    // Whether the whole request has been read (false while its body is unread).
    bool complete() const;
    // Whether bytes of the current request have come.
    bool begun() const;
    // After Refused: the answer, Connection: close.
    HttpAnswer refusal() const;
    // The bytes read after the request's header: for a WebSocket upgrade, its first frames.
    std::string take_unread();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace nuv::server
