#pragma once
// The listening address of the web server and the rule that ties it to the access token:
// without a token the server listens only on a loopback address, so that no other computer
// reaches an unguarded catalog.

#include "domain/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::server {

struct WebAddress {
    std::string host;  // an IPv4 or IPv6 literal, without brackets
    std::uint16_t port = 8097;
    bool ipv6 = false;

    // 127.0.0.1:8097 or [::1]:8097.
    std::string text() const;
};

struct CheckedWebAddress {
    std::optional<std::string> token;  // absent or not empty
    WebAddress address;
};

// The `--web` value (none: 127.0.0.1:8097; a port number: 127.0.0.1 on that port; else an
// address literal with its port) and the token; "indirizzo web {} non valido: {}" or "il
// server web su {} risponde anche ad altri computer: serve un token (--token o NUV_TOKEN)".
Result<CheckedWebAddress, std::string> check_web_address(const std::optional<std::string>& web,
                                                         const std::optional<std::string>& token);

// Whether the address is a loopback one: 127.0.0.0/8 or exactly ::1.
bool is_loopback(const WebAddress& address);

}  // namespace nuv::server
