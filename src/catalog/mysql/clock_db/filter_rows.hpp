#pragma once
// Filters as the clocks show them: a filter row with the category and group it draws from
// (its first CATEGORY and GROUPNAME conditions) and, for the rows a clock takes in, the
// average length of the elements it selects.

#include "catalog/catalog_error.hpp"
#include "catalog/filters/filter_records.hpp"
#include "catalog/tables/row_map.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::clock_db {

enum class FilterLengths : std::uint8_t { Without, With };

// The filters rows of the ids, by ID, with "category" and "groupname" (the ValueFrom of the
// filter's first detail of that element, or empty) and, with lengths, "averagelength": the
// average length in ms, whole seconds, of the rows the filter selects in its table ("0"
// when the filter's table is missing, its condition cannot be built or its count fails).
// None without ids or without the filters table.
CatalogResult<std::vector<RowMap>> read_filter_rows(Backend& backend, db::Connection& conn,
                                                    std::span<const std::int64_t> ids, FilterLengths lengths);

// The filter's details sorted by their Element upper-cased (equal ones keep their order);
// none for a filter that is not there.
CatalogResult<std::vector<FilterDetail>> filter_details(Backend& backend, std::int64_t id);

}  // namespace nuv::catalog::mysql::clock_db
