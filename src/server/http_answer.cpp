#include "server/http_answer.hpp"

#include "domain/text.hpp"

#include <unistd.h>

namespace nuv::server {

std::optional<std::string_view> HttpRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (domain::equals_ascii_ci(key, name)) return std::string_view(value);
    return std::nullopt;
}

OpenFile::~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
}

HttpAnswer plain_answer(unsigned status, std::string text) {
    HttpAnswer answer;
    answer.status = status;
    answer.with("Content-Type", std::string(kPlainText));
    answer.body = std::move(text);
    return answer;
}

HttpAnswer json_answer(std::string text) {
    HttpAnswer answer;
    answer.with("Content-Type", "application/json");
    answer.body = std::move(text);
    return answer;
}

HttpAnswer engine_stopped_answer() { return plain_answer(503, "motore fermo"); }

}  // namespace nuv::server
