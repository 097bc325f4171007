#pragma once
// A cell of a result row as a grid Value, chosen by the column's declared type (as SHOW
// COLUMNS gives it): boolean spellings give Bool, integer types Int, floating types Float,
// date types DateTime, everything else Text. The declared type decides the variant; a
// value that cannot be read as that variant is Null.
//
// Readers of many rows decide the conversion once per column (cell_conversion) and apply
// it to every cell (convert_cell); cell_value does both for a single cell.

#include "db/result_rows.hpp"
#include "domain/value.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nuv::catalog::mysql {

enum class CellConversion : std::uint8_t { Bool, Integer, Float, DateTime, Text };

CellConversion cell_conversion(std::string_view declared_type);
domain::Value convert_cell(const db::Cell& cell, CellConversion conversion);

domain::Value cell_value(const db::Row& row, std::size_t position, std::string_view declared_type);

}  // namespace nuv::catalog::mysql
