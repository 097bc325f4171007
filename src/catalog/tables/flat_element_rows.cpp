#include "catalog/tables/flat_element_rows.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

namespace nuv::catalog {

namespace {

// FNV-1a: column names are a few bytes long.
std::size_t key_hash(std::string_view key) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const unsigned char c : key) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return static_cast<std::size_t>(hash);
}

}  // namespace

ElementTable::ElementTable(std::vector<std::string> keys) : keys_(std::move(keys)) {
    // At most half full, so that a probe ends after a slot or two.
    slots_.assign(std::bit_ceil(std::max<std::size_t>(8, 2 * keys_.size())), 0);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t k = 0; k < keys_.size(); ++k) {
        std::size_t i = key_hash(keys_[k]) & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = static_cast<std::uint32_t>(k + 1);
    }
}

std::optional<std::size_t> ElementTable::key_index(std::string_view key) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = key_hash(key) & mask;; i = (i + 1) & mask) {
        const std::uint32_t slot = slots_[i];
        if (slot == 0) return std::nullopt;
        if (keys_[slot - 1] == key) return slot - 1;
    }
}

namespace {

// 64 KiB of texts and as much of ends a block: few allocations, each small enough to come from
// memory the heap reuses, where a buffer of many megabytes is mapped afresh, and its pages
// faulted in, on every read.
constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr std::size_t kBlockEnds = kBlockBytes / sizeof(std::uint32_t);

}  // namespace

ElementTable::Block& ElementTable::block_for_row() {
    if (blocks_.empty() || blocks_.back().texts.size() + last_row_bytes_ > blocks_.back().texts.capacity() ||
        blocks_.back().ends.size() + keys_.size() > blocks_.back().ends.capacity()) {
        Block& block = blocks_.emplace_back();
        block.texts.reserve(kBlockBytes);
        block.ends.reserve(std::max(kBlockEnds, keys_.size()));
    }
    return blocks_.back();
}

std::size_t ElementTable::row_written(std::size_t start, std::size_t first_end) {
    Block& block = blocks_.back();
    last_row_bytes_ = block.texts.size() - start;
    if (start > 0 && block.texts.size() > kBlockBytes) {
        // Longer than the room the block had: the row goes to a block of its own size, and the
        // block keeps the rows before it, its grown room trimmed back to them.
        Block own;
        own.texts.assign(block.texts, start);
        own.ends.assign(block.ends.begin() + static_cast<std::ptrdiff_t>(first_end), block.ends.end());
        block.texts.resize(start);
        block.texts.shrink_to_fit();
        block.ends.resize(first_end);
        blocks_.push_back(std::move(own));
        rows_.push_back({static_cast<std::uint32_t>(blocks_.size() - 1), 0, 0});
        // The next row starts a fresh block rather than share this one's exact size.
        last_row_bytes_ = kBlockBytes;
        return rows_.size() - 1;
    }
    rows_.push_back({static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(first_end), start});
    return rows_.size() - 1;
}

std::string_view ElementTable::text(std::size_t row, std::size_t key) const {
    const RowPlace& place = rows_[row];
    const Block& block = blocks_[place.block];
    const std::size_t begin = key == 0 ? 0 : block.ends[place.first_end + key - 1];
    return std::string_view(block.texts).substr(place.start + begin, block.ends[place.first_end + key] - begin);
}

std::string_view ElementTable::row_texts(std::size_t row) const {
    const RowPlace& place = rows_[row];
    const Block& block = blocks_[place.block];
    const std::size_t length = keys_.empty() ? 0 : block.ends[place.first_end + keys_.size() - 1];
    return std::string_view(block.texts).substr(place.start, length);
}

std::span<const std::uint32_t> ElementTable::row_ends(std::size_t row) const {
    const RowPlace& place = rows_[row];
    return std::span<const std::uint32_t>(blocks_[place.block].ends).subspan(place.first_end, keys_.size());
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
    for (const auto& [key, text] : map) {
        if (key != keys[k] || text != table_->text(index_, k)) return false;
        ++k;
    }
    return true;
}

bool operator==(const ElementRow& a, const ElementRow& b) {
    if (a.table_ == b.table_ && (!a.table_ || a.index_ == b.index_)) return true;
    if (!a.table_ || !b.table_) return false;
    const std::string_view a_texts = a.table_->row_texts(a.index_);
    const std::string_view b_texts = b.table_->row_texts(b.index_);
    if (a_texts.size() != b_texts.size()) return false;
    if (a.table_ != b.table_ && !std::ranges::equal(a.table_->keys(), b.table_->keys())) return false;
    return std::ranges::equal(a.table_->row_ends(a.index_), b.table_->row_ends(b.index_)) && a_texts == b_texts;
}

}  // namespace nuv::catalog
