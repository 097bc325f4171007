/*
 * Carries out the clock editor's operations on an open clock, finding rows by row id and leaving
 * list handling to the clock's row list. On top of that it keeps three rules: rows joined in a
 * chain share the suspended state, the begin and end notes of a block share a name, and marks
 * changed by the user are flagged so that they are not read again from the catalog. Positions and
 * running times are not updated here, so recompute_times has to follow an edit.
 */
#include "schedule/clock/clock_row_edits.hpp"

#include "catalog/tables/table_kinds.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace nuv::schedule::clock {

namespace {

// The first row of the chain the row at i belongs to: back while the row before is chained.
std::size_t chain_first(std::span<const ClockElement> rows, std::size_t i) {
    while (i > 0 && rows[i - 1].chain) --i;
    // The chain flag joins a row to the next one, so the last member of a chain has it clear. With
    // flags 0 1 1 0 and i = 3, the walk passes 2 and stops at 1, because row 0 is not chained.
    return i;
}

// The last row of a chain that goes on after the row at i: the first later row that is not
// chained, or the last row.
std::size_t chain_last_after(std::span<const ClockElement> rows, std::size_t i) {
    // The first unchained row still belongs to the chain, as the row before it points to it: flags
    // 0 1 1 0 and i = 1 give 3.
    for (std::size_t j = i + 1; j < rows.size(); ++j)
        if (!rows[j].chain) return j;
    // Reached when the flags run on to the end of the list. The list must not be empty here, or
    // the subtraction would wrap; callers pass the index of an existing row.
    return rows.size() - 1;
}

// Only element rows carry their predecessor's flags: a note or a block is a row of its own.
bool takes_old_flags(const ClockElement& row) {
    // A row without a table is excluded as well and keeps the flags it came with.
    return !row.table_element.empty() &&
           catalog::element_table_class(row.table_element) != catalog::TableClass::Note &&
           !catalog::is_blocks_table(row.table_element);
}

// A block's begin note and its end notes share the block's name: renaming one renames the
// others, whichever was edited.
void rename_block_partners(std::span<ClockElement> rows, const ClockElement& old_row, const ClockElement& new_row) {
    if (!is_note_row(old_row)) return;
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 2> pairs = {{
        {"BLOCKBEGIN", "BLOCKEND"},
        {"BLOCKEND", "BLOCKBEGIN"},
    }};
    for (const auto& [edited, partner] : pairs) {
        const std::string prefix = std::string(edited) + " ";
        // The prefix ends in a space, so a bare BLOCKBEGIN without a name renames nothing. Old and
        // new row must be the same kind of note; turning a begin note into something else leaves
        // its partners alone.
        if (!old_row.title.starts_with(prefix) || !new_row.title.starts_with(prefix) ||
            !new_row.note.starts_with(edited))
            continue;
        // Renaming "BLOCKBEGIN News" to "BLOCKBEGIN Sport" looks for "BLOCKEND News" and makes it
        // "BLOCKEND Sport".
        const std::string old_partner = std::string(partner) + " " + old_row.title.substr(prefix.size());
        const std::string new_partner = std::string(partner) + " " + new_row.title.substr(prefix.size());
        // Goes on after a hit, since one begin note can have several end notes. Partners are found
        // by exact title in the whole clock, not by position.
        for (ClockElement& row : rows) {
            if (!is_note_row(row) || row.title != old_partner) continue;
            row.title = new_partner;
            row.note = new_partner;
        }
    }
}

}  // namespace

editing::Bounded<std::vector<RowId>> insert_rows(ClockRows& clock, std::size_t at, std::vector<ClockElement> rows) {
    return clock.rows.insert(at, std::move(rows));
}

bool replace_row(ClockRows& clock, RowId id, ClockElement row) {
    ClockElement* old = clock.rows.find(id);
    if (old == nullptr) return false;
    // Identity is copied from the old row before the exchange below overwrites it; with the stored
    // id kept, the new row still stands for the same saved row.
    row.id = old->id;
    row.channel = old->channel;
    if (takes_old_flags(row)) {
        row.adjustable = old->adjustable;
        row.suspended = old->suspended;
        row.chain = old->chain;
    }
    // The old row is taken out by value because `old` points into the list and shows the new row
    // from here on, while the renaming needs both titles.
    ClockElement old_row = std::exchange(*old, std::move(row));
    old->row_id = id;
    rename_block_partners(clock.rows.mutable_rows(), old_row, *old);
    return true;
}

// Moving the rows at 1 and 3 to `at` = 5 lands them at 3 and 4, since two of them stood before 5.
bool move_rows(ClockRows& clock, std::span<const RowId> ids, std::size_t at) { return clock.rows.move(ids, at); }

