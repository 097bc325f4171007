/*
 * Builds playlist rows from catalog elements or stored rows and keeps their computed times.
 * recompute_times is the centre: it turns the rows into timing items based on the playlist's time
 * of day, lets the start-time computation fill them, and copies the results back counted from the
 * playlist's start. Loading and changing the start time both end in it, and total_length reads
 * what it left in the rows, so it must have run after the last change.
 */
#include "schedule/playlist/playlist_model.hpp"

#include "catalog/tables/row_readers.hpp"
#include "domain/saturating.hpp"
#include "schedule/timing/start_times.hpp"

#include <algorithm>
#include <span>
#include <utility>

namespace nuv::schedule::playlist {

using catalog::row_int;
using catalog::row_text;
using catalog::TableKind;
using domain::sat_add;
using domain::sat_sub;

namespace {

// The marks that time the row: its own once the user changed them, else its element's; none
// for a row with neither.
std::optional<catalog::MarkFields> timing_marks(const PlaylistRow& row) {
    if (row.modified_by_user) return row.marks;
    if (row.row) return catalog::mark_fields(*row.row);
    return std::nullopt;
}

TimingItem item_of(const PlaylistRow& row, std::int64_t start_time) {
    TimingItem item;
    item.table_element = row.table_element.text();
    item.adjustable = row.adjustable;
    item.chain = row.chain;
    item.base_time = start_time;
    const TableKind kind = catalog::table_kind(row.table_element);
    // A note carries its text, length and marks in the row itself, so it returns before the
    // catalog row and the modified_by_user choice come into play.
    if (kind == TableKind::Note) {
        item.title = row.title;
        item.note = row.note;
        item.duration = row.duration;
        item.mark_in = row.marks.markin;
        item.mark_out = row.marks.markout;
        return item;
    }
    if (row.row) {
        const catalog::RowMap& element = *row.row;
        // Automation tables keep the shown title in the "name" column.
        item.title = row_text(element, kind == TableKind::Automation ? "name" : "title");
        item.note = row_text(element, "note");
        item.duration = row_int(element, "duration");
    } else {
        item.title = row.title;
    }
    if (const auto marks = timing_marks(row)) set_item_marks(item, *marks);
    return item;
}

}  // namespace

void read_intermission_type(PlaylistRow& row, std::int64_t stored) {
    row.intermission_stored = stored;
    row.intermissiontype = stored == 1;
}

std::int64_t stored_intermission_type(const PlaylistRow& row) {
    // A stored 2 gives a cleared flag and goes back as 2. Once the user sets the flag it is stored
    // as 1, and clearing it again brings the 2 back; a stored 1 that is cleared becomes 0.
    if (row.intermissiontype == (row.intermission_stored == 1)) return row.intermission_stored;
    return row.intermissiontype ? 1 : 0;
}

PlaylistRow element_row(std::string_view table, catalog::RowMap row, bool adjustable) {
    PlaylistRow element;
    element.table_element = std::string(table);
    element.id_element = row_int(row, "id");
    if (catalog::table_kind(table) == TableKind::Media) {
        element.adjustable = adjustable;
        element.marks = catalog::mark_fields(row);
    }
    // Moved last, because the id and the marks above are read from it.
    element.row = std::move(row);
    return element;
}

void load_rows(PlaylistRows& playlist, std::vector<PlaylistRow> stored) {
    for (PlaylistRow& row : stored) {
        row.run_time = 0;
        row.run_time_end = 0;
        row.on_air_mark_in = 0;
        row.on_air_mark_out = 0;
        // Picks up marks changed in the catalog since the row was stored, while marks the user set
        // on this row are kept.
        if (row.row && !row.modified_by_user && catalog::table_kind(row.table_element) == TableKind::Media)
            row.marks = catalog::mark_fields(*row.row);
    }
    playlist.rows.replace_all(std::move(stored));
    recompute_times(playlist);
    playlist.modified = false;
}

void set_start_time(PlaylistRows& playlist, std::int64_t start_time) {
    playlist.start_time = std::clamp<std::int64_t>(start_time, 0, kLastStartTime);
    recompute_times(playlist);
}

std::vector<TimingItem> timing_items(const PlaylistRows& playlist) {
    std::vector<TimingItem> items;
    items.reserve(playlist.rows.size());
    for (const PlaylistRow& row : playlist.rows.rows()) items.push_back(item_of(row, playlist.start_time));
    return items;
}

void recompute_times(PlaylistRows& playlist) {
    std::vector<TimingItem> items = timing_items(playlist);
    // The items are timed in time of day: with a start of 36,000,000, a row that begins three
    // minutes in comes back as 36,180,000 and is kept below as 180,000.
    if (!items.empty()) runtime::compute_start_times(playlist.correction, items, 0, playlist.start_time);

    std::span<PlaylistRow> rows = playlist.rows.mutable_rows();
    std::int64_t length = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        PlaylistRow& row = rows[i];
        // Relies on timing_items giving exactly one item per row in list order.
        const TimingItem& item = items[i];
        row.run_time = sat_sub(item.run_time, playlist.start_time);
        row.run_time_end = sat_sub(item.run_time_end, playlist.start_time);
        // Not shifted by the start time, as these are positions inside the media.
        row.on_air_mark_in = item.on_air_mark_in;
        row.on_air_mark_out = item.on_air_mark_out;
        // The largest end is taken because the last row need not be the one that ends last.
        length = std::max(length, row.run_time_end);
        // The mode comes from the marks that timed the row, which are the catalog row's while the
        // user has not changed them. For such a row the marks written below do not feed the next
        // computation.
        const auto marks = timing_marks(row);
        if (!marks || marks->executionmode != catalog::ModeAutoVoiceOver) continue;
        // An auto voice over plays the part the computation found for it, and is shown so.
        row.marks.mixin = item.mix_in;
        row.marks.mixout = item.mix_out;
        row.marks.markin = item.on_air_mark_in;
        row.marks.markout = item.on_air_mark_out;
    }
    playlist.length = length;
}

std::int64_t total_length(const PlaylistRows& playlist) {
    if (playlist.rows.empty()) return 0;
    const PlaylistRow& first = playlist.rows.rows().front();
    const PlaylistRow& last = playlist.rows.rows().back();
    if (last.marks.executionmode == catalog::ModeBackground) return sat_sub(last.run_time, first.run_time);
    // A played part that comes out negative counts as 0. With the first row at 0 and the last
    // starting at 600,000 and playing from 5,000 to 65,000, the total is 660,000.
    const std::int64_t played = sat_sub(last.on_air_mark_out, last.on_air_mark_in);
    return sat_sub(sat_add(last.run_time, std::max<std::int64_t>(played, 0)), first.run_time);
}

}  // namespace nuv::schedule::playlist
