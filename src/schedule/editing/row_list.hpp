#pragma once
// RowList: the rows of an open row document (a clock, a template, a composition, a manual
// playlist, a day) with the counter that gives them their row ids, and the edits that every
// such document makes the same way: insert, move, delete, copy, cut, paste, substitute and
// flags by row id, snapshots to go back to. A document is its row type plus its own rules
// over these (chains, times, execution modes); the rules that do not depend on the row type
// are in row_positions.hpp.
//
// Row is any record with a `RowId row_id` member. Row ids are unique in the list and never
// reused while it lives: every row that enters takes the next id, loading rows again does not
// reset the counter, and restoring a snapshot moves it past the ids restored. Ids that no row
// has are ignored wherever a list of ids is taken; positions past the end mean the end.
//
// The list knows which document it is: every member that adds rows (insert, paste,
// substitute) checks the bound of row_bound.hpp first and, past it, refuses with the
// document's text and changes nothing, so no document can grow past it by any edit.
// Loading (replace_all) and restoring a snapshot are not edits and are not checked: what
// builds the rows to load (an import, a generation) is bounded where it builds them.

#include "domain/result.hpp"
#include "schedule/editing/row_bound.hpp"
#include "schedule/editing/row_positions.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace nuv::schedule::editing {

// Where substituted rows go: in place of the first selected row (the selection is removed
// first), after the last selected row or at the end (the rows go in first, then the selection
// is removed).
enum class SubstituteAt { FirstSelected, AfterLastSelected, End };

template <class Row>
class RowList {
public:
    explicit RowList(RowDocument document) : document_(document) {}

    RowDocument document() const { return document_; }
    const std::vector<Row>& rows() const { return rows_; }
    // The rows' fields may change in place; rows enter and leave only through the members, and
    // a row's `row_id` is not to be changed.
    std::span<Row> mutable_rows() { return rows_; }
    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const Row& operator[](std::size_t index) const { return rows_[index]; }
    Row& operator[](std::size_t index) { return rows_[index]; }
    RowId next_row_id() const { return next_row_id_; }

