#pragma once
// Manual playlists as their tables store them: the head in manual_playlist, the rows in
// manual_playlist_detail, each row naming the catalog row it plays by the table's SQL name
// (as the desktop program spelled it, any letter case) and ID; and the segments of programs,
// which a playlist's export lists under each program row.

#include "catalog/catalog_error.hpp"
#include "catalog/playlists/manual_playlist_records.hpp"
#include "catalog/tables/row_map.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::manualpl_db {

// The SQL names (unquoted) of the two tables of manual playlists.
struct ManualPlaylistTables {
    std::string head;    // manual_playlist
    std::string detail;  // manual_playlist_detail
};

// Both tables, when the database has them.
std::optional<ManualPlaylistTables> manual_playlist_tables(const Backend& backend);

// The playlist with its rows (by Position, then ID) and the rows they play; none when the
// database lacks either table or no playlist has the id. Reads on one pooled connection.
CatalogResult<std::optional<ManualPlaylistRecord>> read_manual_playlist(Backend& backend, std::int64_t id);

// The same on the caller's connection: the head, the rows, then one statement per element
// table as the rows spell it (two spellings of one table are two statements, and each row
// gets the row fetched for its own spelling). A table the database lacks, or an element gone,
// leaves its rows without an element.
CatalogResult<std::optional<ManualPlaylistRecord>> read_manual_playlist(Backend& backend, db::Connection& conn,
                                                                        std::int64_t id);

// The lowest id of the channel's playlists with the description (the database's comparison);
// none without one or without the table.
CatalogResult<std::optional<std::int64_t>> find_manual_playlist(Backend& backend, std::string_view channel,
                                                                std::string_view description);

// The programs_segment rows of the programs, by program then Segment; no statement (and no
// connection taken) for no programs or without the table.
CatalogResult<std::vector<RowMap>> segments_of(Backend& backend, std::span<const std::int64_t> programs);
// The same on the caller's connection.
CatalogResult<std::vector<RowMap>> segments_of(const Backend& backend, db::Connection& conn,
                                               std::span<const std::int64_t> programs);

}  // namespace nuv::catalog::mysql::manualpl_db
