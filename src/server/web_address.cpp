#include "server/web_address.hpp"

#include <arpa/inet.h>

#include <charconv>

namespace nuv::server {

namespace {

// One or more ASCII digits with an optional leading "+", at most 65535.
std::optional<std::uint16_t> read_port(std::string_view text) {
    // A single "+" is dropped: "+8080" gives 8080, while "+" alone and "++1" are refused.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Checked after each digit, so a long text cannot overflow `value`: "65536" reaches 6553,
        // then 65536, and is refused.
        if (value > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// A dotted IPv4 address or a bracketed IPv6 address, a colon and a port.
std::optional<WebAddress> read_socket_address(std::string_view text) {
    WebAddress address;
    std::string_view port_text;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return std::nullopt;
        // In "[::1]:8097" the bracket closes at 4: the host is the 3 characters from 1, the port
        // starts at 6.
        address.host = std::string(text.substr(1, close - 1));
        address.ipv6 = true;
        port_text = text.substr(close + 2);
        in6_addr parsed{};
        if (inet_pton(AF_INET6, address.host.c_str(), &parsed) != 1) return std::nullopt;
    } else {
        const auto colon = text.rfind(':');
        if (colon == std::string_view::npos) return std::nullopt;
        address.host = std::string(text.substr(0, colon));
        port_text = text.substr(colon + 1);
        in_addr parsed{};
        if (inet_pton(AF_INET, address.host.c_str(), &parsed) != 1) return std::nullopt;
    }
    // A socket address's port is plain digits.
    if (port_text.empty() || port_text.front() == '+') return std::nullopt;
    const auto port = read_port(port_text);
    if (!port) return std::nullopt;
    address.port = *port;
    return address;
}

}  // namespace

std::string WebAddress::text() const {
    return ipv6 ? "[" + host + "]:" + std::to_string(port) : host + ":" + std::to_string(port);
}

bool is_loopback(const WebAddress& address) {
    if (address.ipv6) {
        in6_addr parsed{};
        return inet_pton(AF_INET6, address.host.c_str(), &parsed) == 1 && IN6_IS_ADDR_LOOPBACK(&parsed);
    }
    in_addr parsed{};
    return inet_pton(AF_INET, address.host.c_str(), &parsed) == 1 && (ntohl(parsed.s_addr) >> 24) == 127;
}

Result<CheckedWebAddress, std::string> check_web_address(const std::optional<std::string>& web,
                                                         const std::optional<std::string>& token) {
    CheckedWebAddress checked;
    // An empty token counts as none, so it cannot satisfy the check below.
    if (token && !token->empty()) checked.token = token;
    checked.address = WebAddress{"127.0.0.1", 8097, false};
    if (web) {
        if (const auto port = read_port(*web)) {
            checked.address.port = *port;
        } else if (auto address = read_socket_address(*web)) {
            checked.address = std::move(*address);
        } else {
            return fail("indirizzo web " + *web + " non valido: invalid socket address syntax");
        }
    }
    if (!checked.token && !is_loopback(checked.address))
        return fail("il server web su " + checked.address.text() +
                    " risponde anche ad altri computer: serve un token (--token o NUV_TOKEN)");
    return checked;
}

}  // namespace nuv::server