bool delete_rows(ClockRows& clock, std::span<const RowId> ids) { return !clock.rows.remove(ids).empty(); }

std::vector<ClockElement> copy_rows(const ClockRows& clock, std::span<const RowId> ids) { return clock.rows.copy(ids); }

namespace {

// A pasted copy is a new row of this clock: not stored yet, and of the clock's channel when
// it came without one.
auto as_pasted(std::string_view channel) {
    return [channel](ClockElement& row) {
        // copy_rows keeps the stored id; left in place, it would give two rows of a clock the same
        // one.
        row.id = 0;
        if (row.channel.empty()) row.channel = std::string(channel);
    };
}

bool every_row(const ClockElement&) { return true; }

}  // namespace

editing::Bounded<std::vector<RowId>> paste_rows(ClockRows& clock, const std::vector<ClockElement>& copied,
                                                std::size_t at, std::string_view channel) {
    return clock.rows.paste(at, copied, every_row, as_pasted(channel));
}

editing::Bounded<std::optional<std::vector<RowId>>> substitute_rows(ClockRows& clock, std::span<const RowId> ids,
                                                                    const std::vector<ClockElement>& copied,
                                                                    std::string_view channel) {
    return clock.rows.substitute(ids, copied, editing::SubstituteAt::FirstSelected, every_row, as_pasted(channel));
}

std::vector<std::size_t> row_indices(const ClockRows& clock, std::span<const RowId> ids) {
    return clock.rows.positions(ids);
}

bool toggle_chain(ClockRows& clock, RowId id) {
    const auto index = clock.rows.index_of(id);
    if (!index) return false;
    std::span<ClockElement> rows = clock.rows.mutable_rows();
    const std::size_t i = *index;
    // Only setting the flag is refused on the last row; clearing it there still works.
    if (!rows[i].chain && i + 1 == rows.size()) return false;
    rows[i].chain = !rows[i].chain;
    const std::size_t first = chain_first(rows, i);
    // Uses the flag as just toggled: once unchained, the chain ends at this row and the rows after
    // it keep their state. Flags 0 0 1 0 with row 1 chained give 1 to 3, so rows 2 and 3 take row
    // 1's suspended flag.
    const std::size_t last = rows[i].chain ? chain_last_after(rows, i) : i;
    for (std::size_t m = first + 1; m <= last; ++m) {
        if (m == i) continue;
        // A time signal is a note but not a plain one, so it follows the chain's suspended flag.
        if (is_plain_note(rows[m])) {
            rows[m].adjustable = false;
            rows[m].suspended = false;
        } else {
            rows[m].suspended = rows[i].suspended;
        }
    }
    return true;
}

bool toggle_suspended(ClockRows& clock, RowId id) {
    const auto index = clock.rows.index_of(id);
    if (!index) return false;
    std::span<ClockElement> rows = clock.rows.mutable_rows();
    const std::size_t i = *index;
    const bool suspended = !rows[i].suspended;
    rows[i].suspended = suspended;
    // The chain is followed both ways: with flags 0 1 1 0, toggling row 2 also reaches rows 1 and
    // 3.
    const std::size_t first = chain_first(rows, i);
    const std::size_t last = rows[i].chain ? chain_last_after(rows, i) : i;
    for (std::size_t m = first; m <= last; ++m) {
        if (m == i) continue;
        rows[m].suspended = is_plain_note(rows[m]) ? false : suspended;
    }
    return true;
}

bool toggle_modified_by_user(ClockRows& clock, RowId id) {
    ClockElement* row = clock.rows.find(id);
    if (row == nullptr) return false;
    row->modified_by_user = !row->modified_by_user;
    // The flag must be clear by now, or the marks would be skipped. A row without a catalog row
    // keeps its marks as they are.
    if (!row->modified_by_user) derive_element_fields(*row);
    return true;
}

bool toggle_adjustable(ClockRows& clock, RowId id) { return clock.rows.flip(id, &ClockElement::adjustable); }

Result<bool, std::string> set_execution_mode(ClockRows& clock, RowId id, std::uint8_t mode) {
    ClockElement* row = clock.rows.find(id);
    if (row == nullptr) return false;
    const catalog::ExecutionModes allowed =
        catalog::clock_element_execution_modes(row->table_element, row->id_element, row->filter_table);
    // Checked before the comparison with the current mode, so a mode the row does not take is
    // refused even if the row already has it.
    if (std::find(allowed.begin(), allowed.end(), mode) == allowed.end())
        return fail(std::string("modalità di esecuzione non permessa per questa riga"));
    if (row->marks.executionmode == mode) return false;
    row->marks.executionmode = mode;
    // The mode is one of the marks, so without this flag the next derivation could put the
    // catalog's mode back.
    row->modified_by_user = true;
    return true;
}

}  // namespace nuv::schedule::clock
