#pragma once
// The edits of an open clock, one per operation of the clock editor. Rows are named by their
// row ids; ids that no row has are ignored (an operation on none of them answers false or an
// empty list and changes nothing). Positions count from 0 and past the end mean the end. The
// edits that add rows are refused, with nothing changed, past the bound of row documents
// (editing/row_bound.hpp). The editor calls recompute_times (clock_run_times.hpp) after each
// edit.

#include "domain/result.hpp"
#include "schedule/clock/clock_model.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::schedule::clock {

using editing::RowId;

// Inserts the rows at `at` in their order, each with the next row id; their ids in that order.
editing::Bounded<std::vector<RowId>> insert_rows(ClockRows& clock, std::size_t at, std::vector<ClockElement> rows);

// Puts `row` in the place of the row with the id; false (and `row` dropped) when there is none.
// The new row keeps the old one's row id, stored id and channel; an element row also its
// adjustable, suspended and chain flags. A block's begin note renamed renames its end notes,
// and the other way round.
bool replace_row(ClockRows& clock, RowId id, ClockElement row);

// The rows land, in their order, at `at` minus the number of them that stood before `at`.
bool move_rows(ClockRows& clock, std::span<const RowId> ids, std::size_t at);
bool delete_rows(ClockRows& clock, std::span<const RowId> ids);
// Exact copies (row id and stored id included), in list order.
std::vector<ClockElement> copy_rows(const ClockRows& clock, std::span<const RowId> ids);
// Inserts copies with new row ids and stored id 0; a copy without a channel takes `channel`.
editing::Bounded<std::vector<RowId>> paste_rows(ClockRows& clock, const std::vector<ClockElement>& copied,
                                                std::size_t at, std::string_view channel);
// The rows with those ids replaced by pasted copies (as paste_rows), put where the first of
// them stood; their new ids. None when no row has any of the ids: nothing changes then.
editing::Bounded<std::optional<std::vector<RowId>>> substitute_rows(ClockRows& clock, std::span<const RowId> ids,
                                                                    const std::vector<ClockElement>& copied,
                                                                    std::string_view channel);
// The positions of the rows with those ids, ascending, without repeats.
std::vector<std::size_t> row_indices(const ClockRows& clock, std::span<const RowId> ids);

// Chains the row to the next (or unchains it) and gives the rows of the chain its suspended
// flag; plain notes in the chain lose adjustable and suspended instead. The last row cannot be
// chained: false, and so for an unknown id.
bool toggle_chain(ClockRows& clock, RowId id);
// Suspends the row (or not), and with it every row of its chain; plain notes in the chain are
// never suspended. False for an unknown id.
bool toggle_suspended(ClockRows& clock, RowId id);
// When the flag is cleared the marks are read again from the element. False for an unknown id.
bool toggle_modified_by_user(ClockRows& clock, RowId id);
// The flag alone, without any chain rule. False for an unknown id.
bool toggle_adjustable(ClockRows& clock, RowId id);

// The row's execution mode (the editor passes 0 to 9): true when it changed (the user then
// changed the row), false when unchanged or for an unknown id; refused with
// "modalità di esecuzione non permessa per questa riga" when the row does not take the mode.
Result<bool, std::string> set_execution_mode(ClockRows& clock, RowId id, std::uint8_t mode);

}  // namespace nuv::schedule::clock
