#pragma once
// Filters as their two tables store them: the head row in filters and the condition rows
// in filters_detail.

#include "catalog/catalog_error.hpp"
#include "catalog/filters/filter_records.hpp"

#include <cstdint>
#include <optional>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::filter_db {

// The filter with its details in id order; none when no filter has the id. A database
// without the detail table gives a filter without details.
CatalogResult<std::optional<Filter>> load_filter(Backend& backend, std::int64_t id);

}  // namespace nuv::catalog::mysql::filter_db
