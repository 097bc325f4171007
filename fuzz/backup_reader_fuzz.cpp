// Arbitrary backup files through the restore's reader, read from a MariaDB and from a MySQL
// server. Besides the sanitizers, it checks that the pieces a file comes in change nothing
// (the same load or the same refusal, whatever the piece sizes), and that a load read again
// is itself plus the session settings it begins with: the text the client gets holds no
// comment, executable comment or other construct that could be read in another way than the
// reader read it.

#include "engine/database/backup_reader.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using nuv::engine::database::BackupReader;
using nuv::engine::database::ReadBackup;
using nuv::engine::database::ServerVersion;

namespace {

// The reader fed in pieces of 1 to 16 bytes, their sizes taken from the input's first byte on.
ReadBackup read_in_pieces(std::string_view text, ServerVersion server, std::uint8_t seed) {
    BackupReader reader(server);
    ReadBackup read;
    std::size_t at = 0;
    std::uint32_t state = seed * 2654435761u + 1;
    while (at < text.size()) {
        state = state * 1103515245u + 12345u;
        const std::size_t size = 1 + (state >> 16) % 16;
        std::string piece;
        read.refusal = reader.read(text.substr(at, size), piece);
        if (read.refusal) return read;
        read.load += piece;
        at += size;
    }
    std::string rest;
    read.refusal = reader.finish(rest);
    if (!read.refusal) read.load += rest;
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (const ServerVersion server : {ServerVersion{101106, true}, ServerVersion{80036, false}}) {
        const ReadBackup whole = nuv::engine::database::read_backup(text, server);
        const ReadBackup pieces = read_in_pieces(text, server, data[0]);
        if (whole.refusal != pieces.refusal) std::abort();
        if (whole.refusal) continue;
        if (whole.load != pieces.load) std::abort();
        const ReadBackup again = nuv::engine::database::read_backup(whole.load, server);
        if (again.refusal) std::abort();
        if (again.load != std::string(nuv::engine::database::backup_load_preamble()) + whole.load) std::abort();
    }
    return 0;
}
