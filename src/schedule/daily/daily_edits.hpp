#pragma once
// The edits of an open day, one per operation of the daily schedule editor. Rows are named by
// their row ids; ids that no row has are ignored, and an edit on none of them changes nothing
// (it answers false, none or an empty list). Positions count from 0 and past the end mean the
// end. Every edit that changes the day ends in daily::finish_edit; the editor pushes the undo
// snapshot after it. The edits that add rows are refused, with nothing changed (the key
// counter included), past the bound of row documents (editing/row_bound.hpp).

#include "catalog/tables/row_map.hpp"
#include "domain/result.hpp"
#include "schedule/daily/daily_model.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::schedule::daily {

// Inserts the rows at `at`, in their order, as new rows of the day (new ids and keys, not yet
// stored), in the clock of the row before them; their ids.
editing::Bounded<std::vector<RowId>> insert_rows(DailyPlaylist& day, std::size_t at, std::vector<catalog::DailyRow> rows);

// The row with the id becomes `row` in its place, keeping what belongs to the place rather
// than to the element: its ids, key, timing flags, clock and show data the new row lacks.
bool replace_row(DailyPlaylist& day, RowId id, catalog::DailyRow row);

// The rows land, in their order, at `at` minus the number of them that stood before `at`.
bool move_rows(DailyPlaylist& day, std::span<const RowId> ids, std::size_t at);

// The rows taken out, in day order.
std::vector<catalog::DailyRow> delete_rows(DailyPlaylist& day, std::span<const RowId> ids);

// Copies of the rows, in day order; the day does not change.
std::vector<catalog::DailyRow> copy_rows(const DailyPlaylist& day, std::span<const RowId> ids);

// Inserts copies of `copied` at `at` as new rows, in the clock of the row before them. Rows
// copied from another channel's day (`source_channel`, any ASCII case) go in only when they
// belong to no channel (notes): the elements of one channel are not another's. The new ids.
editing::Bounded<std::vector<RowId>> paste_rows(DailyPlaylist& day, const std::vector<catalog::DailyRow>& copied,
                                                std::string_view source_channel, std::size_t at);

// Pastes `copied` after the last of the rows, then deletes them; the pasted rows' ids. Empty,
// and nothing changes, when no row has any of the ids.
editing::Bounded<std::vector<RowId>> substitute_rows(DailyPlaylist& day, std::span<const RowId> ids,
                                                     const std::vector<catalog::DailyRow>& copied,
                                                     std::string_view source_channel);

// The flags of a row. Adjustable and suspended only where can_adjust and can_suspend allow;
// suspended and chain carry the row's group along. The last row cannot be chained.
bool toggle_adjustable(DailyPlaylist& day, RowId id);
bool toggle_suspended(DailyPlaylist& day, RowId id);
bool toggle_chain(DailyPlaylist& day, RowId id);
bool toggle_modified_by_user(DailyPlaylist& day, RowId id);
// Bit 0 of the row's check_bit: generation ignores the row's validity hours and months.
bool toggle_ignore_hour_month(DailyPlaylist& day, RowId id);

// The row's execution mode: true when it changed (the user then changed the row), false when
// unchanged or for an unknown id; refused with "modalità di esecuzione non permessa per questa
// riga" when the row's table does not take the mode.
Result<bool, std::string> set_execution_mode(DailyPlaylist& day, RowId id, std::uint8_t mode);

// A one-second STOPSET note where the row starts, inserted before it; the note's id.
editing::Bounded<std::optional<RowId>> insert_stopset(DailyPlaylist& day, RowId id);

// Makes the day start at `time` with a TIMESET note at the top (the one there is rewritten);
// nothing when the day is empty or already starts within 999 ms of the time. The TIMESET
// row's id when the day changed.
editing::Bounded<std::optional<RowId>> align_day(DailyPlaylist& day, std::int64_t time);

// The element's current catalog row for a row of the day, held for sharing: the rows of a day
// that play one element all take that one map. Null when the catalog has none.
using ElementRowLookup = std::function<std::shared_ptr<const catalog::RowMap>(const catalog::DailyRow&)>;

// Every element row takes its element's current title, length, files and marks from the
// catalog (the marks and length only when the user did not change them; a generated row keeps
// its generation mark in place of the radio file). Whether a stored field changed: only then
// does the edit end in finish_edit, so a refresh that finds the catalog as the day has it
// leaves the day unmodified. Every row holds its element's fresh catalog row either way.
bool refresh_rows(DailyPlaylist& day, const ElementRowLookup& lookup);

}  // namespace nuv::schedule::daily
