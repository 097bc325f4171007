#pragma once
// The filters and rules of a day's clocks, and the candidate rows of every filter: what the
// plan of a run loads besides the clocks themselves. Each filter is read from the catalog at
// most once a run, each rule once, and each distinct (table, condition) pair queried once,
// however many clock elements and rules name it. Everything lands in the run's plan; a
// catalog failure ends the operation with what was stored so far left in place.

#include "catalog/clocks/clock_records.hpp"
#include "catalog/daily/daily_row.hpp"
#include "catalog/daily/generation_records.hpp"
#include "catalog/filters/filter_records.hpp"
#include "db/sql_text.hpp"
#include "generate/params/generate_error.hpp"
#include "generate/plan/plan_records.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace nuv::catalog {
class Catalog;
}

namespace nuv::generate::plan {

// Reads the filters of the ids (0 and negative ids skipped) into the plan's filter_map with
// every filter their "filter" details name, each once; an id no filter has is skipped.
GenerateResult<void> load_filters(catalog::Catalog& catalog, GenerationPlan& plan,
                                  std::span<const std::int64_t> ids);

// The condition of the filter's details for the catalog's statements ("filter" details
// reach their sub-filters through the plan's filter_map). None when the condition cannot be
// built, with the line "Filtro {}: {}" in the plan's log, and none for an empty condition:
// either way the filter selects nothing and makes no query.
std::optional<catalog::FilterCondition> condition_of_filter(GenerationPlan& plan, db::LiteralEscapes escapes,
                                                             std::int64_t filter_id,
                                                             std::span<const catalog::FilterDetail> details);

// Registers the pair unless the plan already has one with the same table and condition (the
// first filter and rule that made a pair stay with it).
void add_candidate_query(GenerationPlan& plan, std::string_view table, const catalog::FilterCondition& condition,
                         std::int64_t filter_id, std::int64_t rule_id);

// The filters and rules of the day: the filters of the filter elements, the rules of the
// rule elements, the template, the active clocks and the filters (each read once, by
// ascending id) as PlanRules; the filters that rules name; each filter element's filter,
// inline rules (rule elements before it in its placement, less those a later "RULEOFF" note
// switched off) and slot rules; and the queries of the filters. Needs element_ids filled.
GenerateResult<void> load_clock_rules(catalog::Catalog& catalog, GenerationPlan& plan);

// Where a candidate set is asked for: by a filter element of a placement (its index in the
// plan's clocks, and the slot's rules), or by a rule that names a filter.
struct SetRequest {
    std::optional<std::size_t> placement;  // none: for a rule
    std::span<const std::int64_t> slot_rules;
};

// The candidate sets of the filter for the table (ASCII lower case): one for its details, or
// one per detail of a filter of filters, each reusing a set of the same table and condition.
// Their positions in the plan's candidate_sets, in detail order; none for a filter the plan
// has not loaded.
GenerateResult<std::vector<std::size_t>> load_candidate_set(catalog::Catalog& catalog, GenerationPlan& plan,
                                                            std::int64_t filter_id, std::string_view table,
                                                            const SetRequest& request);

// load_candidate_set without reading the rows: the sets it makes are left empty and their
// positions appended to `unread`, so that the rows of many sets are read together.
std::vector<std::size_t> plan_candidate_set(GenerationPlan& plan, db::LiteralEscapes escapes, std::int64_t filter_id,
                                            std::string_view table, const SetRequest& request,
                                            std::vector<std::size_t>& unread);

// The rows of the unread sets, one read per table for all its sets: each set gets the rows
// its own condition selects, in the catalog's order, each element's row held once.
GenerateResult<void> read_candidate_rows(catalog::Catalog& catalog, GenerationPlan& plan,
                                         std::span<const std::size_t> unread);

// The elements of a placement generated again, laid out as the day's rows of that placement
// (those whose ClockBeginHour is its begin) already are: a row that a clock element made
// takes that element back, a row a filter filled stays as the element it holds, a message
// row of an unfilled slot gives its filter element back, rows copied from a block take their
// block element once. None when no row belongs to the placement.
std::optional<std::vector<catalog::ClockElementRecord>> rebuild_clock_elements(
    std::span<const catalog::ClockElementRecord> elements, std::int64_t begin,
    std::span<const catalog::DailyRow> rows, std::string_view prefix);

}  // namespace nuv::generate::plan
