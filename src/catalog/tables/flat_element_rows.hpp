#pragma once
// Element rows read many at a time, stored flat: the rows of one read share one list of keys
// and keep their texts in a few large buffers. A read that hands out tens of thousands of
// element rows (the generator's play history of a year) so builds and frees them without an
// allocation per row or per cell, where a RowMap per row costs two for each of its cells.

#include "catalog/tables/row_map.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {

// The rows of one read: its keys (lower-case column names, sorted and distinct, as a RowMap
// holds them) and, for every row, one text per key. Rows are only ever added.
class ElementTable {
public:
    // The keys must be sorted and distinct.
    explicit ElementTable(std::vector<std::string> keys);

    std::span<const std::string> keys() const { return keys_; }
    // The number of rows.
    std::size_t size() const { return rows_.size(); }

    // Adds a row and gives its index: `write(k, texts)` appends the text of keys()[k] to
    // `texts`, once for every key, in order.
    // The texts go straight into the last block, which is left for a new one first when the
    // row before would not fit in what it has left: a row is copied once, not twice.
    template <typename Write>
    std::size_t add_row(Write&& write) {
        Block& block = block_for_row();
        const std::size_t start = block.texts.size();
        const std::size_t first_end = block.ends.size();
        for (std::size_t k = 0; k < keys_.size(); ++k) {
            write(k, block.texts);
            block.ends.push_back(static_cast<std::uint32_t>(block.texts.size() - start));
        }
        return row_written(start, first_end);
    }

    // The position of a key in keys(); none for a key the rows lack.
    std::optional<std::size_t> key_index(std::string_view key) const;
    // The text of the key at position `key` in the row. A row written into a block may grow
    // it, and a row longer than its room moves to a block of its own: a text read while rows
    // are still being added lasts only until the next add_row.
    std::string_view text(std::size_t row, std::size_t key) const;
    // The row as it lies in its block: its texts end to end, and where each ends counted from
    // the first. Two rows under the same keys are alike when both are: a comparison of two
    // buffers, not of a text per key.
    std::string_view row_texts(std::size_t row) const;
    std::span<const std::uint32_t> row_ends(std::size_t row) const;

private:
    struct Block;
    // The block the next row is written to: the last one, or a new one when the last has less
    // room left than the row before took.
    Block& block_for_row();
    // Records the row just written to the last block from `start` (its texts) and `first_end`
    // (its ends); a row that outgrew the block's room is moved to a block of its own size.
    std::size_t row_written(std::size_t start, std::size_t first_end);

    // Rows are kept in blocks of a fixed size (a row larger than that in a block of its own),
    // so that a growing table never moves what it holds: one buffer for every row would be
    // copied, and its fresh pages faulted in, each time it doubled.
    struct Block {
        std::string texts;
        // By row and key: where the text ends, counted from the row's start. A row arrives
        // from the server in one packet of at most 1 GB, so its texts fit 32 bits.
        std::vector<std::uint32_t> ends;
    };
    struct RowPlace {
        std::uint32_t block = 0;
        std::uint32_t first_end = 0;  // in the block's ends
        std::size_t start = 0;        // in the block's texts
    };
    std::vector<std::string> keys_;
    // The keys' positions by a hash of the key (open addressing; a position plus one, 0 for an
    // empty slot; a power of two in size). A generation run reads its rows by column name
    // millions of times, and a search of fifty sorted names costs six string comparisons.
    std::vector<std::uint32_t> slots_;
    std::vector<Block> blocks_;
    std::vector<RowPlace> rows_;
    std::size_t last_row_bytes_ = 0;  // the texts of the row added last
};

// One row of an ElementTable, or none (the row of an element that is gone). Copies share the
// table, which lives as long as any of its rows.
class ElementRow {
public:
    ElementRow() = default;
    ElementRow(std::shared_ptr<const ElementTable> table, std::size_t index);

    explicit operator bool() const { return table_ != nullptr; }
    // The column's text; none when the row lacks the column, or is none. Keys are looked up
    // exactly: callers ask in lower case. The text lives as long as the table, that is as
    // long as any row of it.
    std::optional<std::string_view> find(std::string_view key) const;
    // The column's text; empty when the row lacks the column.
    std::string_view text(std::string_view key) const { return find(key).value_or(std::string_view()); }
    // The row as a map, for the readers of RowMap; empty for none.
    RowMap to_map() const;
    // Whether to_map() would equal the map, without building it.
    bool same_as(const RowMap& map) const;
    // The row's table (none for none) and its place there, for readers that find a column's
    // position once for many rows of one table.
    const std::shared_ptr<const ElementTable>& table() const { return table_; }
    std::size_t index() const { return index_; }

    // Rows are equal when they have the same keys with the same texts, in one table or in
    // two; none equals only none.
    friend bool operator==(const ElementRow& a, const ElementRow& b);

private:
    std::shared_ptr<const ElementTable> table_;
    std::size_t index_ = 0;
};

}  // namespace nuv::catalog
