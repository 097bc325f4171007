#pragma once
// Random identifiers from the operating system's cryptographic source, and this computer's
// own IPv4 address.

#include <optional>
#include <string>
#include <string_view>

namespace nuv::engine {

// 16 random bytes as 32 lower-case hexadecimal digits: a session identifier. A failure of
// the random source stops the process ("random session id").
std::string new_session_id();

// 16 random bytes as 32 upper-case hexadecimal digits: site ids, temporary names, new
// device-manager records. A failure of the random source stops the process ("random id").
std::string random_hex_id();

// Whether two identifiers are equal, in a time that does not depend on where they differ:
// a client guessing session ids learns nothing from how long a refusal takes.
bool same_identifier(std::string_view a, std::string_view b);

// The dotted IPv4 address of this computer on its default route, found without sending
// anything; none without an IPv4 route.
std::optional<std::string> local_ipv4();

}  // namespace nuv::engine
