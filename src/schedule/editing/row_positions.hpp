#pragma once
// The rules of the row documents (clock, template, composition, manual playlist, day) that do
// not depend on what a row holds: how a list of row ids names positions, where a position
// past the end lands, and where moved rows end up. RowList applies them to its rows; they
// live here, out of the template, so that they are compiled once.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace nuv::schedule::editing {

// The key of a row inside an open document: given from the document's counter when the row
// enters, never reused while the document is open, never stored. 0 is never given.
using RowId = std::uint64_t;

// The ids of a list, to be looked up against the rows in one walk: the first row that has an
// id takes it, a later row with the same id (there is none while ids are unique) does not.
class RowIdSelection {
public:
    explicit RowIdSelection(std::span<const RowId> ids);

    // True the first time a row with this id is met.
    bool take(RowId id);
    bool empty() const { return ids_.empty(); }

private:
    std::vector<RowId> ids_;  // sorted, without repeats
    std::vector<bool> taken_;
};

// A position of an edit operation: positions count from 0, and past the end means the end.
std::size_t clamp_position(std::size_t at, std::size_t size);

// Moving the selected positions (ascending, without repeats, each below size) to `at`: they
// land, in their order, at `at` (held at the end) minus the number of them that stood before
// it. The answer is the new order as old positions; empty when nothing is selected.
std::vector<std::size_t> order_after_move(std::size_t size, std::span<const std::size_t> selected, std::size_t at);

// The row ids of the keys that a client sends as signed numbers; a negative key names no row
// and becomes 0.
std::vector<RowId> row_ids_of_keys(std::span<const std::int64_t> keys);

}  // namespace nuv::schedule::editing
