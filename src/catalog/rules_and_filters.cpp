#include "catalog/rules_and_filters.hpp"

#include "domain/text.hpp"

#include <fmt/format.h>

namespace nuv::catalog {

CatalogResult<std::optional<std::vector<std::int64_t>>> ReadOnlyFilters::filter_ids(std::string_view table,
                                                                                   std::string_view,
                                                                                   std::span<const TreePick>) {
    return fail(CatalogError::composed(fmt::format("la lista {} non ha i filtri", domain::ascii_lower(table))));
}

}  // namespace nuv::catalog
