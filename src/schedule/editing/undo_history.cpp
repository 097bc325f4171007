/*
 * Keeps the index arithmetic of an undo history apart from the rows, and pairs the rows of two
 * snapshots by id. UndoPositions holds labels, a current index and a saved index that must stay in
 * step. UndoHistory repeats each label change on its own snapshot list, using the counts and
 * indexes returned here. RowMatch works best when called row by row in order, since a match steers
 * the next guess.
 */
#include "schedule/editing/undo_history.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace nuv::schedule::editing {

std::string undo_steps_dropped(std::size_t dropped, std::size_t max_bytes) {
    // Whole mebibytes, rounded down: a bound below 1 MiB is shown as 0.
    const std::size_t mebibytes = max_bytes / (1024 * 1024);
    if (dropped == 1)
        return fmt::format("lista di annullamento piena (al più {} MiB): "
                           "tolto il passo più vecchio, che non si può più annullare",
                           mebibytes);
    return fmt::format("lista di annullamento piena (al più {} MiB): "
                       "tolti i {} passi più vecchi, che non si possono più annullare",
                       mebibytes, dropped);
}

// A limit of 0 becomes 1, because UndoHistory::push drops the oldest snapshot once the count
// exceeds the limit, and after a first push that would be the new one.
UndoPositions::UndoPositions(std::size_t limit) : limit_(std::max<std::size_t>(limit, 1)) {}

std::vector<std::string> UndoPositions::undo_labels() const {
    std::vector<std::string> labels;
    for (std::size_t i = position_; i >= 1 && i < labels_.size(); --i) labels.push_back(labels_[i]);
    return labels;
}

std::vector<std::string> UndoPositions::redo_labels() const {
    std::vector<std::string> labels;
    for (std::size_t i = position_ + 1; i < labels_.size(); ++i) labels.push_back(labels_[i]);
    return labels;
}

void UndoPositions::mark_saved() { saved_ = labels_.empty() ? kNoSnapshot : position_; }

std::size_t UndoPositions::push_label(std::string label) {
    // With 5 labels and position 2, dropped is 2: labels 0 to 2 stay and the new one gets index 3.
    const std::size_t dropped = labels_.empty() ? 0 : labels_.size() - (position_ + 1);
    labels_.resize(labels_.size() - dropped);
    // Must come before the new label is added: otherwise the new snapshot could take over the
    // index of a removed saved one and pass for saved.
    if (saved_ != kNoSnapshot && saved_ >= labels_.size()) saved_ = kNoSnapshot;
    labels_.push_back(std::move(label));
    position_ = labels_.size() - 1;
    return dropped;
}

void UndoPositions::drop_oldest_label() {
    if (labels_.size() < 2) return;
    labels_.erase(labels_.begin());
    if (position_ > 0) --position_;
    if (saved_ != kNoSnapshot) saved_ = saved_ == 0 ? kNoSnapshot : saved_ - 1;
}

// A refused step leaves the position alone. With 4 snapshots and position 1, steps 1 goes to 0 and
// -2 goes to 3, while -3 is refused because -(-3 + 1) = 2 reaches last - current = 2. Adding 1
// before negating keeps the lowest 64-bit value from overflowing.
std::optional<std::size_t> UndoPositions::step(std::int64_t steps) {
    if (steps == 0 || labels_.empty()) return std::nullopt;
    const auto last = static_cast<std::int64_t>(labels_.size() - 1);
    const auto current = static_cast<std::int64_t>(position_);
    // The history is short, so these never come near the 64-bit limits, but a client's steps
    // may: compare before subtracting.
    if (steps > current || (steps < 0 && -(steps + 1) >= last - current)) return std::nullopt;
    position_ = static_cast<std::size_t>(current - steps);
    return position_;
}

void UndoPositions::clear_labels() {
    labels_.clear();
    position_ = 0;
    saved_ = kNoSnapshot;
}

// The later initializers read before_, so it has to stay declared ahead of taken_ and newest_.
RowMatch::RowMatch(std::vector<RowId> before)
    : before_(std::move(before)),
      taken_(before_.size(), false),
      newest_(before_.empty() ? 0 : *std::max_element(before_.begin(), before_.end())) {}

std::optional<std::size_t> RowMatch::take(std::size_t at, RowId id) {
    // A row that entered since has an id above every id before: ids are never given twice.
    if (id > newest_) return std::nullopt;
    std::optional<std::size_t> found;
    // Where the last match suggests, or one further or nearer (a row removed or added just
    // before).
    for (const std::ptrdiff_t ahead : {0, 1, -1}) {
        const std::ptrdiff_t guess = static_cast<std::ptrdiff_t>(at) + shift_ + ahead;
        if (guess >= 0 && static_cast<std::size_t>(guess) < before_.size() &&
            before_[static_cast<std::size_t>(guess)] == id && !taken_[static_cast<std::size_t>(guess)]) {
            found = static_cast<std::size_t>(guess);
            break;
        }
    }
    if (!found) {
        if (by_id_.empty()) {
            by_id_.reserve(before_.size());
            // The first row with an id stands for it, as everywhere ids are looked up.
            for (std::size_t i = 0; i < before_.size(); ++i) by_id_.emplace(before_[i], i);
        }
        const auto known = by_id_.find(id);
        if (known != by_id_.end() && !taken_[known->second]) found = known->second;
    }
    if (!found) return std::nullopt;
    taken_[*found] = true;
    // If old row 3 was removed, the row now at 3 is found at 4 by the guess one further; shift_
    // becomes 1 and the following rows hit on the first guess.
    shift_ = static_cast<std::ptrdiff_t>(*found) - static_cast<std::ptrdiff_t>(at);
    return found;
}

}  // namespace nuv::schedule::editing
