#pragma once
// A manual playlist as the catalog stores it: a hand-made list of elements and notes of one
// channel, a head row (manual_playlist) and one row per position (manual_playlist_detail,
// linked by ID_Parent). A channel's playlist described "#FILL LIST#" is its Filler, the list
// the playout fills gaps with. The desktop program, the playout system and the server share
// these tables; the playlist editor reads and saves playlists in these records. Lengths and
// times are milliseconds.

#include "catalog/tables/log_entry.hpp"
#include "catalog/tables/row_map.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {

// The description of a channel's Filler.
inline constexpr std::string_view kFillerDescription = "#FILL LIST#";

// One row of a playlist; its place in the list is its position. The same record goes back to
// the save, which writes every field as it is.
struct ManualPlaylistRow {
    RowTable table_element;  // the element's table as stored, read once; a note's own marker
    std::int64_t id_element = 0;  // 0 for a row that plays no catalog row
    std::string title;
    std::string note;
    std::string category;
    std::int64_t duration = 0;
    MarkFields marks;  // the row's own copy of the element's marks
    std::int64_t intermission_start_at = 0;  // on the clock of the rows' start times
    bool adjustable = false;
    bool chain = false;
    bool modified_by_user = false;
    // IntermissionType as stored, none for NULL. Only 1 makes an intermission; the desktop
    // program also writes 2 and 3, which are none here but must reach the table again as
    // they were, so the value is kept and written back unchanged. A new row holds 0; the
    // user's marking or unmarking goes through set_intermission, which stores 1 or 0.
    std::optional<std::int64_t> intermission_type = 0;

    bool intermission() const { return intermission_type == 1; }
    void set_intermission(bool on) { intermission_type = on ? 1 : 0; }

    friend bool operator==(const ManualPlaylistRow&, const ManualPlaylistRow&) = default;
};

// A row with the catalog row it plays: every column under its lower-case name as stored text
// (the playlists' row maps); none for a note, an element gone or a table the database lacks.
struct ManualPlaylistItem {
    ManualPlaylistRow row;
    std::optional<RowMap> element;

    friend bool operator==(const ManualPlaylistItem&, const ManualPlaylistItem&) = default;
};

// One playlist with its rows, by Position then ID.
struct ManualPlaylistRecord {
    std::int64_t id = 0;
    std::string channel;  // the acronym as stored; empty for the common channel
    std::string description;
    std::int64_t duration = 0;  // the whole playlist's, as stored
    std::optional<domain::DateTime> creation_date;
    std::optional<domain::DateTime> modify_date;
    std::vector<ManualPlaylistItem> items;

    friend bool operator==(const ManualPlaylistRecord&, const ManualPlaylistRecord&) = default;
};

// A playlist to store: its head and all its rows in order. Borrows from the caller.
struct ManualPlaylistSave {
    std::optional<std::int64_t> id;  // none for a new playlist
    std::string_view channel;        // empty for the common channel; a new playlist's Channel
    std::string_view description;
    std::span<const ManualPlaylistRow> rows;
    std::string_view updater;   // who changed the tables (the computer's name)
    std::int64_t duration = 0;  // the whole playlist's length
    // The command of the marker updater's notices; none writes no notice.
    std::optional<std::string_view> marker_command;
    domain::DateTime creation_date;  // a new playlist's
    domain::DateTime modify_date;    // local time of the save
    bool filler = false;  // the channel's Filler: saved without rows, it is deleted
};

struct ManualPlaylistSaveOutcome {
    // The head inserted or modified, then its deletion when an empty Filler was deleted.
    std::vector<LogEntry> log;
    std::int64_t id = 0;        // the playlist's (a new one's as assigned); 0 for a deleted Filler
    std::uint64_t notices = 0;  // table_commands rows written

    friend bool operator==(const ManualPlaylistSaveOutcome&, const ManualPlaylistSaveOutcome&) = default;
};

}  // namespace nuv::catalog
