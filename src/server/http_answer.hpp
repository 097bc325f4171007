#pragma once
// The routes' view of HTTP, free of the HTTP library: a request as read (method, target,
// headers, body) and the answer a route gives (status, headers in order, a text body or a
// part of an open file). The session turns answers into responses, so the routes compile
// without Beast.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::server {

// Whether a header's value holds only visible ASCII, spaces and tabs: a value with a control
// byte or a byte above 0x7e is refused before anything reads it further.
inline bool visible_ascii(std::string_view value) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte != '\t' && (byte < 0x20 || byte > 0x7e)) return false;
    }
    return true;
}

// The text without the spaces and tabs HTTP allows around a value or a list's item.
inline std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

struct HttpRequest {
    std::string method;  // as sent: "GET", "POST"...
    std::string target;  // path and query
    std::vector<std::pair<std::string, std::string>> headers;  // names as sent, in order
    std::string body;

    // The first header of that name (ASCII case ignored).
    std::optional<std::string_view> header(std::string_view name) const;
};

// An open file, closed when the last holder lets go. Made where blocking is allowed: it
// asks which file system holds the file.
class OpenFile {
public:
    explicit OpenFile(int fd);
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile();
    int fd() const { return fd_; }
    // On a file system of this computer: reading what its page cache holds never waits on
    // a network (a network or user-space file system may check with its server first).
    bool local() const { return local_; }

private:
    int fd_;
    bool local_ = false;
};

// Bytes of a file sent as the body, from offset, length bytes.
struct FileBody {
    std::shared_ptr<OpenFile> file;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

struct HttpAnswer {
    unsigned status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // Content-Length is added
    std::string body;
    std::optional<FileBody> file;  // instead of body
    bool close = false;            // close the connection after the answer

    HttpAnswer& with(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
};

inline constexpr std::string_view kPlainText = "text/plain; charset=utf-8";

// A plain-text answer ("text/plain; charset=utf-8").
HttpAnswer plain_answer(unsigned status, std::string text);
// 200 "application/json".
HttpAnswer json_answer(std::string text);
// 503 "motore fermo": the engine did not answer.
HttpAnswer engine_stopped_answer();

// Hands a route's answer back to its connection; callable from any thread, once.
using Respond = std::function<void(HttpAnswer answer)>;

}  // namespace nuv::server
