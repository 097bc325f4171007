#pragma once
// The catalog's rules and filters, the criteria of playlist generation (records
// in catalog/filters/filter_records.hpp).

#include "catalog/catalog_error.hpp"
#include "catalog/filters/filter_records.hpp"

#include <cstdint>
#include <optional>

namespace nuv::catalog {

class RulesAndFilters {
public:
    // The filter with its details; none when no filter has the id.
    virtual CatalogResult<std::optional<Filter>> read_filter(std::int64_t id) = 0;

protected:
    // Used through a reference, never owned through it (see TablesAndChannels).
    ~RulesAndFilters() = default;
};

}  // namespace nuv::catalog
