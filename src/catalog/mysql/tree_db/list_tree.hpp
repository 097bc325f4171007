#pragma once
// The filter tree beside a grid of an element list, on the MySQL backend: the branches a user
// picks nodes of (filters with the filters they contain, groups, categories, properties, the
// hidden mark) and the ids of the rows that a set of picks selects. Both only read.

#include "catalog/catalog_error.hpp"
#include "catalog/filters/filter_conditions.hpp"
#include "catalog/filters/filter_records.hpp"
#include "catalog/tables/table_ref.hpp"
#include "db/db_error.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::tree_db {

// The list a grid shows, as the tree knows it: its name in ASCII lower case, its SQL table,
// and whether it takes a tree (a filter list whose table the database holds).
struct TreeList {
    TableRef table;
    std::string sql_table;
    bool takes_tree = false;
};
TreeList tree_list(const Backend& backend, TableRef table);

// The branches the list offers for the channel, in the list's order of kinds; none for a
// list that takes no tree. A failed statement fails the whole tree.
CatalogResult<std::vector<TreeBranch>> filter_tree(Backend& backend, TableRef table, std::string_view channel);

// The ids of the channel's rows of the list that the picks select, in the database's order;
// none when the picks make no condition.
CatalogResult<std::optional<std::vector<std::int64_t>>> filter_ids(Backend& backend, TableRef table,
                                                                   std::string_view channel,
                                                                   std::span<const TreePick> picks);

// A filter's details with those of one element next to each other (stably sorted by the
// element in upper case); empty when no filter has the id.
CatalogResult<std::vector<FilterDetail>> sorted_filter_details(Backend& backend, std::int64_t id);

// The condition of a picked filter, its contained filters read from the database. A failed
// read is kept in `failure` (the last one wins) and its text ends the picks' condition, so
// that the caller can give the database's own error.
filters::ConditionOfFilter condition_of_filter(Backend& backend, std::optional<CatalogError>& failure);

// "il filtro non si può applicare: {}": the database refused the query of the picks.
CatalogError apply_error(const db::DbError& error);

}  // namespace nuv::catalog::mysql::tree_db
