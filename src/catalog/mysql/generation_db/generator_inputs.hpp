#pragma once
// What the playlist generator and its window read before a day is built, on the MySQL
// backend: a channel's references, the candidate rows of a filter, all rows of a table for
// some channels and a channel's templates. The clocks and their elements come from clock_db.
// A table the database lacks and an empty list give the empty list without a statement.

#include "catalog/catalog_error.hpp"
#include "catalog/daily/generation_records.hpp"
#include "catalog/tables/row_map.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::generation_db {

// From the channel list; none for "ALL", the common channel and an unknown acronym.
std::optional<ChannelRefs> ref_channels(const Backend& backend, std::string_view channel);

// The table's rows of the channels that are not hidden and meet the filter's condition, by
// ID; a blank condition selects nothing and runs no statement.
CatalogResult<std::vector<RowMap>> visible_rows(Backend& backend, std::string_view table,
                                                std::span<const std::string> channels,
                                                const FilterCondition& condition);

// The rows of the channels that are not hidden and meet at least one of the conditions, by
// ID, each once, with the positions of the conditions each meets; one statement, none when
// every condition is blank.
CatalogResult<std::vector<ConditionRow>> visible_rows_of_conditions(Backend& backend, std::string_view table,
                                                                    std::span<const std::string> channels,
                                                                    std::span<const FilterCondition> conditions);

// Every row of the table of the channels, by ID.
CatalogResult<std::vector<RowMap>> rows_of_channels(Backend& backend, std::string_view table,
                                                    std::span<const std::string> channels);

// The channels' templates of Type 0 (the week templates), by Name.
CatalogResult<std::vector<TemplateName>> templates_of_type(Backend& backend, std::span<const std::string> channels);

}  // namespace nuv::catalog::mysql::generation_db
