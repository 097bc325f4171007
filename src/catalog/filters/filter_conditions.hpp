#pragma once
// Filters as SQL: the condition a filter's details select by, the condition of the nodes
// picked in a list's filter tree, and the conditions that tie child tables to a channel
// through their parent rows. Plain functions of their arguments and callbacks; the text goes
// into a WHERE clause as it is, so every value in it is a literal quoted for the session's
// reading of backslashes (but for the picks' texts, which are bound), and an empty text means
// no restriction.

#include "catalog/filters/filter_error.hpp"
#include "catalog/filters/filter_records.hpp"
#include "catalog/tables/table_ref.hpp"
#include "db/sql_text.hpp"
#include "domain/result.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::filters {

using ConditionResult = Result<std::string, FilterError>;

// A filter's details by its id; an empty list for an id it does not know.
using LoadDetails = std::function<std::vector<FilterDetail>(std::int64_t)>;
// The condition of a filter by its id, or the refusal to give as it is.
using ConditionOfFilter = std::function<ConditionResult(std::int64_t)>;
// A catalog table's SQL name, unquoted, from its short name.
using TableNamer = std::function<std::string(std::string_view)>;

// Whether the detail names a sub-filter (its element "filter" in any ASCII case, blanks
// not trimmed), which makes its filter a filter of filters.
bool is_filter_element(const FilterDetail& detail);

// The condition of one filter's own details, run by run.
ConditionResult details_condition(std::span<const FilterDetail> details, db::LiteralEscapes escapes);

// The condition of a filter: its details' condition, or, for a filter of filters, its
// sub-filters' conditions joined with " or " (one level only).
ConditionResult filter_condition(std::span<const FilterDetail> details, const LoadDetails& load_details,
                                 db::LiteralEscapes escapes);

// A load_details over filters already read. It refers to the map, which must outlive it, so
// a temporary map is refused.
LoadDetails cached_details(const std::map<std::int64_t, std::vector<FilterDetail>>& loaded);
LoadDetails cached_details(std::map<std::int64_t, std::vector<FilterDetail>>&& loaded) = delete;

// The condition of the picks of a filter tree: picked filters, groups, categories and
// properties ORed, restricted by the hidden-state picks. The picked texts come from the
// client and are bound ('?' in the text, the values beside it); the filters' own conditions
// are the callback's text.
using BoundConditionResult = Result<db::BoundSql, FilterError>;
BoundConditionResult picks_condition(std::span<const TreePick> picks, const ConditionOfFilter& condition_of_filter);

// What a filter tree offers on a list.
bool is_filter_list(TableRef table);
std::vector<TreePickKind> pick_kinds(TableRef table);
std::optional<std::int64_t> tree_group_type(TableRef table);
// The caption a tree shows for a branch of that kind ("Filtri", "Gruppo"...).
std::string_view tree_kind_caption(TreePickKind kind);

// "({link} IN (SELECT ID FROM `parent` WHERE {condition}))".
std::string parent_subselect(std::string_view link_column, std::string_view parent, const TableNamer& namer,
                             std::string_view condition);
// The condition on a child table's rows through its parent's rows; other tables keep it.
std::string child_table_condition(std::string_view table, const TableNamer& namer, std::string_view condition);

}  // namespace nuv::catalog::filters
