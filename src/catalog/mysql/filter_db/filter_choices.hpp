#pragma once
// What a filter sheet offers while a user edits it: the filters that select by values
// alone, the properties and filters a condition may name, the archives and rules of the
// sheet and the position of a new filter.

#include "catalog/catalog_error.hpp"
#include "catalog/filters/filter_queries.hpp"
#include "catalog/sheet/sheet_lists.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::filter_db {

// The channel's filters, of every table, that contain no other filter, by description.
CatalogResult<std::vector<IdText>> simple_filters(Backend& backend, std::string_view channel);

// The properties of the table's property group, and the channel's other filters of the
// same table that hold at least one condition on values, both by description.
CatalogResult<FilterDetailChoices> filter_detail_choices(Backend& backend, std::string_view channel,
                                                         std::string_view table, std::optional<std::int64_t> editing);

// The archives a filter of the channel may select from (display names translated), the
// channel's rules and the position after the channel's last filter.
CatalogResult<FilterSheetLists> filter_sheet_lists(Backend& backend, std::string_view channel);

}  // namespace nuv::catalog::mysql::filter_db
