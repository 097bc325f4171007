/*
 * Decides whether a request may go on, from its query, Authorization, Host and Origin texts. The
 * token check parses the query once and hands the remaining pairs on with its decision, so a
 * caller reads parameters from there. The two host checks split their texts with one shared
 * helper, which lets them compare lower-cased hosts and textual ports.
 */
#include "server/access_check.hpp"

#include "domain/text.hpp"
#include "server/http_answer.hpp"

#include <vector>

namespace nuv::server {

namespace {

// Splits "host:port", "[v6]:port" or a host alone; the port is `default_port` when none
// is written. The host is lower-cased.
std::pair<std::string, std::string> host_and_port(std::string_view text, std::string_view default_port) {
    // "[::1]:8080" gives "[::1]" and "8080": the brackets stay on the host, and the colons inside
    // them are not taken for a port. Without a closing bracket the whole text is the host, with
    // the default port.
    std::string_view host = text;
    std::string_view port = default_port;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close != std::string_view::npos) {
            host = text.substr(0, close + 1);
            if (close + 1 < text.size() && text[close + 1] == ':') port = text.substr(close + 2);
        }
    } else if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    return {domain::ascii_lower(host), std::string(port)};
}

}  // namespace

bool same_secret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Gathers the differing bits of all positions; it ends at 0 when every byte agrees.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    // The compiler must not turn the loop into an early exit.
    volatile unsigned char result = difference;
    return result == 0;
}

AccessDecision check_access(std::string_view query, std::optional<std::string_view> authorization,
                            const std::optional<std::string>& token) {
    AccessDecision decision;
    decision.pairs = parse_query(query);
    std::vector<std::size_t> token_values;
    for (std::size_t i = 0; i < decision.pairs.size(); ++i)
        if (decision.pairs[i].first == "token") token_values.push_back(i);

    const auto duplicate = [&] {
        decision.kind = AccessDecision::Kind::BadQuery;
        decision.message = "duplicate field `token`";
        return decision;
    };
    // Two values are let through here when a token is configured, since one may be the
    // pre-listening token; without one there is nothing to tell them apart.
    if (token_values.size() > 2 || (token_values.size() == 2 && !token)) return duplicate();
    if (!token) return decision;

    bool header_matches = false;
    if (authorization && visible_ascii(*authorization) && authorization->size() >= 7 &&
        authorization->substr(0, 7) == "Bearer ")
        header_matches = same_secret(authorization->substr(7), *token);

    // Every value is compared, so that the time taken tells nothing of which one matched.
    std::optional<std::size_t> matching;
    // The comparison stands before the test of `matching`, because the other order would skip it
    // once a match is found.
    for (const std::size_t index : token_values)
        if (same_secret(decision.pairs[index].second, *token) && !matching) matching = index;

    if (!header_matches && !matching) {
        decision.kind = AccessDecision::Kind::Refused;
        return decision;
    }
    // With token A configured, "token=A&token=B" leaves "token=B". When the header alone matched,
    // nothing is removed and the routes still see each "token" value.
    if (matching) decision.pairs.erase(decision.pairs.begin() + static_cast<std::ptrdiff_t>(*matching));
    return decision;
}

bool host_allowed(std::optional<std::string_view> host, std::string_view listen_host, unsigned port) {
    if (!host) return true;
    const auto [name, given_port] = host_and_port(*host, "80");
    if (given_port != std::to_string(port)) return false;
    const std::string listening = domain::ascii_lower(listen_host);
    // The bracketed form lets a listening address written as ::1 match the "[::1]" that a Host
    // header carries.
    return name == "localhost" || name == listening || name == "[" + listening + "]";
}

bool origin_matches_host(std::string_view origin, std::optional<std::string_view> host) {
    if (!host) return false;
    // An opaque origin, which browsers send as "null", has no "://" and is refused here.
    const auto scheme_end = origin.find("://");
    if (scheme_end == std::string_view::npos) return false;
    const std::string scheme = domain::ascii_lower(origin.substr(0, scheme_end));
    std::string_view rest = origin.substr(scheme_end + 3);
    rest = rest.substr(0, rest.find('/'));
    const std::string_view default_port = scheme == "https" || scheme == "wss" ? "443" : "80";
    return host_and_port(rest, default_port) == host_and_port(*host, "80");
}

}  // namespace nuv::server
