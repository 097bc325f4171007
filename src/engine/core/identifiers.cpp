#include "engine/core/identifiers.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nuv::engine {

namespace {

void fill_random(unsigned char* bytes, std::size_t count, const char* what) {
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t got = ::getrandom(bytes + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "%s: %s\n", what, std::strerror(errno));
            std::abort();
        }
        filled += static_cast<std::size_t>(got);
    }
}

std::string random_hex(const char* digits, const char* what) {
    unsigned char bytes[16];
    fill_random(bytes, sizeof bytes, what);
    std::string out;
    out.reserve(32);
    for (const unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

}  // namespace

std::string new_session_id() { return random_hex("0123456789abcdef", "random session id"); }

std::string random_hex_id() { return random_hex("0123456789ABCDEF", "random id"); }

bool same_identifier(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char differences = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        differences |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differences == 0;
}

std::optional<std::string> local_ipv4() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> address;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(9);
    ::inet_pton(AF_INET, "192.0.2.1", &target.sin_addr);
    int connected = -1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0) {
        do {
            connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target);
        } while (connected != 0 && errno == EINTR);
    }
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (connected == 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
        local.sin_family == AF_INET && local.sin_addr.s_addr != htonl(INADDR_ANY)) {
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text)) address = text;
    }
    ::close(fd);
    return address;
}

}  // namespace nuv::engine
