#pragma once
// What the play-history view and the schedule printout read from the catalog, on the MySQL
// backend: the plays of an element or of its artists (rows that went on air and rows of the
// stored days), the songs that share a song's artists, the artists of songs, and the channel's
// colour span of the history. Every value is bound; tables come only from the tables found
// at connection. A missing table gives no rows, without an error.

#include "catalog/catalog_error.hpp"
#include "catalog/daily/history_records.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::history_db {

// In time order; a row without a readable start is left out.
CatalogResult<std::vector<PlayHistoryRecord>> play_history(Backend& backend, const PlayHistoryQuery& query);

// Each artist once (compared byte for byte), the given one first in the lookup; each song id
// once, by id.
CatalogResult<ArtistSongs> songs_sharing_artists(Backend& backend, std::string_view channel, std::int64_t song_id,
                                                 std::string_view artist);

// Each song's artists in their stored order, as stored: a printout shows them as the station
// wrote them.
CatalogResult<std::map<std::int64_t, std::vector<std::string>>> artists_by_song(Backend& backend,
                                                                               std::span<const std::int64_t> song_ids);

// 15 for "ALL", "CMN", an unknown acronym, a channel table without the column and any failure;
// NULL reads as 0.
std::int64_t scheduler_color_timespan(Backend& backend, std::string_view channel);

}  // namespace nuv::catalog::mysql::history_db
