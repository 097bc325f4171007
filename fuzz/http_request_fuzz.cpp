// Arbitrary bytes as everything a client sends on one connection, read by the server's own
// RequestReader as a connection reads them (tests/server/request_reading.hpp): reads of a
// bounded size, each request's body with its route's limit, kept-alive requests one after
// another, the end of the input as the client closing its side.
//
// Input: the first byte chooses the size of the reads; the rest are the client's bytes, where
// 0xFF, a count c and a byte b stand for b repeated (c + 1) KiB times, so that short inputs
// reach every limit (headers of 16 KiB, Beast's 64 KiB fields, bodies of 2 MiB).
//
// Besides the sanitizers (and any exception, which would end the process as it would have
// ended the server), it checks that the outcome does not depend on how the bytes are cut into
// reads, that a read always has room, that bodies and headers keep to their limits, and that
// every refusal is 400, 413 or 431 and closes the connection.

#include "request_reading.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using nuv::server::RequestReader;

constexpr std::size_t kMostBytes = 3u << 20;

std::string expand(std::string_view input) {
    std::string bytes;
    for (std::size_t i = 0; i < input.size() && bytes.size() < kMostBytes; ++i) {
        if (static_cast<unsigned char>(input[i]) != 0xff || i + 2 >= input.size()) {
            bytes += input[i];
            continue;
        }
        const std::size_t count = (static_cast<std::size_t>(static_cast<unsigned char>(input[i + 1])) + 1) << 10;
        bytes.append(count, input[i + 2]);
        i += 2;
    }
    return bytes;
}

void check(RequestReader& reader, RequestReader::Step step) {
    switch (step) {
    case RequestReader::Step::More:
        if (reader.space().empty()) std::abort();
        break;
    case RequestReader::Step::Header: {
        std::size_t header = reader.request().method.size() + reader.request().target.size();
        for (const auto& [name, value] : reader.request().headers) header += name.size() + value.size();
        if (header > nuv::server::kHeaderLimit) std::abort();
        break;
    }
    case RequestReader::Step::Request:
        if (reader.request().body.size() > nuv::server::body_limit(nuv::server::route_of_target(reader.request().target)))
            std::abort();
        break;
    case RequestReader::Step::Refused: {
        const auto refusal = reader.refusal();
        if ((refusal.status != 400 && refusal.status != 413 && refusal.status != 431) || !refusal.close ||
            refusal.body.empty())
            std::abort();
        break;
    }
    case RequestReader::Step::Ended: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string bytes = expand(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    // Small reads for small inputs; about 16,000 reads at most for large ones.
    const std::size_t piece = std::max<std::size_t>(data[0] % 32 + 1, bytes.size() / 16'000);
    const auto whole = nuv::server::read_requests(bytes, nuv::server::kReadBytes, check);
    const auto in_pieces = nuv::server::read_requests(bytes, piece, check);
    if (whole != in_pieces) std::abort();
    return 0;
}
