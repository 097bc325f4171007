#pragma once
// A filter being edited, applied to its table: how many visible rows of the channel its
// conditions select, and the first of them.

#include "catalog/catalog_error.hpp"
#include "catalog/filters/filter_queries.hpp"
#include "catalog/filters/filter_records.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::filter_db {

// The details of the filters that the details name (details whose Element is "filter"), read
// once each, by id; a named filter that is gone is left out.
CatalogResult<std::map<std::int64_t, std::vector<FilterDetail>>> contained_filters(
    Backend& backend, std::span<const FilterDetail> details);

// The count of the rows the details select among the channel's rows of the table that are
// not hidden, and the first `preview` of them by title (ID, Code, Title, Artist, Category,
// GroupName and Year, those the table has, as texts). Contained filters are read from the
// database; a condition that cannot be built is refused with its own text, one the server
// refuses with "la condizione non si può applicare: {}".
CatalogResult<FilterPreview> apply_filter(Backend& backend, std::string_view channel, std::string_view table,
                                          std::span<const FilterDetail> details, std::uint64_t preview);

}  // namespace nuv::catalog::mysql::filter_db
