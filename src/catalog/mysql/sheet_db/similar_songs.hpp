#pragma once
// A song's similar songs (its song packet): pairs of one channel stored once in each
// direction in song_packet, each row carrying both titles.

#include "db/db_error.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql::sheet_db {

// Makes the origin's stored pairs among the channels (none: every channel) match the list:
// a listed song without a stored pair gets one (both directions, in the given channel) once,
// however often it is listed; a stored pair of the given channel that the list no longer
// holds goes (both directions); a stored pair of another channel stays and is reported as
// "{title} ({channel})", "comune" for the common channel. The origin itself is never paired.
// On the caller's connection, inside its transaction.
db::DbResult<std::vector<std::string>> similar_songs(db::Connection& conn, std::string_view packet_table,
                                                     std::string_view songs_table,
                                                     std::span<const std::int64_t> similar, std::string_view channel,
                                                     std::int64_t origin,
                                                     const std::optional<std::vector<std::string>>& channels);

}  // namespace nuv::catalog::mysql::sheet_db
