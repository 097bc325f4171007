#pragma once
// The rows of a list kept in a detail table by position (a composition's, a manual playlist's,
// a clock's elements): the stored rows are reused in their order, row i overwriting the i-th
// stored row, further rows are added and the stored rows beyond the list are deleted. One
// text per statement, so every row after the first runs the statement already prepared.

#include "db/connection.hpp"
#include "db/param.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace nuv::db {

// Writes `count` rows into the quoted table with the SET list `set_list` (its '?' bound to
// `params_of(i)` for row i) over the `stored` ids; the rows' ids, in row order.
DbResult<std::vector<std::int64_t>> write_rows_by_position(
    Connection& conn, std::string_view quoted_table, std::string_view set_list, std::span<const std::int64_t> stored,
    std::size_t count, const std::function<std::vector<Param>(std::size_t)>& params_of);

}  // namespace nuv::db
