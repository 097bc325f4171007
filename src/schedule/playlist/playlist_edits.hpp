#pragma once
// The edits of an open manual playlist or Filler, one per operation of the playlist editor.
// Rows are named by their row ids; ids that no row has are ignored (an operation on none of
// them answers false or an empty list and changes nothing). Positions count from 0 and past
// the end mean the end. Every edit that changes rows sets modified and computes the times
// again itself. The edits that add rows are refused, with nothing changed, past the bound of
// row documents (editing/row_bound.hpp).

#include "domain/result.hpp"
#include "schedule/playlist/playlist_model.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::schedule::playlist {

using editing::RowId;

// An element to add: its table (channel, "_", table name) and its catalog row.
using ElementToAdd = std::pair<std::string, catalog::RowMap>;

// Inserts element rows at `at`, in their order; their new row ids. Rows entering the Filler
// are adjustable (media rows), and an element the Filler already holds (same id and exactly
// the same table text, rows of this call included) is left out.
editing::Bounded<std::vector<RowId>> insert_rows(PlaylistRows& playlist, std::size_t at,
                                                 std::vector<ElementToAdd> elements);

// The row with the id becomes a new row of the element, keeping its row id and its place in an
// intermission run, nothing else. False (and the catalog row dropped) when no row has the id.
bool replace_row(PlaylistRows& playlist, RowId id, std::string_view table, catalog::RowMap row);

// The rows land, in their order, at `at` minus the number of them that stood before `at`.
bool move_rows(PlaylistRows& playlist, std::span<const RowId> ids, std::size_t at);
bool delete_rows(PlaylistRows& playlist, std::span<const RowId> ids);
// Exact copies, in list order.
std::vector<PlaylistRow> copy_rows(const PlaylistRows& playlist, std::span<const RowId> ids);
// Inserts whole copies at `at`, each with a new row id; a copy whose element belongs to
// another channel (its catalog row's "channel" is set and is not `channel`) is left out.
editing::Bounded<std::vector<RowId>> paste_rows(PlaylistRows& playlist, const std::vector<PlaylistRow>& copied,
                                                std::size_t at, std::string_view channel);
// The positions of the rows with those ids, ascending, without repeats.
std::vector<std::size_t> row_indices(const PlaylistRows& playlist, std::span<const RowId> ids);

// Only a media row can be adjustable: false for any other row.
bool toggle_adjustable(PlaylistRows& playlist, RowId id);
bool toggle_chain(PlaylistRows& playlist, RowId id);
// When the flag is cleared the marks are read again from the element's catalog row.
bool toggle_modified_by_user(PlaylistRows& playlist, RowId id);
// The row's execution mode: true when it changed (the user then changed the row), false when
// unchanged or for an unknown id; refused with "modalità di esecuzione non permessa per questa
// riga" when the row's table does not take the mode.
Result<bool, std::string> set_execution_mode(PlaylistRows& playlist, RowId id, std::uint8_t mode);

// Puts the row into an intermission run or takes it out. True when the row now starts a run
// (the editor then asks where it starts); false when it left a run, joined the run before it,
// or for an unknown id. Refused with "la prima riga non può essere un intervallo" on the first
// row.
Result<bool, std::string> toggle_intermission(PlaylistRows& playlist, RowId id);
// Where the row's run starts inside the row before the run, held between 0 and that row's
// span (0 when the span is negative); set on every row of the run. False when the row is in no
// run or the value does not change.
bool set_intermission_start(PlaylistRows& playlist, RowId id, std::int64_t start);
// The span of the row before the row's intermission run (for a row in no run, of the row
// before it); 0 when the run begins the list or no row has the id.
std::int64_t row_intermission_length(const PlaylistRows& playlist, RowId id);
// For the row at `position`, in no run: the run that follows it gets starts within the row's
// span, and each later row of the run the start of the row before it.
void fix_intermissions_after(PlaylistRows& playlist, std::size_t position);

}  // namespace nuv::schedule::playlist
