/*
 * Answers from the table reference alone: sheets by a trait the table carries, artist lists by a
 * fixed entry for songs and one for dcp.
 */
#include "catalog/sheet/sheet_tables.hpp"

namespace nuv::catalog::sheet {

bool has_sheet(TableRef table) { return table->has(TableTrait::Sheet); }

std::optional<ArtistList> artist_list(TableRef table) {
    if (table == "songs") return ArtistList{"songs_artist", "Artist", "IDSong", "Artists", false};
    if (table == "dcp") return ArtistList{"dcp_protagonist", "Protagonist", "IDDcp", "Protagonists", true};
    return std::nullopt;
}

}  // namespace nuv::catalog::sheet
