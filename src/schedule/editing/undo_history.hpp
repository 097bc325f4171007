#pragma once
// The undo history of a row document: snapshots of its rows under a label, oldest first, with
// the position of the snapshot that matches the rows. An edit pushes a snapshot and drops the
// ones that redo could have reached; undo and redo move the position by a number of steps and
// hand back that snapshot's rows.
//
// A snapshot copies only what changed: its rows are immutable and shared, and a row equal to
// the row with the same id in the snapshot before is that row, not a copy of it. An edit of a
// few rows of a large document costs those rows and one pointer a row, not the document.
// Two bounds keep what a history holds: at most `limit` snapshots, and at most `max_bytes`
// held by its steps beyond the snapshot that matches the rows (which mirrors the document
// itself); past either, when one more is pushed, the oldest snapshots go. The snapshot that
// matches the rows never goes.
//
// The position arithmetic and the labels are in UndoPositions, the row matching and the byte
// counts in undo_history.cpp and row_memory.hpp (compiled once); UndoHistory adds the rows.

#include "schedule/editing/row_memory.hpp"
#include "schedule/editing/row_positions.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nuv::schedule::editing {

// The bytes an undo history holds beyond the snapshot that matches its document's rows: room
// for the 30 steps of small edits of the largest day (10,000 rows cost about 160 KiB a step)
// or for two or three steps that each replaced the whole of it.
inline constexpr std::size_t kMaxUndoBytes = 16 * 1024 * 1024;

// What the document's reply says when a new step took its history past kMaxUndoBytes and the
// oldest `dropped` steps went: "lista di annullamento piena (al più 16 MiB): tolto il passo
// più vecchio, che non si può più annullare", or "... tolti i {n} passi più vecchi, che non si
// possono più annullare".
std::string undo_steps_dropped(std::size_t dropped, std::size_t max_bytes = kMaxUndoBytes);

class UndoPositions {
public:
    explicit UndoPositions(std::size_t limit);

    std::size_t count() const { return labels_.size(); }
    // The index of the snapshot that matches the rows; 0 in an empty history.
    std::size_t position() const { return position_; }
    std::size_t limit() const { return limit_; }

    // The snapshot that matches what is stored is the current one: the document is saved (or
    // loaded) as it stands. Edits and undo move away from it and back; whether the document
    // differs from what is stored is whether the position is elsewhere. The mark goes with
    // its snapshot: it is lost when that snapshot is dropped (the oldest past a bound, or a
    // redo step a new edit replaces), and then no position matches it until the next save.
    void mark_saved();
    bool at_saved() const { return saved_ == position_; }

    // The labels undo can reach, newest first (snapshot 0's label is never offered), and
    // those redo can reach, in order.
    std::vector<std::string> undo_labels() const;
    std::vector<std::string> redo_labels() const;

protected:
    // A new snapshot after the current one: the snapshots after the position go. Answers how
    // many went from the end; the position is then the new snapshot's.
    std::size_t push_label(std::string label);
    // The oldest snapshot goes, when another remains: the position and the saved mark move
    // down with the others.
    void drop_oldest_label();
    // The snapshot `steps` back (forward when negative); none when steps is 0 or the target
    // lies outside the history. The position moves there.
    std::optional<std::size_t> step(std::int64_t steps);
    void clear_labels();

private:
    std::vector<std::string> labels_;
    std::size_t position_ = 0;
    std::size_t limit_;
    static constexpr std::size_t kNoSnapshot = static_cast<std::size_t>(-1);
    std::size_t saved_ = kNoSnapshot;  // the index of the snapshot that matches what is stored
};

// Finds, for each row of a new snapshot in order, the row with its id in the snapshot before:
// first where the last match suggests (rows keep their order through most edits), then by
// id. Each row of the snapshot before is found at most once; a row that entered since, with
// an id above all of theirs, is none of them.
class RowMatch {
public:
    explicit RowMatch(std::vector<RowId> before);
    // The position in the snapshot before of the row with `id`, the new snapshot's row at `at`;
    // none when no row not found yet has it.
    std::optional<std::size_t> take(std::size_t at, RowId id);

private:
    std::vector<RowId> before_;
    std::vector<bool> taken_;
    RowId newest_;              // the highest id before
    std::ptrdiff_t shift_ = 0;  // where the last match was, less where its row is now
    std::unordered_map<RowId, std::size_t> by_id_;  // built at the first miss
};

template <class Row>
class UndoHistory : public UndoPositions {
public:
    // How a document measures a row beyond its record; none counts the record alone.
    using Measure = RowMeasure (*)(const Row&);

    // The channel's day keeps 31 snapshots.
    explicit UndoHistory(std::size_t limit = 31, std::size_t max_bytes = kMaxUndoBytes, Measure measure = nullptr)
        : UndoPositions(limit), max_bytes_(max_bytes), measure_(measure) {}

    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;
    UndoHistory(UndoHistory&&) noexcept = default;
    UndoHistory& operator=(UndoHistory&&) noexcept = default;
    ~UndoHistory() = default;

