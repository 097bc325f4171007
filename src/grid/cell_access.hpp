#pragma once
// Reading cells by position for the grid's queries, sort and export. A row shorter than the
// column list reads Null in every cell it lacks, so that a builder's short row behaves the
// same in filters, sorts, seeks, id lookups and the export. Text forms of cells are had
// without allocating for the kinds that fill most grids.

#include "grid/grid_model.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace nuv::grid {

// The one Null that missing cells read as.
const Value& missing_cell();

// The cell of the row at a column position; Null when the row has no cell there or the
// row position is past the last row.
inline const Value& cell_at(const GridData& grid, std::size_t row, std::size_t column) {
    if (row >= grid.rows.size()) return missing_cell();
    const auto& cells = grid.rows[row].cells;
    return column < cells.size() ? cells[column] : missing_cell();
}

// Value::to_text of cells, one at a time: Null, Bool, Int and Text without allocating. A
// view it gives stays valid until the next call and while the value lives.
class CellText {
public:
    std::string_view operator()(const Value& value);

private:
    char digits_[24] = {};
    std::string owned_;
};

}  // namespace nuv::grid
