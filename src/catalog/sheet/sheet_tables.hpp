#pragma once
// Which catalog tables have element sheets, and the tables beside an element table that
// hold parts of its elements: the link table of a song's further artists or a dcp's
// protagonists, and the segment table of programs and episodes.

#include <optional>
#include <string_view>

namespace nuv::catalog::sheet {

// The link table of an element table's further artists.
struct ArtistList {
    std::string_view table;    // the link table, without the prefix
    std::string_view column;   // its value column
    std::string_view key;      // its column holding the element's ID
    std::string_view caption;  // the sheet's caption of the list
    bool has_channel = false;  // the link table has a Channel column, which takes the element's channel
};

// dcp, songs, clips, shows, programs, voiceover, announces, automation, commercials and
// shows_episodes (ASCII case folded).
bool has_sheet(std::string_view table);

// The tables whose sheets keep media marks and the String20 stamp of the last editor: dcp,
// announces, voiceover, songs and clips (ASCII case folded).
bool is_media_table(std::string_view table);

// songs: songs_artist; dcp: dcp_protagonist; none for the others (ASCII case folded).
std::optional<ArtistList> artist_list(std::string_view table);

// programs: programs_segment; shows_episodes: shows_episodes_segment; none for the others.
std::optional<std::string_view> segments_table(std::string_view table);

}  // namespace nuv::catalog::sheet
