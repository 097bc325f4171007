#pragma once
// The undo history of a row document: whole-document snapshots under a label, oldest first,
// with the position of the snapshot that matches the rows. An edit pushes a snapshot and
// drops the ones that redo could have reached; undo and redo move the position by a number of
// steps and hand back that snapshot's rows. The history holds at most `limit` snapshots: the
// oldest goes when one more is pushed, so its memory stays bounded by `limit` copies.
//
// The position arithmetic and the labels are in UndoPositions (compiled once); UndoHistory
// adds the rows of each snapshot.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuv::schedule::editing {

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
    // its snapshot: it is lost when that snapshot is dropped (the oldest past the limit, or a
    // redo step a new edit replaces), and then no position matches it until the next save.
    void mark_saved();
    bool at_saved() const { return saved_ == position_; }

    // The labels undo can reach, newest first (snapshot 0's label is never offered), and
    // those redo can reach, in order.
    std::vector<std::string> undo_labels() const;
    std::vector<std::string> redo_labels() const;

protected:
    // A new snapshot after the current one: the snapshots after the position go, the oldest
    // goes when the history would pass its limit. Answers how many snapshots to drop from
    // the end and whether to drop the first, in that order; the position is then the new
    // snapshot's.
    struct Push {
        std::size_t drop_after = 0;
        bool drop_first = false;
    };
    Push push_label(std::string label);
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

template <class Row>
class UndoHistory : public UndoPositions {
public:
    // The channel's day keeps 31 snapshots.
    explicit UndoHistory(std::size_t limit = 31) : UndoPositions(limit) {}

    // A snapshot of the rows after an edit; its index.
    std::size_t push(std::string label, std::vector<Row> rows) {
        const Push push = push_label(std::move(label));
        snapshots_.resize(snapshots_.size() - push.drop_after);
        snapshots_.push_back(std::move(rows));
        if (push.drop_first) snapshots_.erase(snapshots_.begin());
        return position();
    }

    // The rows `steps` snapshots back (forward when negative), to restore; none when nothing
    // is to be done.
    std::optional<std::vector<Row>> undo(std::int64_t steps) {
        const auto target = step(steps);
        if (!target) return std::nullopt;
        return snapshots_[*target];
    }

    void clear() {
        clear_labels();
        snapshots_.clear();
    }

private:
    std::vector<std::vector<Row>> snapshots_;
};

}  // namespace nuv::schedule::editing
