/*
 * Rows are appended to shared blocks and read back as views through a small row handle. store_row
 * copies the pending texts and ends into the last block and records where they begin; text turns a
 * row and a key position into a slice of that block, and ElementRow finds the position by name
 * first. Binary search, the hinted map inserts and the comparison with a map all rest on the keys
 * being sorted and distinct.
 */
#include "catalog/tables/element_rows.hpp"

#include <algorithm>
#include <utility>

namespace nuv::catalog {

ElementTable::ElementTable(std::vector<std::string> keys) : keys_(std::move(keys)) {}

std::optional<std::size_t> ElementTable::key_index(std::string_view key) const {
    const auto found = std::lower_bound(keys_.begin(), keys_.end(), key,
                                        [](const std::string& a, std::string_view b) { return a < b; });
    // The search stops at the first key not less than the wanted one, which may be a different
    // key.
    if (found == keys_.end() || *found != key) return std::nullopt;
    return static_cast<std::size_t>(found - keys_.begin());
}

std::size_t ElementTable::store_row() {
    // 64 KiB of texts and as much of ends a block: few allocations, each small enough to come
    // from memory the heap reuses, where a buffer of many megabytes is mapped afresh, and its
    // pages faulted in, on every read.
    constexpr std::size_t kBlockBytes = 64 * 1024;
    constexpr std::size_t kBlockEnds = kBlockBytes / sizeof(std::uint32_t);
    // Either buffer can run out first: rows of mostly empty cells use up the ends while the texts
    // hardly grow.
    if (blocks_.empty() || blocks_.back().texts.size() + row_texts_.size() > blocks_.back().texts.capacity() ||
        blocks_.back().ends.size() + row_ends_.size() > blocks_.back().ends.capacity()) {
        Block block;
        // A row longer than a standard block gets a block with room for the whole of it, so the
        // appends below never reallocate.
        block.texts.reserve(std::max(kBlockBytes, row_texts_.size()));
        block.ends.reserve(std::max(kBlockEnds, row_ends_.size()));
        blocks_.push_back(std::move(block));
    }
    Block& block = blocks_.back();
    // Recorded before the appends, while the block's sizes still mark where the new row begins.
    rows_.push_back({static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(block.ends.size()),
                     block.texts.size()});
    block.texts += row_texts_;
    block.ends.insert(block.ends.end(), row_ends_.begin(), row_ends_.end());
    return rows_.size() - 1;
}

std::string_view ElementTable::text(std::size_t row, std::size_t key) const {
    const RowPlace& place = rows_[row];
    const Block& block = blocks_[place.block];
    // Ends count from the row's start, so a text begins where the one before it ended: with ends
    // 3, 3, 8 the second text is empty and the third is bytes 3 to 7.
    const std::size_t begin = key == 0 ? 0 : block.ends[place.first_end + key - 1];
    return std::string_view(block.texts).substr(place.start + begin, block.ends[place.first_end + key] - begin);
}

ElementRow::ElementRow(std::shared_ptr<const ElementTable> table, std::size_t index)
    : table_(std::move(table)), index_(index) {}

std::optional<std::string_view> ElementRow::find(std::string_view key) const {
    if (!table_) return std::nullopt;
    const auto k = table_->key_index(key);
    if (!k) return std::nullopt;
    return table_->text(index_, *k);
}

RowMap ElementRow::to_map() const {
    RowMap map;
    if (!table_) return map;
    const auto keys = table_->keys();
    for (std::size_t k = 0; k < keys.size(); ++k)
        map.emplace_hint(map.end(), keys[k], table_->text(index_, k));
    return map;
}

bool ElementRow::same_as(const RowMap& map) const {
    if (!table_) return map.empty();
    const auto keys = table_->keys();
    if (keys.size() != map.size()) return false;
    std::size_t k = 0;
    // The map iterates in the same byte order as the sorted keys, so one pass in step compares
    // both.
    for (const auto& [key, text] : map) {
        if (key != keys[k] || text != table_->text(index_, k)) return false;
        ++k;
    }
    return true;
}

bool operator==(const ElementRow& a, const ElementRow& b) {
    if (a.table_ == b.table_ && (!a.table_ || a.index_ == b.index_)) return true;
    if (!a.table_ || !b.table_) return false;
    const auto keys = a.table_->keys();
    if (!std::equal(keys.begin(), keys.end(), b.table_->keys().begin(), b.table_->keys().end())) return false;
    for (std::size_t k = 0; k < keys.size(); ++k)
        if (a.table_->text(a.index_, k) != b.table_->text(b.index_, k)) return false;
    return true;
}

}  // namespace nuv::catalog
