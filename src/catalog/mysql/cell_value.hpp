#pragma once
// A cell of a result row as a grid Value, chosen by the column's declared type (as SHOW
// COLUMNS gives it): boolean spellings give Bool, integer types Int, floating types Float,
// date types DateTime, everything else Text. The declared type decides the variant; a
// value that cannot be read as that variant is Null.

#include "db/result_rows.hpp"
#include "domain/value.hpp"

#include <cstddef>
#include <string_view>

namespace nuv::catalog::mysql {

domain::Value cell_value(const db::Row& row, std::size_t position, std::string_view declared_type);

}  // namespace nuv::catalog::mysql
