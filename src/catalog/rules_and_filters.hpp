#pragma once
// The catalog's rules and filters, the criteria of playlist generation (records in
// catalog/filters/filter_records.hpp), and what their sheets ask of the catalog while a user
// edits them (catalog/filters/filter_queries.hpp). Checks and SQL conditions are the pure
// functions of catalog/filters/.

#include "catalog/area_operations.hpp"
#include "catalog/catalog_error.hpp"
#include "catalog/tables/table_ref.hpp"
#include "catalog/elements/element_records.hpp"
#include "catalog/filters/filter_queries.hpp"
#include "catalog/filters/filter_records.hpp"
#include "domain/value.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {

// The refusal of picks on a list that takes no filter tree: a table, or a document grid's name
// as the client sent it, shown in lower case.
CatalogError no_filter_tree(std::string_view list);

class RulesAndFilters {
public:
    // Owned through the interface by the catalog that holds the area.
    virtual ~RulesAndFilters() = default;

    // The operations are the rows of rules_and_filters.def. On a catalog with no database behind it:
    // no rules or filters are found, every list is empty, and every change is refused.
#define NUV_AREA_OPERATIONS "catalog/rules_and_filters.def"
#include "catalog/read_only_operations.inc"
};

}  // namespace nuv::catalog
