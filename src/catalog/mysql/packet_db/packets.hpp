#pragma once
// Song and artist packets on the MySQL backend: reading a song's packet and an artist
// packet, the artist names to suggest, saving both kinds and deleting them. Each write runs
// in one transaction with the table's change stamps.

#include "catalog/catalog_error.hpp"
#include "catalog/packets/packet_records.hpp"
#include "catalog/tables/table_ref.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::packet_db {

// The packet cleaned for saving: the artist and each value trimmed, blank values dropped, a
// value given again (in any letter case) kept once in its first spelling. Messages:
// "Inserisci l'artista", "L'artista è più lungo di 100 caratteri", "{value}: più lungo di 100
// caratteri", "Inserisci almeno un artista".
Result<ArtistPacket, std::string> validate_artist_packet(const ArtistPacket& packet);

CatalogResult<std::optional<SongPacketRecord>> song_packet(Backend& backend, std::int64_t song,
                                                           std::string_view channel);
CatalogResult<std::vector<std::string>> save_song_packet(Backend& backend, std::int64_t song,
                                                         std::string_view channel,
                                                         std::span<const std::int64_t> similar,
                                                         std::string_view updater);
CatalogResult<std::optional<ArtistPacket>> read_artist_packet(Backend& backend, std::int64_t id,
                                                              std::string_view channel);
CatalogResult<std::vector<std::string>> artist_names(Backend& backend, std::string_view channel);
CatalogResult<std::int64_t> save_artist_packet(Backend& backend, const ArtistPacket& packet,
                                               std::string_view channel, std::string_view updater);
// Each packet in a transaction of its own; a failure stops the deletion there and comes back
// beside what was deleted before it.
CatalogResult<PacketsDeleted> delete_packets(Backend& backend, TableRef table,
                                             std::span<const std::int64_t> ids, std::string_view channel,
                                             std::string_view updater);

}  // namespace nuv::catalog::mysql::packet_db
