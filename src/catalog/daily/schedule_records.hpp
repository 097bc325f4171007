#pragma once
// The records of the daily schedule's settings and small reads in the catalog
// (DailyPlaylists): a channel's playlist handling and commercial import, read from
// its channel row, the alternatives of elements, and the block notes and mirror blocks of
// its stored days. The settings of the playlist-file import are in playlist_import.hpp.

#include "domain/date.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace nuv::catalog {

// How a channel's day is saved, shared and exported. A column the channel table lacks
// reads as false or the empty text, except export_skip_replace_filters.
struct ChannelPlaylistSettings {
    std::string channel;  // the acronym as the channel list holds it
    bool radio = false;   // the channel's Type is 0
    bool broadcast_playlist_edits = false;     // BroadcastPlaylistEdits: edits go to the sharing channels
    bool check_missing_files_on_save = false;  // CheckMissingFilesOnPlaylistSave
    bool export_when_save = false;             // ExportPlaylist_WhenSave
    bool export_confirm_overwrite = false;     // ExportPlaylist_ConfirmOverwrite
    // ExportPlaylist_SkipReplaceFilters; true when the table has no such column (older
    // databases skipped the replacement filters always).
    bool export_skip_replace_filters = true;
    std::string export_aux_path;    // ExportPlaylist_AuxPath, untrimmed
    std::string ref_channel_songs;  // RefChannel_Songs, untrimmed
    // The acronyms of the channels whose RefChannel_Playlist names this one, numbered
    // acronyms by their number first (CH2 before CH10), then the others by their bytes.
    std::vector<std::string> sharing_channels;

    friend bool operator==(const ChannelPlaylistSettings&, const ChannelPlaylistSettings&) = default;
};

// How commercial lists are imported into a channel's days.
struct ChannelAdvSettings {
    std::string channel;
    std::string path_import_adv;    // PathImportAdv, trimmed
    std::string path_import_data;   // PathImportData, trimmed: the external-data import's folder
    std::string jingle_opener;      // AdvJingle_Opener, trimmed: category of the jingle opening a break
    std::string jingle_intermezzo;  // AdvJingle_Intermezzo, trimmed
    std::string jingle_closure;     // AdvJingle_Closure, trimmed
    std::string adv_area;           // AdvArea, untrimmed
    std::string log_main_playout;   // LogMainPlayout, untrimmed
    bool read_filled = false;           // ReadFilled
    bool automatic_import_adv = false;  // AutomaticImportAdv

    friend bool operator==(const ChannelAdvSettings&, const ChannelAdvSettings&) = default;
};

// One row of the alternative table: what the export puts in place of an element.
struct AlternativeRecord {
    std::int64_t id = 0;          // ID
    std::string channel;          // Channel; empty for the common channel
    std::string table_element;    // Table_Element
    std::int64_t id_element = 0;  // Id_Element
    std::string description;      // Description
    std::string table_query;      // TableQuery
    std::string title_query;      // TitleQuery
    std::string category_query;   // CategoryQuery

    friend bool operator==(const AlternativeRecord&, const AlternativeRecord&) = default;
};

// A BLOCKBEGIN note of a stored day: its whole title and the day.
struct BlockBeginNote {
    std::string title;
    domain::Date day;

    friend bool operator==(const BlockBeginNote&, const BlockBeginNote&) = default;
};

// A mirror block of a stored day: the day and the block row's title.
struct MirrorBlock {
    domain::Date day;
    std::string title;

    friend bool operator==(const MirrorBlock&, const MirrorBlock&) = default;
};

}  // namespace nuv::catalog
