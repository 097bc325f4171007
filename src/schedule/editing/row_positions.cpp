/*
 * Turns lists of row ids and positions into forms that can be walked once. RowIdSelection keeps
 * its ids sorted so that a lookup is a binary search, with a flag beside each id to record that it
 * was taken. order_after_move works on positions alone and leaves it to its caller to rearrange
 * the rows.
 */
#include "schedule/editing/row_positions.hpp"

#include <algorithm>

namespace nuv::schedule::editing {

RowIdSelection::RowIdSelection(std::span<const RowId> ids) : ids_(ids.begin(), ids.end()) {
    std::sort(ids_.begin(), ids_.end());
    ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
    taken_.assign(ids_.size(), false);
}

bool RowIdSelection::take(RowId id) {
    const auto found = std::lower_bound(ids_.begin(), ids_.end(), id);
    if (found == ids_.end() || *found != id) return false;
    const auto index = static_cast<std::size_t>(found - ids_.begin());
    if (taken_[index]) return false;
    taken_[index] = true;
    return true;
}

std::size_t clamp_position(std::size_t at, std::size_t size) { return std::min(at, size); }

std::vector<std::size_t> order_after_move(std::size_t size, std::span<const std::size_t> selected, std::size_t at) {
    if (selected.empty()) return {};
    at = clamp_position(at, size);
    // Counts the selected positions below `at`. They are absent from `staying`, so the insertion
    // point there moves down by that many. With size 5, selected {1, 3} and at 4, target is 2,
    // staying is {0, 2, 4} and the order is {0, 2, 1, 3, 4}.
    const auto before = static_cast<std::size_t>(std::lower_bound(selected.begin(), selected.end(), at) - selected.begin());
    const std::size_t target = at - before;

    std::vector<std::size_t> staying;
    // The subtraction is unsigned: a selection longer than size would wrap to a huge reserve.
    staying.reserve(size - selected.size());
    std::size_t next_selected = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (next_selected < selected.size() && selected[next_selected] == i) {
            ++next_selected;
            continue;
        }
        staying.push_back(i);
    }
    std::vector<std::size_t> order;
    order.reserve(size);
    order.insert(order.end(), staying.begin(), staying.begin() + static_cast<std::ptrdiff_t>(target));
    order.insert(order.end(), selected.begin(), selected.end());
    order.insert(order.end(), staying.begin() + static_cast<std::ptrdiff_t>(target), staying.end());
    return order;
}

std::vector<RowId> row_ids_of_keys(std::span<const std::int64_t> keys) {
    std::vector<RowId> ids;
    ids.reserve(keys.size());
    for (const std::int64_t key : keys) ids.push_back(key < 0 ? 0 : static_cast<RowId>(key));
    return ids;
}

}  // namespace nuv::schedule::editing
