#pragma once
// The access token's check in front of every "/api" route, and the host checks that keep
// other web sites out: a page elsewhere must not open our WebSocket (Origin), nor reach an
// unguarded server through a name that points at this computer (Host).

#include "server/query_string.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace nuv::server {

struct AccessDecision {
    enum class Kind { Pass, BadQuery, Refused };
    Kind kind = Kind::Pass;
    std::string message;  // BadQuery: the query reader's message
    // The request's query pairs with the access token taken out: the media and peaks
    // routes find their pre-listening token, which travels under the same key, in what is
    // left.
    QueryPairs pairs;
};

// Without a configured token every request passes; a query with "token" twice is still
// refused ("duplicate field `token`"). With one, the request passes when its Authorization
// header is "Bearer " and the token, or one of its "token" values is the token; a second
// "token" value is then the pre-listening token of the media and peaks routes (three or
// more are refused as duplicates). Tokens are compared in constant time.
AccessDecision check_access(std::string_view query, std::optional<std::string_view> authorization,
                            const std::optional<std::string>& token);

// Whether two texts are equal, in a time that depends only on their lengths.
bool same_secret(std::string_view a, std::string_view b);

// The Host of a request is the listening address (host:port, or the host alone on port 80)
// or localhost with that port; ASCII case ignored. No Host (HTTP/1.0) passes.
bool host_allowed(std::optional<std::string_view> host, std::string_view listen_host, unsigned port);

// An Origin header names the same host and port as the Host header ("http://h:p" against
// "h:p"; the scheme's default port when none is written).
bool origin_matches_host(std::string_view origin, std::optional<std::string_view> host);

}  // namespace nuv::server
