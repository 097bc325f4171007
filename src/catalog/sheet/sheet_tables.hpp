#pragma once
// Which catalog tables have element sheets, and the link table beside an element table that
// holds a song's further artists or a dcp's protagonists (a programme's or an episode's
// segment table is catalog::segments_table).

#include "catalog/tables/table_ref.hpp"

#include <optional>
#include <string_view>

namespace nuv::catalog::sheet {

// The link table of an element table's further artists.
struct ArtistList {
    TableRef table;            // the link table
    std::string_view column;   // its value column
    std::string_view key;      // its column holding the element's ID
    std::string_view caption;  // the sheet's caption of the list
    bool has_channel = false;  // the link table has a Channel column, which takes the element's channel

    friend bool operator==(const ArtistList&, const ArtistList&) = default;
};

// dcp, songs, clips, shows, programs, voiceover, announces, automation, commercials and
// shows_episodes.
bool has_sheet(TableRef table);

// songs: songs_artist; dcp: dcp_protagonist; none for the others.
std::optional<ArtistList> artist_list(TableRef table);

}  // namespace nuv::catalog::sheet