    // The position of the first row with the id.
    std::optional<std::size_t> index_of(RowId id) const {
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].row_id == id) return i;
        return std::nullopt;
    }
    const Row* find(RowId id) const {
        const auto index = index_of(id);
        return index ? &rows_[*index] : nullptr;
    }
    Row* find(RowId id) {
        const auto index = index_of(id);
        return index ? &rows_[*index] : nullptr;
    }

    // The positions of the rows with those ids, ascending and without repeats.
    std::vector<std::size_t> positions(std::span<const RowId> ids) const {
        std::vector<std::size_t> found;
        if (ids.empty()) return found;
        RowIdSelection selection(ids);
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (selection.take(rows_[i].row_id)) found.push_back(i);
        return found;
    }

    // Whether `added` rows may come in while `removed` of the list's go; refused with the
    // document's text past the bound. For a document to ask before it prepares the rows.
    Bounded<void> room_for(std::size_t added, std::size_t removed = 0) const {
        return editing::room_for(document_, rows_.size(), added, removed);
    }

    // Every row replaced by these, in order, each with a new row id (loading, not an edit).
    void replace_all(std::vector<Row> rows) {
        rows_ = std::move(rows);
        for (Row& row : rows_) row.row_id = take_row_id();
    }

    // Inserts the rows at `at`, in their order, each with a new row id; their ids in that order.
    // Refused past the bound.
    Bounded<std::vector<RowId>> insert(std::size_t at, std::vector<Row> rows) {
        NUV_TRY(room_for(rows.size()));
        return insert_unchecked(at, std::move(rows));
    }

    // Puts `row` in the place of the row with the id, keeping the id. False when no row has it.
    bool replace(RowId id, Row row) {
        Row* old = find(id);
        if (old == nullptr) return false;
        row.row_id = id;
        *old = std::move(row);
        return true;
    }

    // Removes the rows with those ids; the removed rows in list order.
    std::vector<Row> remove(std::span<const RowId> ids) { return remove_at(positions(ids)); }

    // Moves the rows with those ids, in their order, to `at` minus the number of them that
    // stood before `at`. False when no row has any of the ids.
    bool move(std::span<const RowId> ids, std::size_t at) {
        const std::vector<std::size_t> order = order_after_move(rows_.size(), positions(ids), at);
        if (order.empty()) return false;
        std::vector<Row> moved;
        moved.reserve(rows_.size());
        for (const std::size_t old : order) moved.push_back(std::move(rows_[old]));
        rows_ = std::move(moved);
        return true;
    }

    // Exact copies of the rows with those ids (row ids included), in list order.
    std::vector<Row> copy(std::span<const RowId> ids) const {
        std::vector<Row> copies;
        for (const std::size_t i : positions(ids)) copies.push_back(rows_[i]);
        return copies;
    }

    // Copies then removes: the rows taken out, in list order.
    std::vector<Row> cut(std::span<const RowId> ids) { return remove(ids); }

    // Inserts at `at` copies of the copied rows that `goes_in(const Row&)` takes, each
    // prepared for this document by `prepare(Row&)` and given a new row id; the ids of those
    // that went in. Refused past the bound before any copy is made or prepared.
    template <class GoesIn, class Prepare>
    Bounded<std::vector<RowId>> paste(std::size_t at, std::span<const Row> copied, GoesIn&& goes_in,
                                      Prepare&& prepare) {
        NUV_TRY(room_for(count_going_in(copied, goes_in)));
        return insert_unchecked(at, prepared_copies(copied, goes_in, prepare));
    }

    // Replaces the rows with those ids by copies of `copied`, pasted where `where` says as
    // paste does. None when no row has any of the ids: nothing changes then. Refused, before
    // anything changes, when the list would end past the bound with more rows than it had.
    template <class GoesIn, class Prepare>
    Bounded<std::optional<std::vector<RowId>>> substitute(std::span<const RowId> ids, std::span<const Row> copied,
                                                          SubstituteAt where, GoesIn&& goes_in, Prepare&& prepare) {
        const std::vector<std::size_t> selected = positions(ids);
        if (selected.empty()) return std::optional<std::vector<RowId>>();
        NUV_TRY(room_for(count_going_in(copied, goes_in), selected.size()));
        std::vector<Row> copies = prepared_copies(copied, goes_in, prepare);
        // The selection goes first or the copies stand after it: either way its positions hold.
        if (where == SubstituteAt::FirstSelected) {
            remove_at(selected);
            return std::optional(insert_unchecked(selected.front(), std::move(copies)));
        }
        const std::size_t at = where == SubstituteAt::End ? rows_.size() : selected.back() + 1;
        std::vector<RowId> pasted = insert_unchecked(at, std::move(copies));
        remove_at(selected);
        return std::optional(std::move(pasted));
    }

    // Flips a flag of the row with the id; false when no row has it.
    bool flip(RowId id, bool Row::*flag) {
        Row* row = find(id);
        if (row == nullptr) return false;
        row->*flag = !(row->*flag);
        return true;
    }

    // The rows as they are, to go back to with restore (an edit the database refused, undo).
    std::vector<Row> snapshot() const { return rows_; }
    // The rows of a snapshot, as they were; the counter moves past every id they hold, so no
    // id given since the snapshot is given again to another row.
    void restore(std::vector<Row> rows) {
        rows_ = std::move(rows);
        for (const Row& row : rows_) next_row_id_ = std::max(next_row_id_, row.row_id + 1);
    }

private:
    RowId take_row_id() { return next_row_id_++; }

    std::vector<RowId> insert_unchecked(std::size_t at, std::vector<Row> rows) {
        at = clamp_position(at, rows_.size());
        std::vector<RowId> ids;
        ids.reserve(rows.size());
        for (Row& row : rows) {
            row.row_id = take_row_id();
            ids.push_back(row.row_id);
        }
        rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(rows.begin()),
                     std::make_move_iterator(rows.end()));
        return ids;
    }

    template <class GoesIn>
    static std::size_t count_going_in(std::span<const Row> copied, GoesIn& goes_in) {
        return static_cast<std::size_t>(
            std::count_if(copied.begin(), copied.end(), [&](const Row& row) { return goes_in(row); }));
    }

    template <class GoesIn, class Prepare>
    static std::vector<Row> prepared_copies(std::span<const Row> copied, GoesIn& goes_in, Prepare& prepare) {
        std::vector<Row> copies;
        copies.reserve(copied.size());
        for (const Row& row : copied) {
            if (!goes_in(row)) continue;
            Row& copy = copies.emplace_back(row);
            prepare(copy);
        }
        return copies;
    }

    // Removes the rows at ascending positions, from the last to the first.
    std::vector<Row> remove_at(const std::vector<std::size_t>& selected) {
        std::vector<Row> removed;
        removed.reserve(selected.size());
        for (const std::size_t i : selected) removed.push_back(std::move(rows_[i]));
        std::size_t kept = 0;
        std::size_t next_selected = 0;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            if (next_selected < selected.size() && selected[next_selected] == i) {
                ++next_selected;
                continue;
            }
            if (kept != i) rows_[kept] = std::move(rows_[i]);
            ++kept;
        }
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(kept), rows_.end());
        return removed;
    }

    RowDocument document_;
    std::vector<Row> rows_;
    RowId next_row_id_ = 1;
};

}  // namespace nuv::schedule::editing
