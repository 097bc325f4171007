#include "schedule/editing/row_memory.hpp"

#include <memory>
#include <utility>

namespace nuv::schedule::editing {

namespace {

// A map's node: the tree's links and colour, then the pair it holds.
constexpr std::size_t kMapNodeBytes = 4 * sizeof(void*) + sizeof(std::pair<const std::string, std::string>);
// The control block make_shared puts before the object: its vtable and two counts.
constexpr std::size_t kControlBlockBytes = 2 * sizeof(void*);

}  // namespace

std::size_t text_bytes(const std::string& text) {
    static const std::size_t in_place = std::string().capacity();
    return text.capacity() > in_place ? text.capacity() + 1 : 0;
}

std::size_t row_map_bytes(const catalog::RowMap& row) {
    std::size_t bytes = kControlBlockBytes + sizeof(catalog::RowMap);
    for (const auto& [column, value] : row) bytes += kMapNodeBytes + text_bytes(column) + text_bytes(value);
    return bytes;
}

void HeldBytes::add(const RowCost& cost) {
    ++rows_;
    rows_bytes_ += cost.bytes;
    if (cost.shared != nullptr && part_holders_[cost.shared]++ == 0) parts_bytes_ += cost.shared_bytes;
}

void HeldBytes::remove(const RowCost& cost) {
    --rows_;
    rows_bytes_ -= cost.bytes;
    if (cost.shared == nullptr) return;
    const auto found = part_holders_.find(cost.shared);
    if (found == part_holders_.end() || --found->second != 0) return;
    part_holders_.erase(found);
    parts_bytes_ -= cost.shared_bytes;
}

}  // namespace nuv::schedule::editing
