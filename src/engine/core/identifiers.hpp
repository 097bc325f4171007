#pragma once
// Random identifiers from the operating system's cryptographic source, and this computer's
// own IPv4 address.

#include <cstdint>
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

// The secret key of keyed_hash: its two 64-bit halves, each read from 8 bytes in little-endian order.
struct HashKey {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
};

// A key from the operating system's cryptographic source; its failure stops the process
// ("random hash key").
HashKey random_hash_key();

// SipHash-2-4 of the bytes under the key: a hash that whoever does not know the key can
// neither predict nor steer. The session map places identifiers by it, so that where an
// identifier lands, and how long finding it takes, says nothing of the identifiers stored.
std::uint64_t keyed_hash(const HashKey& key, std::string_view bytes);

// The dotted IPv4 address of this computer on its default route, found without sending
// anything; none without an IPv4 route.
std::optional<std::string> local_ipv4();

}  // namespace nuv::engine
