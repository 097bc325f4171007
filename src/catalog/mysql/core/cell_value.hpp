#pragma once
// A cell of a result row as a grid Value, chosen by the column's declared type (as SHOW
// COLUMNS gives it): boolean spellings give Bool, integer types Int, floating types Float,
// date types DateTime, everything else Text. The declared type decides the variant; a
// value that cannot be read as that variant is Null.
//
// Readers of many rows decide the variant once per column (the grid data type of the
// declared type, columns::data_type_of) and convert every cell to it (convert_cell);
// cell_value does both for a single cell.

#include "db/result_rows.hpp"
#include "domain/value.hpp"
#include "grid/grid_model.hpp"

#include <cstddef>
#include <string_view>

namespace nuv::catalog::mysql {

domain::Value convert_cell(const db::Cell& cell, grid::DataType type);

domain::Value cell_value(const db::Row& row, std::size_t position, std::string_view declared_type);

}  // namespace nuv::catalog::mysql
