#pragma once
// The artists and packets the playlist generator keeps songs apart and together by, on the
// MySQL backend. An empty list argument, then a table the database lacks, give the empty
// list without a statement.

#include "catalog/catalog_error.hpp"
#include "catalog/daily/generation_records.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::generation_db {

// The artists of the songs, by song and then in the order of their rows.
CatalogResult<std::vector<SongArtist>> song_artists(Backend& backend, std::span<const std::int64_t> songs);

// The songs of the channels with one of the artists (as the database's collation compares
// names), by song: a song with two of them comes twice.
CatalogResult<std::vector<ArtistSongRow>> songs_of_artists(Backend& backend, std::span<const std::string> artists,
                                                           std::span<const std::string> channels);

// The packet rows of the channels; the common channel's only when its empty code is asked.
CatalogResult<std::vector<ArtistPacketRow>> artist_packets(Backend& backend, std::span<const std::string> channels);
CatalogResult<std::vector<SongPacketRow>> song_packets(Backend& backend, std::span<const std::string> channels);

}  // namespace nuv::catalog::mysql::generation_db
