#pragma once
// Song packets (a head song with the songs similar to it) and artist packets (an artist
// with the artists that go with them), which a station keeps per channel and the playlist
// generator reads.

#include "catalog/catalog_error.hpp"
#include "catalog/elements/deletion.hpp"
#include "catalog/elements/element_records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::catalog {

// A song's packet: the head song and each similar song once.
struct SongPacketRecord {
    PacketSong song;
    std::vector<PacketSong> packets;

    friend bool operator==(const SongPacketRecord&, const SongPacketRecord&) = default;
};

// An artist packet: the rows of one channel and artist, named by the lowest row ID.
struct ArtistPacket {
    std::optional<std::int64_t> id;  // none for a new packet
    std::string channel;             // empty for the common channel
    std::string artist;
    std::vector<std::string> values;  // in row order

    friend bool operator==(const ArtistPacket&, const ArtistPacket&) = default;
};

// The longest artist, and value, of an artist packet (in characters).
inline constexpr std::size_t kMaxPacketArtist = 100;

// What a deletion of packets did. Each packet goes in a transaction of its own, so a
// failure on one packet leaves the packets before it deleted: `deleted` and `log` say which,
// for the log and the change event, and `stopped_by` holds the failure that ended the
// deletion there (none when every packet was handled).
struct PacketsDeleted {
    DeleteOutcome outcome;
    std::optional<CatalogError> stopped_by;

    friend bool operator==(const PacketsDeleted&, const PacketsDeleted&) = default;
};

}  // namespace nuv::catalog
