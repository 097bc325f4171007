#pragma once
// The manual playlist being edited, or the channel's Filler: a hand-made list of elements and
// notes that starts at a chosen time of day. The playlist editor owns one PlaylistRows per
// open playlist; its edits are in playlist_edits.hpp. Every edit ends with recompute_times,
// which gives each row its start and end counted from the playlist's start time.
//
// On cinema channels consecutive rows may form an intermission run: they interrupt the row
// before the run, starting `intermissionstartat` into it. The first row never belongs to a run.
//
// Nothing here fails on odd stored data: a malformed column reads as 0 or empty.

#include "catalog/tables/row_map.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "schedule/editing/row_clipboard.hpp"
#include "schedule/editing/row_list.hpp"
#include "schedule/timing/timing_item.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::schedule {

// One row of a manual playlist. Times and lengths are milliseconds.
struct PlaylistRow {
    catalog::RowTable table_element;  // the element's table (prefix, "_", table name), or a note table
    std::string title;          // a note's text, or the title of an element without catalog row
    std::string note;           // a note row's note text
    std::string category;
    std::int64_t id_element = 0;
    std::int64_t duration = 0;  // a note row's length
    catalog::MarkFields marks;  // the row's own; they count instead of the catalog row's when modified_by_user
    // For a row of an intermission run: where the run starts inside the row before the run.
    std::int64_t intermissionstartat = 0;
    bool adjustable = false;  // may be shortened to meet a stop set
    bool chain = false;       // chained to the next row
    bool modified_by_user = false;  // the user changed the marks or the execution mode
    bool intermissiontype = false;  // the row belongs to an intermission run
    // The IntermissionType column as it was read: 1 is an intermission; 2 and 3, which the
    // desktop program writes, are not, and must reach the table again as they were. See
    // stored_intermission_type.
    std::int64_t intermission_stored = 0;
    editing::RowId row_id = 0;
    std::optional<catalog::RowMap> row;  // the element's catalog row; none for notes and missing elements
    // Computed, counted from the playlist's start time: the shown start and end, and the
    // played part of the media.
    std::int64_t run_time = 0;
    std::int64_t run_time_end = 0;
    std::int64_t on_air_mark_in = 0;
    std::int64_t on_air_mark_out = 0;

    bool operator==(const PlaylistRow&) const = default;
};

// An open manual playlist or Filler.
struct PlaylistRows {
    editing::RowList<PlaylistRow> rows{editing::RowDocument::Playlist};
    TimeCorrection correction;    // the channel's, given when the playlist opens
    std::int64_t start_time = 0;  // time of day, 0 ... 86,399,999
    std::int64_t length = 0;      // computed: the largest row end, at least 0
    bool filler = false;
    bool modified = false;  // set by every edit, cleared by load_rows
};

// Per session, the rows last copied or cut in any of its playlist tabs.
using PlaylistClipboard = editing::RowClipboard<PlaylistRow>;

namespace playlist {

inline constexpr std::int64_t kLastStartTime = 86'399'999;

// The intermission flag of a stored IntermissionType: only 1 is an intermission.
void read_intermission_type(PlaylistRow& row, std::int64_t stored);
// The IntermissionType to store for the row: the integer it was read with while its flag still
// says what that integer said (so a 2 or 3 goes back unchanged), else 1 or 0.
std::int64_t stored_intermission_type(const PlaylistRow& row);

// A new row for the element `row` of the table; the catalog row is kept. A media row takes the
// catalog row's marks and the given adjustable flag; a note or automation row neither.
PlaylistRow element_row(std::string_view table, catalog::RowMap row, bool adjustable);

// Every row replaced by the stored rows (their stored fields and catalog rows; computed fields
// and row ids are not read): each takes the next row id, and a media row with a catalog row
// that the user did not change reads its marks again from it. Then the times are computed and
// modified is cleared. Used to open the playlist and to refresh it.
void load_rows(PlaylistRows& playlist, std::vector<PlaylistRow> stored);

// The start time held to 0 ... 86,399,999, then the times computed again; the modified flag
// stays as it was (a start time is not an edit of the rows).
void set_start_time(PlaylistRows& playlist, std::int64_t start_time);

// One timing item per row, in order, as the start-time computation takes them.
std::vector<TimingItem> timing_items(const PlaylistRows& playlist);

// Each row's start, end and played part from the start-time computation, the marks of auto
// voice over rows (mode 6) from its results, and the playlist's length.
void recompute_times(PlaylistRows& playlist);

// The playing length of the list: from the first row's start to the end of the played part of
// the last, or to the last row's start when it plays in the background (mode 7); 0 when empty.
std::int64_t total_length(const PlaylistRows& playlist);

}  // namespace playlist

}  // namespace nuv::schedule
