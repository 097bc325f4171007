#pragma once
// Applying a grid's query: the condition its members make, the test of a row, the order of
// the rows shown (filtered, kept and sorted), the seek of the search box and the positions
// of rows by their ids. Every comparison of cells is Value::compare's; column names are
// matched ignoring ASCII case, the first match winning (grid_model.hpp).
//
// A row shorter than the column list reads Null in every cell it lacks: it is tested,
// sorted, sought and found by id as a row holding Null there.

#include "domain/length.hpp"
#include "domain/value.hpp"
#include "grid/grid_model.hpp"
#include "grid/query.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace nuv::grid {

// The ids a grid's filter tree picks, shared by the queries of one grid; none: no tree filter.
using TreeIds = std::shared_ptr<const std::unordered_set<std::int64_t>>;

// The one condition of a query: its fixed conditions, its extra one, then, when it has a
// sort key, what its filter and search texts make on the first key's column:
// - a filter (trimmed, not empty) on an integer or bool column without '*': Equals the
//   integer it reads as (optional sign, digits, in 64 bits), else Equals the text;
//   any other filter: Like the text, with a '*' on either side unless it holds one;
// - a search holding '*': Like the trimmed search; on a time column each piece between
//   stars is first read as a length in `format` and written in milliseconds (a piece that
//   is no length becomes empty).
// None when that makes nothing, the condition itself when it makes one, else And of all.
std::optional<Condition> build_condition(const GridQuery& query, const std::vector<Column>& columns,
                                         domain::LengthFormat format);

// Whether the row at a position meets the condition. Equals, Like and In are false when
// their column is not in the grid or the row position is past the last row. Like matches
// the cell's text (Value::to_text) or else its display text (cell_display_text).
bool matches(const GridData& grid, std::size_t row, const Condition& condition);

// Whether the whole text matches the pattern, both lower-cased (full Unicode mapping);
// '*' stands for any run of characters and nothing else is special. Linear in the text
// (wildcard.hpp).
bool wildcard_match(std::string_view text, std::string_view pattern);

// The rows a query shows, in display order.
struct QueryOrder {
    std::vector<std::uint32_t> order;  // row positions in display order
    std::vector<bool> outside;         // one flag per entry of order
    std::size_t outside_count = 0;     // how many flags are set
};

// The rows that pass the tree ids (when there are any: the id cell is an Int in the set)
// and the condition, and, marked outside, the other rows whose id cell equals one of the
// query's kept ids; sorted by the sort keys that name a column (stable: rows equal on
// every key keep their row order; a descending key puts Nulls last). Sorting does not call
// Value::compare per comparison (row_sort.hpp).
QueryOrder apply_query(const GridData& grid, const GridQuery& query, const TreeIds& tree_ids,
                       domain::LengthFormat format);

// Where the search box's text moves the cursor: the first position of `order` whose cell
// in the first sort key's column starts with the text (both lower-cased, when the cell and
// the sought value are texts) or is not before the sought value (seek_value) in the key's
// direction; the last position when none is. None without a sort key, without columns,
// when the key names no column, or for an empty order.
std::optional<std::size_t> seek_row(const GridData& grid, const GridQuery& query, std::span<const std::uint32_t> order,
                                    std::string_view seek, domain::LengthFormat format);

// The value a seek text is compared with in a column: on a time column the length it reads
// as (Int milliseconds); on an integer or decimal column the number it reads as (Float;
// trimmed, ',' as the point, optional sign, digits, fraction, exponent); otherwise, and when
// it does not read so or the column is not found, the text unchanged.
domain::Value seek_value(const std::vector<Column>& columns, std::string_view column, std::string_view seek,
                         domain::LengthFormat format);

// The positions of `order`, ascending, whose row's id cell has the text form of one of the
// ids (so Int 5, Float 5 and Text "5" find the same row). Empty without an id column;
// entries of `order` past the last row are passed over.
std::vector<std::size_t> rows_by_ids(const GridData& grid, std::span<const std::uint32_t> order,
                                     std::span<const domain::Value> ids);

}  // namespace nuv::grid
