/*
 * Draws 16 bytes at a time from getrandom and turns them into hexadecimal identifiers or a hash
 * key; it also hashes and compares byte strings and asks the kernel for the local IPv4 address.
 * The random functions share one fill loop that either fills the buffer or aborts, so they have no
 * error to return. No state is kept between calls, so the order of calls does not matter.
 */
#include "engine/core/identifiers.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nuv::engine {

namespace {

void fill_random(unsigned char* bytes, std::size_t count, const char* what) {
    std::size_t filled = 0;
    // getrandom may give fewer bytes than asked, so each pass continues after those already
    // filled; a call interrupted by a signal is retried.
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
        // The high half goes first: with the lower-case digits, byte 0x3f becomes "3f".
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

}  // namespace

std::string new_session_id() { return random_hex("0123456789abcdef", "random session id"); }

std::string random_hex_id() { return random_hex("0123456789ABCDEF", "random id"); }

HashKey random_hash_key() {
    unsigned char bytes[16];
    fill_random(bytes, sizeof bytes, "random hash key");
    HashKey key;
    // Going down from byte 7 leaves byte 0 in the lowest eight bits, whatever the byte order of
    // the machine.
    for (int i = 7; i >= 0; --i) {
        key.k0 = (key.k0 << 8) | bytes[i];
        key.k1 = (key.k1 << 8) | bytes[8 + i];
    }
    return key;
}

std::uint64_t keyed_hash(const HashKey& key, std::string_view bytes) {
    std::uint64_t v0 = 0x736f6d6570736575ull ^ key.k0;
    std::uint64_t v1 = 0x646f72616e646f6dull ^ key.k1;
    std::uint64_t v2 = 0x6c7967656e657261ull ^ key.k0;
    std::uint64_t v3 = 0x7465646279746573ull ^ key.k1;
    const auto round = [&] {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    };
    const auto absorb = [&](std::uint64_t word) {
        v3 ^= word;
        round();
        round();
        v0 ^= word;
    };
    // Rounded down to full words: 20 bytes give 16, two words here and four bytes for the last
    // one.
    const std::size_t whole = bytes.size() / 8 * 8;
    for (std::size_t at = 0; at < whole; at += 8) {
        std::uint64_t word = 0;
        for (int i = 7; i >= 0; --i) word = (word << 8) | static_cast<unsigned char>(bytes[at + i]);
        absorb(word);
    }
    // The last word: the bytes left, then the length's low byte in the top byte.
    std::uint64_t last = static_cast<std::uint64_t>(bytes.size()) << 56;
    // At most seven bytes are left, so the shifts stop at 48 and never touch the length in the top
    // byte.
    for (std::size_t i = 0; whole + i < bytes.size(); ++i)
        last |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[whole + i])) << (8 * i);
    // Absorbed even when no bytes are left, so empty input still goes through these rounds.
    absorb(last);
    v2 ^= 0xff;
    for (int i = 0; i < 4; ++i) round();
    return v0 ^ v1 ^ v2 ^ v3;
}

bool same_identifier(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char differences = 0;
    // Differing bits gather over the full length with no early exit; only a length mismatch
    // returns sooner.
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
            // Connecting a datagram socket sends no packet; it makes the kernel choose a route and
            // with it the source address.
            connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target);
        } while (connected != 0 && errno == EINTR);
    }
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // If bind or connect failed, connected is not 0 and the result stays empty.
    if (connected == 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
        local.sin_family == AF_INET && local.sin_addr.s_addr != htonl(INADDR_ANY)) {
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text)) address = text;
    }
    ::close(fd);
    return address;
}

}  // namespace nuv::engine
