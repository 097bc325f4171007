#include "schedule/editing/undo_history.hpp"

#include <algorithm>

namespace nuv::schedule::editing {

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

UndoPositions::Push UndoPositions::push_label(std::string label) {
    Push push;
    if (!labels_.empty()) push.drop_after = labels_.size() - (position_ + 1);
    labels_.resize(labels_.size() - push.drop_after);
    if (saved_ != kNoSnapshot && saved_ >= labels_.size()) saved_ = kNoSnapshot;
    labels_.push_back(std::move(label));
    if (labels_.size() > limit_) {
        labels_.erase(labels_.begin());
        push.drop_first = true;
        if (saved_ != kNoSnapshot) saved_ = saved_ == 0 ? kNoSnapshot : saved_ - 1;
    }
    position_ = labels_.size() - 1;
    return push;
}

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

}  // namespace nuv::schedule::editing
