#pragma once
// A channel's settings for importing automation playlists into its daily schedule, as
// stored in its row of the channel table, and their typed reading.

#include <cstdint>
#include <optional>
#include <string>

namespace nuv::catalog {

struct PlaylistImportSettings {
    std::string path;         // PathImportPlaylist, trimmed
    std::string import_type;  // ImportPlaylist_Type, trimmed
    bool stopset = false;     // ImportPlaylist_Stopset
    bool timeset = false;     // ImportPlaylist_Timeset
    std::int64_t stopset_range_from = 0;  // ImportPlaylist_StopsetRange_From
    std::int64_t stopset_range_to = 0;    // ImportPlaylist_StopsetRange_To
    std::string channel;                  // the acronym as the channel list holds it

    friend bool operator==(const PlaylistImportSettings&, const PlaylistImportSettings&) = default;
};

struct PlaylistImportMode {
    std::int64_t stopset_range_from = 0;
    std::int64_t stopset_range_to = 0;
    // 0 (no type), 1 ("1"), 2 ("TEMP"), 3 ("TEMPN"), 4 ("ONLYSONG"), 5 ("COMPLETE")
    std::uint8_t kind = 0;
    bool stopset = false;
    bool timeset = false;

    friend bool operator==(const PlaylistImportMode&, const PlaylistImportMode&) = default;
};

// The import mode of the settings; none for a type text that is not one of the six, compared
// exactly (letter case included), so that the schedule import refuses it.
std::optional<PlaylistImportMode> playlist_import_kind(const PlaylistImportSettings& settings);

}  // namespace nuv::catalog
