#pragma once
// The open day of a channel: its rows in broadcast order over the shared editing core, the
// snapshots of the day that undo and redo walk, the counter of row keys and the stop-set
// settings of its start-time computation. The daily schedule editor, the generator, the
// printout and the playlist import all change a day through these functions and the edits of
// daily_edits.hpp; loading and saving it through the catalog, the snapshot labels and the
// clipboard are the editor's.
//
// Every edit that changes the day ends in finish_edit: keys made unique, the last row not
// chained, the day marked modified and every start time computed again. An edit that changes
// nothing does not run it. Nothing here fails or touches storage.

#include "domain/date.hpp"
#include "schedule/daily/daily_row.hpp"
#include "schedule/editing/row_list.hpp"
#include "schedule/editing/undo_history.hpp"
#include "schedule/timing/timing_item.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::schedule {

namespace daily {

// What a day's row holds beyond its record, for its undo history's bound: its texts, and the
// catalog row of its element as a part shared with the other rows that hold it.
editing::RowMeasure measure_row(const catalog::DailyRow& row);

}  // namespace daily

// One channel's day being edited.
struct DailyPlaylist {
    // The day keeps its 30 last edits, besides the state it was loaded in, as far as they fit
    // in the history's bytes (editing::kMaxUndoBytes beyond the rows as they stand).
    static constexpr std::size_t kSnapshots = 31;

    std::string channel;  // the channel's acronym
    // The day in broadcast order, with the counter of row ids (the first given is 1); its
    // edits, imports and generations leave it at most editing::kMaxRows rows.
    editing::RowList<catalog::DailyRow> rows{editing::RowDocument::Day};
    // Snapshots of the day, oldest first, and the index of the one that matches the rows;
    // they share the rows an edit left as they were, and keep no start times.
    editing::UndoHistory<catalog::DailyRow> undo{kSnapshots, editing::kMaxUndoBytes, daily::measure_row};
    TimeCorrection correction;      // the channel's stop-set settings
    std::int64_t initial_time = 0;  // where the day's computation starts; 0 lets it find it
    std::uint64_t key_counter = 0;  // the keys given so far
    domain::Date date;
    // Whether the day differs from what is stored: set by every edit, cleared when all rows
    // are replaced or the day is saved, and after an undo or redo whether the day stands
    // elsewhere than at the snapshot it was saved in.
    bool modified = false;
};

namespace daily {

using editing::RowId;

// A day without rows or snapshots.
DailyPlaylist new_day(const domain::Date& date, std::string channel, std::int64_t initial_time,
                      std::int64_t correction_mode, bool truncate_intro);

// Every row replaced by `rows`, each with the next row id (generation, import, printout): the
// times computed, the day no longer modified, and the history started again at one unlabelled
// snapshot, whose index (0) is the result and which stands for what is stored.
std::size_t replace_all_rows(DailyPlaylist& day, std::vector<catalog::DailyRow> rows);

// The day as it stands is what is stored: no longer modified, and undoing back to here after
// later edits leaves it unmodified again.
void mark_saved(DailyPlaylist& day);

// The end of every edit that changed the day: a row without a key, or with a key an earlier
// row has in any ASCII case, gets a new one; the last row is not chained; modified; times.
void finish_edit(DailyPlaylist& day);

// Every row's start, end, played part and late mark, and the flags and marks the computation
// corrects, from the day's correction and initial time.
void recompute_start_times(DailyPlaylist& day);

// A key no row of the day has: 32 lower-case hexadecimal digits from the key counter, the
// clock and the day's date, so that keys of other days and other servers differ too.
std::string new_row_key(DailyPlaylist& day);

// A snapshot of the rows after an edit, under the editor's label; what redo could reach goes,
// and the oldest go past 31 snapshots or past the history's bytes. The new snapshot's index.
std::size_t push_undo(DailyPlaylist& day, std::string label);
// The same for a command of the editor: when the history's bytes took old steps, the text
// that tells the user so (editing::undo_steps_dropped) is added to the reply's notes.
std::size_t push_undo(DailyPlaylist& day, std::string label, std::vector<std::string>& notes);

// Back `steps` snapshots (forward when negative). Nothing happens for 0 steps or a target
// outside the history. Restored rows keep their ids; the counter moves past them, so the next
// row still gets an id no row has. The day is modified unless it lands on the saved snapshot.
bool undo(DailyPlaylist& day, std::int64_t steps);

struct UndoLabels {
    std::vector<std::string> undo;  // newest first; the first snapshot's label is never offered
    std::vector<std::string> redo;  // in order
};
UndoLabels undo_labels(const DailyPlaylist& day);

// The positions of the rows with those ids, ascending, without repeats.
std::vector<std::size_t> row_indices(const DailyPlaylist& day, std::span<const RowId> ids);

// A row's chain group: the rows chained into it before and the rows it chains to after, up to
// the first row not chained (or the last row). First and last positions.
struct ChainGroup {
    std::size_t first = 0;
    std::size_t last = 0;
};
ChainGroup chain_group(std::span<const catalog::DailyRow> rows, std::size_t index);

// Whether the row at `index` may be suspended (dropped to meet a stop set) or made adjustable
// (shortened): never a note other than a time signal, never a row chained with a STOPSET.
bool can_suspend(const DailyPlaylist& day, std::size_t index);
bool can_adjust(const DailyPlaylist& day, std::size_t index);

// A note row (table text exactly NOTE) that is not a time signal: it is never adjustable nor
// suspended. And a row whose note is a STOPSET.
bool is_note_other_than_time_signal(const catalog::DailyRow& row);
bool is_stopset_note(const catalog::DailyRow& row);

}  // namespace daily

}  // namespace nuv::schedule