    // A snapshot of the rows after an edit; its index. Rows equal to those of the current
    // snapshot are shared with it; then the bounds drop the oldest snapshots.
    std::size_t push(std::string label, std::span<const Row> rows) {
        Snapshot snapshot = shared_with_current(rows);
        for (std::size_t n = push_label(std::move(label)); n > 0; --n) {
            release(snapshots_.back());
            snapshots_.pop_back();
        }
        add(std::move(snapshot));
        if (count() > limit()) drop_oldest();
        dropped_for_memory_ = 0;
        if (held_bytes() <= max_bytes_) return position();  // the steps hold less, whatever they share
        const std::size_t current = current_bytes();
        while (count() > 1 && held_bytes() - current > max_bytes_) {
            drop_oldest();
            ++dropped_for_memory_;
        }
        return position();
    }

    // The rows `steps` snapshots back (forward when negative), to restore; none when nothing
    // is to be done.
    std::optional<std::vector<Row>> undo(std::int64_t steps) {
        const auto target = step(steps);
        if (!target) return std::nullopt;
        std::vector<Row> rows;
        rows.reserve(snapshots_[*target].size());
        for (const Kept& kept : snapshots_[*target]) rows.push_back(kept->row);
        return rows;
    }

    void clear() {
        clear_labels();
        while (!snapshots_.empty()) {
            release(snapshots_.back());
            snapshots_.pop_back();
        }
        dropped_for_memory_ = 0;
    }

    // Everything the snapshots hold: their rows, each once however many snapshots share it,
    // the parts those rows share, and the snapshots' lists of rows.
    std::size_t held_bytes() const { return held_.total() + list_bytes_; }
    // What the steps hold beyond the snapshot that matches the rows: what the bound limits.
    std::size_t step_bytes() const { return held_bytes() - current_bytes(); }
    // The rows the snapshots hold, each once however many snapshots share it.
    std::size_t kept_rows() const { return held_.rows(); }
    std::size_t max_bytes() const { return max_bytes_; }
    // How many of the oldest snapshots the last push dropped to keep within max_bytes.
    std::size_t dropped_for_memory() const { return dropped_for_memory_; }

private:
    struct KeptRow {
        Row row;
        RowCost cost;
    };
    using Kept = std::shared_ptr<const KeptRow>;
    using Snapshot = std::vector<Kept>;

    // The control block make_shared puts before a kept row: its vtable and two counts.
    static constexpr std::size_t kControlBlockBytes = 2 * sizeof(void*);

    Kept keep(const Row& row) const {
        const RowMeasure measure = measure_ ? measure_(row) : RowMeasure{};
        return std::make_shared<const KeptRow>(
            KeptRow{row, {sizeof(KeptRow) + kControlBlockBytes + measure.own, measure.shared, measure.shared_bytes}});
    }

    Snapshot shared_with_current(std::span<const Row> rows) const {
        Snapshot snapshot;
        snapshot.reserve(rows.size());
        if (snapshots_.empty()) {
            for (const Row& row : rows) snapshot.push_back(keep(row));
            return snapshot;
        }
        const Snapshot& current = snapshots_[position()];
        std::vector<RowId> ids;
        ids.reserve(current.size());
        for (const Kept& kept : current) ids.push_back(kept->row.row_id);
        RowMatch match(std::move(ids));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::optional<std::size_t> found = match.take(i, rows[i].row_id);
            if (found && current[*found]->row == rows[i])
                snapshot.push_back(current[*found]);
            else
                snapshot.push_back(keep(rows[i]));
        }
        return snapshot;
    }

    // Counts the snapshot's rows that no snapshot held before, and appends it.
    void add(Snapshot snapshot) {
        for (const Kept& kept : snapshot)
            if (kept.use_count() == 1) held_.add(kept->cost);
        list_bytes_ += snapshot.capacity() * sizeof(Kept);
        snapshots_.push_back(std::move(snapshot));
    }

    // Uncounts the rows that no other snapshot holds, as the snapshot goes.
    void release(Snapshot& snapshot) {
        list_bytes_ -= snapshot.capacity() * sizeof(Kept);
        for (Kept& kept : snapshot) {
            if (kept.use_count() == 1) held_.remove(kept->cost);
            kept.reset();
        }
    }

    void drop_oldest() {
        drop_oldest_label();
        release(snapshots_.front());
        snapshots_.erase(snapshots_.begin());
    }

    // What the snapshot that matches the rows holds, each part once.
    std::size_t current_bytes() const {
        if (snapshots_.empty()) return 0;
        const Snapshot& current = snapshots_[position()];
        HeldBytes bytes;
        bytes.reserve(current.size());
        for (const Kept& kept : current) bytes.add(kept->cost);
        return bytes.total() + current.capacity() * sizeof(Kept);
    }

    std::vector<Snapshot> snapshots_;
    HeldBytes held_;
    std::size_t list_bytes_ = 0;
    std::size_t max_bytes_;
    Measure measure_;
    std::size_t dropped_for_memory_ = 0;
};

}  // namespace nuv::schedule::editing
