#pragma once
// What the rows of a row document hold in memory, as the undo history counts it to keep
// within its bound. A row costs its record and what its texts hold on the heap; a part it
// shares with other rows (the catalog row of its element, which every row playing that
// element and every snapshot of them hold) costs once, however many rows hold it. Counted
// are the objects' sizes, without what the allocator adds to each block.

#include "catalog/tables/row_map.hpp"

#include <cstddef>
#include <string>
#include <unordered_map>

namespace nuv::schedule::editing {

// What one row holds beyond its record, as its document measures it.
struct RowMeasure {
    std::size_t own = 0;             // its texts and lists on the heap
    const void* shared = nullptr;    // a part shared with other rows, or none
    std::size_t shared_bytes = 0;    // that part's bytes, record included
};

// The heap bytes of a text: none while it fits in the string's own record.
std::size_t text_bytes(const std::string& text);

// The bytes of a catalog row held through a shared pointer: the map, its nodes, their texts
// and the pointer's control block.
std::size_t row_map_bytes(const catalog::RowMap& row);

// The bytes one kept row costs: its allocation (`record` bytes, control block included),
// what its texts hold, and the part it shares.
struct RowCost {
    std::size_t bytes = 0;
    const void* shared = nullptr;
    std::size_t shared_bytes = 0;
};

// The bytes of a set of kept rows, each shared part counted once.
class HeldBytes {
public:
    // Room for the parts of that many rows.
    void reserve(std::size_t rows) { part_holders_.reserve(rows); }
    void add(const RowCost& cost);
    // A row added before, which the set no longer holds.
    void remove(const RowCost& cost);
    std::size_t total() const { return rows_bytes_ + parts_bytes_; }
    std::size_t rows() const { return rows_; }

private:
    std::size_t rows_ = 0;
    std::size_t rows_bytes_ = 0;
    std::size_t parts_bytes_ = 0;
    std::unordered_map<const void*, std::size_t> part_holders_;  // how many kept rows hold each part
};

}  // namespace nuv::schedule::editing
