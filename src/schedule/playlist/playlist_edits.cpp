/*
 * Carries out the edits of an open playlist on its row list: an edit finds its rows by id, changes
 * them and then goes through mark_changed, which sets the modified flag and computes the times
 * again. Edits that move, delete or paste rows go through settle_intermissions instead, because
 * they can put a run at the top of the list or next to another row or run. An edit that finds
 * nothing to do returns before either of them, so the flag and the times stay as they were.
 */
#include "schedule/playlist/playlist_edits.hpp"

#include "domain/saturating.hpp"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

namespace nuv::schedule::playlist {

using catalog::TableKind;

namespace {

// Needed after a change of flags or marks too, not just of rows: the start times depend on them,
// and the bounds of intermission runs are taken from those start times.
void mark_changed(PlaylistRows& playlist) {
    playlist.modified = true;
    recompute_times(playlist);
}

// After rows moved, left or came in: the first row cannot interrupt anything, so it leaves
// its run; then, with the new times, every run keeps its start within the row it interrupts
// and its rows agree on it (two runs that now meet become one).
void settle_intermissions(PlaylistRows& playlist) {
    std::span<PlaylistRow> rows = playlist.rows.mutable_rows();
    // When the front row leaves its run, the run rows behind it remain a run, which now interrupts
    // the front row.
    if (!rows.empty()) {
        rows.front().intermissiontype = false;
        rows.front().intermissionstartat = 0;
    }
    // Must come before the loop: fix_intermissions_after measures spans from run_time, which still
    // holds the values from before the edit until this call.
    mark_changed(playlist);
    for (std::size_t k = 0; k < playlist.rows.size(); ++k)
        if (!playlist.rows[k].intermissiontype) fix_intermissions_after(playlist, k);
}

// The first row of the run the row at i belongs to.
std::size_t run_first(std::span<const PlaylistRow> rows, std::size_t i) {
    while (i > 0 && rows[i - 1].intermissiontype) --i;
    // The flag of the row at i is not looked at, so the answer is i itself whenever the row before
    // it is in no run.
    return i;
}

// The bound of a run's start: the span of the row it interrupts, and never below 0, even
// when the run's first row starts before that row does.
std::int64_t start_bound(std::int64_t span) { return std::max<std::int64_t>(span, 0); }

// A row without a catalog row, or whose channel is missing or empty, counts as belonging to any
// channel, so notes can be pasted everywhere.
bool of_other_channel(const PlaylistRow& row, std::string_view channel) {
    if (!row.row) return false;
    const auto found = row.row->find("channel");
    return found != row.row->end() && !found->second.empty() && found->second != channel;
}

}  // namespace

editing::Bounded<std::vector<RowId>> insert_rows(PlaylistRows& playlist, std::size_t at,
                                                 std::vector<ElementToAdd> elements) {
    std::vector<PlaylistRow> entering;
    entering.reserve(elements.size());
    // The playout plays the Filler's elements in turn: the same one twice gains nothing. The
    // elements held are looked up in a set, as a Filler may hold thousands.
    std::set<std::pair<std::string, std::int64_t>> held;
    // For an ordinary playlist the set stays empty and is never asked, so the same element may be
    // added repeatedly.
    if (playlist.filler)
        for (const PlaylistRow& row : playlist.rows.rows()) held.emplace(row.table_element.text(), row.id_element);
    for (auto& [table, catalog_row] : elements) {
        PlaylistRow row = element_row(table, std::move(catalog_row), playlist.filler);
        // The emplace both tests and records the element, so the second of two equal elements in
        // the same call is dropped too.
        if (playlist.filler && !held.emplace(row.table_element.text(), row.id_element).second) continue;
        entering.push_back(std::move(row));
    }
    // Happens when no elements were given or the Filler held them all; the playlist then does not
    // count as modified.
    if (entering.empty()) return std::vector<RowId>();
    // A refusal by the row bound returns from here, before mark_changed.
    std::vector<RowId> ids = NUV_TRY(playlist.rows.insert(at, std::move(entering)));
    mark_changed(playlist);
    return ids;
}

bool replace_row(PlaylistRows& playlist, RowId id, std::string_view table, catalog::RowMap row) {
    const PlaylistRow* old = playlist.rows.find(id);
    if (old == nullptr) return false;
    PlaylistRow replacement = element_row(table, std::move(row), playlist.filler);
    // The row's place in its run is copied while old still points at the row about to be replaced.
    // The stored integer goes along with the flag, so that a 2 or 3 read from the table can still
    // be written back.
    replacement.intermissiontype = old->intermissiontype;
    replacement.intermission_stored = old->intermission_stored;
    replacement.intermissionstartat = old->intermissionstartat;
    playlist.rows.replace(id, std::move(replacement));
    mark_changed(playlist);
    return true;
}

bool move_rows(PlaylistRows& playlist, std::span<const RowId> ids, std::size_t at) {
    if (!playlist.rows.move(ids, at)) return false;
    settle_intermissions(playlist);
    return true;
}

bool delete_rows(PlaylistRows& playlist, std::span<const RowId> ids) {
    if (playlist.rows.remove(ids).empty()) return false;
    settle_intermissions(playlist);
    return true;
}

std::vector<PlaylistRow> copy_rows(const PlaylistRows& playlist, std::span<const RowId> ids) {
    return playlist.rows.copy(ids);
}

editing::Bounded<std::vector<RowId>> paste_rows(PlaylistRows& playlist, const std::vector<PlaylistRow>& copied,
                                                std::size_t at, std::string_view channel) {
    std::vector<RowId> ids = NUV_TRY(playlist.rows.paste(
        at, copied, [channel](const PlaylistRow& row) { return !of_other_channel(row, channel); }, [](PlaylistRow&) {}));
    // The ids are empty when every copy was left out because of its channel, and then nothing has
    // changed.
    if (!ids.empty()) settle_intermissions(playlist);
    return ids;
}

std::vector<std::size_t> row_indices(const PlaylistRows& playlist, std::span<const RowId> ids) {
    return playlist.rows.positions(ids);
}

bool toggle_adjustable(PlaylistRows& playlist, RowId id) {
    const PlaylistRow* row = playlist.rows.find(id);
    // The kind is checked before the flip, so a refused row keeps its flag.
    if (row == nullptr || catalog::table_kind(row->table_element) != TableKind::Media) return false;
    playlist.rows.flip(id, &PlaylistRow::adjustable);
    mark_changed(playlist);
    return true;
}

bool toggle_chain(PlaylistRows& playlist, RowId id) {
    if (!playlist.rows.flip(id, &PlaylistRow::chain)) return false;
    mark_changed(playlist);
    return true;
}

bool toggle_modified_by_user(PlaylistRows& playlist, RowId id) {
    PlaylistRow* row = playlist.rows.find(id);
    if (row == nullptr) return false;
    row->modified_by_user = !row->modified_by_user;
    // Clearing the flag also gives up an execution mode the user chose, as it is one of the marks.
    // A row without a catalog row has nothing to read again and keeps its marks.
    if (!row->modified_by_user && row->row) row->marks = catalog::mark_fields(*row->row);
    mark_changed(playlist);
    return true;
}

Result<bool, std::string> set_execution_mode(PlaylistRows& playlist, RowId id, std::uint8_t mode) {
    PlaylistRow* row = playlist.rows.find(id);
    if (row == nullptr) return false;
    const catalog::ExecutionModes allowed = catalog::allowed_execution_modes(row->table_element);
    // Checked before the comparison with the present mode, so a mode the table does not take is
    // refused even when the row already has it.
    if (std::find(allowed.begin(), allowed.end(), mode) == allowed.end())
        return fail(std::string("modalità di esecuzione non permessa per questa riga"));
    if (row->marks.executionmode == mode) return false;
    row->marks.executionmode = mode;
    // Without this flag the timing would go on using the catalog row's marks and ignore the new
    // mode, and the next load would overwrite it on a media row.
    row->modified_by_user = true;
    mark_changed(playlist);
    return true;
}

Result<bool, std::string> toggle_intermission(PlaylistRows& playlist, RowId id) {
    const auto index = playlist.rows.index_of(id);
    if (!index) return false;
    const std::size_t i = *index;
    if (i == 0) return fail(std::string("la prima riga non può essere un intervallo"));
    std::span<PlaylistRow> rows = playlist.rows.mutable_rows();
    PlaylistRow& row = rows[i];
    bool starts_run = false;
    if (row.intermissiontype) {
        // Run rows below this one stay flagged and now form a run that interrupts this row.
        row.intermissiontype = false;
        row.intermissionstartat = 0;
    } else {
        row.intermissiontype = true;
        if (rows[i - 1].intermissiontype) {
            row.intermissionstartat = rows[i - 1].intermissionstartat;
        } else {
            // The row becomes the head of the run below it and takes over that run's start: if the
            // next row's run starts at 60,000, this row gets 60,000 as well. With no run below,
            // the start it already holds is kept.
            if (i + 1 < rows.size() && rows[i + 1].intermissiontype)
                row.intermissionstartat = rows[i + 1].intermissionstartat;
            starts_run = true;
        }
    }
    mark_changed(playlist);
    return starts_run;
}

std::int64_t row_intermission_length(const PlaylistRows& playlist, RowId id) {
    const auto index = playlist.rows.index_of(id);
    if (!index) return 0;
    const std::span<const PlaylistRow> rows = playlist.rows.rows();
    const std::size_t first = run_first(rows, *index);
    if (first == 0) return 0;
    // The span is measured from start to start, not to the row's own end: a row starting at
    // 100,000 before a run starting at 340,000 gives 240,000. It can be negative, which
    // start_bound turns into 0 for callers that clamp.
    return domain::sat_sub(rows[first].run_time, rows[first - 1].run_time);
}

bool set_intermission_start(PlaylistRows& playlist, RowId id, std::int64_t start) {
    const auto index = playlist.rows.index_of(id);
    if (!index || !playlist.rows[*index].intermissiontype) return false;
    // With a span of 240,000, a start of 300,000 is held at 240,000. Asking for 300,000 again then
    // answers false, because the held value is what gets compared.
    const std::int64_t held = std::clamp<std::int64_t>(start, 0, start_bound(row_intermission_length(playlist, id)));
    if (held == playlist.rows[*index].intermissionstartat) return false;
    std::span<PlaylistRow> rows = playlist.rows.mutable_rows();
    // Begins at the head of the run, as the id may name any row in it.
    for (std::size_t r = run_first(rows, *index); r < rows.size() && rows[r].intermissiontype; ++r)
        rows[r].intermissionstartat = held;
    mark_changed(playlist);
    return true;
}

// Expects current run times and neither computes them nor sets modified; that is left to the
// caller.
void fix_intermissions_after(PlaylistRows& playlist, std::size_t position) {
    std::span<PlaylistRow> rows = playlist.rows.mutable_rows();
    if (position + 1 >= rows.size()) return;
    const std::int64_t bound = start_bound(domain::sat_sub(rows[position + 1].run_time, rows[position].run_time));
    // Ends at once when the next row is in no run. Rows are visited in list order, so a later row
    // is compared with a predecessor that has already been held to the bound.
    for (std::size_t r = position + 1; r < rows.size() && rows[r].intermissiontype; ++r) {
        if (rows[r].intermissionstartat > bound)
            rows[r].intermissionstartat = bound;
        else if (r > position + 1 && rows[r].intermissionstartat != rows[r - 1].intermissionstartat)
            rows[r].intermissionstartat = rows[r - 1].intermissionstartat;
    }
}

}  // namespace nuv::schedule::playlist
