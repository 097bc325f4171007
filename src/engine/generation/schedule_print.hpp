#pragma once
// The schedule print's choices over the day grid: which of the view's columns are printed and
// how they are aligned, which rows of a day are printed (not empty, within the clock hours
// asked for), and the artists column filled from the song ids put into its cells.

#include "grid/grid_model.hpp"
#include "grid/view.hpp"
#include "protocol/replies/print_outputs.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace nuv::engine::schedprint {

// The grid positions of the view's visible columns in display order (equal indexes in view
// order), each the first grid column of its name (ASCII case ignored) that is in the layout.
std::vector<std::size_t> printed_column_indexes(std::span<const grid::ViewColumn> view,
                                                std::span<const grid::Column> columns);

// Caption and width of each column, right-aligned for right alignment, times and numbers.
std::vector<protocol::PrintColumnOut> print_columns(std::span<const std::size_t> positions,
                                                    const grid::GridData& grid);

// A day's row order (positions in the grid, in print order) and how far it has been read.
struct RowCursor {
    std::span<const std::size_t> order;
    std::size_t next = 0;
};

// The next row of the cursor that is printed: not marked empty in "ISEMPTY", and whose
// "CLOCKBEGINHOUR" (0 without that column or an integer there) lies from `begin` up to `end`
// (no upper bound without one). None once the cursor runs out; the cursor moves past every
// row examined.
std::optional<std::size_t> next_printable_row(RowCursor& cursor, const grid::GridData& grid,
                                              std::optional<std::size_t> is_empty_column,
                                              std::optional<std::size_t> clock_begin_hour_column, std::int64_t begin,
                                              std::optional<std::int64_t> end);

// The last cell of each printed row holds a song id: it becomes the song's artists, one a
// line; a cell that is no id, or whose song has no entry, becomes empty.
void fill_artist_cells(std::span<protocol::PrintDayOut> days,
                       const std::map<std::int64_t, std::vector<std::string>>& artists);

}  // namespace nuv::engine::schedprint
