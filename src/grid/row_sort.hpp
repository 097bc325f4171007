#pragma once
// The sort of a grid's shown rows by its sort keys, in the order of Value::compare, stable.
//
// Value::compare is not a strict weak ordering in general (not-a-number equals every
// number; numeric texts compare numerically with numbers but textually with each other), so
// no sort may rely on it being one. Most columns hold one kind of value, though, and for
// those it is a total order on its equivalence classes: there each key column is ranked once
// (its cells sorted by a key made once per cell: the number, the packed date, or the
// lower-cased text with an eight-byte prefix) and the rows are put in order by stable
// counting sorts of the ranks, least significant key first. A column that mixes kinds, or
// holds a not-a-number, is compared through domain::ValueSortKey (made once per cell) in a
// stable merge sort, which only ever asks about pairs and so stays in bounds whatever the
// comparison says.

#include "grid/grid_model.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace nuv::grid {

// A sort key whose column was found in the grid.
struct ResolvedKey {
    std::size_t column = 0;
    bool descending = false;
};

// The permutation p of 0 .. rows.size() - 1 that puts rows[p[0]], rows[p[1]] ... in order:
// the first key that does not find two rows equal decides, a descending key reversing it;
// rows equal on every key keep the order they have in `rows`. Missing cells are Null.
std::vector<std::uint32_t> sorted_permutation(const GridData& grid, std::span<const std::uint32_t> rows,
                                              std::span<const ResolvedKey> keys);

}  // namespace nuv::grid
