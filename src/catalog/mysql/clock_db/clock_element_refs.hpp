#pragma once
// The catalog rows that elements inserted into a clock stand for, in the order asked.

#include "catalog/catalog_error.hpp"
#include "catalog/tables/row_map.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::clock_db {

// One row per asked id that has one, in the order asked: filters with their category,
// group and average length; program segments as their program's row showing the
// segment; any other table's rows as stored.
CatalogResult<std::vector<RowMap>> clock_element_refs(Backend& backend, std::string_view table,
                                                      std::span<const std::int64_t> ids);

}  // namespace nuv::catalog::mysql::clock_db
