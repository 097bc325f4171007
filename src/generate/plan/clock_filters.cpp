/*
 * Fills a run's plan with the filters, rules, queries and candidate sets its clocks need, and lays
 * a placement out again from rows the day already has. The GenerationPlan is the shared state, and
 * the order of calls matters: load_clock_rules first fills filter_map and rules and gives the
 * filter slots their rules, and the candidate sets are then built from those. plan_candidate_set
 * makes or reuses sets without reading rows and reports the new ones, which read_candidate_rows
 * fills table by table. rebuild_clock_elements stands apart: it works on its arguments alone,
 * before the rules are loaded, because the filters it gives back must be known by then.
 */
#include "generate/plan/clock_filters.hpp"

#include "catalog/catalog.hpp"
#include "catalog/generation_data.hpp"
#include "catalog/rules_and_filters.hpp"
#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"
#include "generate/params/filter_details.hpp"
#include "generate/params/rule_field_codes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

namespace nuv::generate::plan {

namespace {

// Appends the id unless the list has it already: the lists are a few ids long.
void add_once(std::vector<std::int64_t>& ids, std::int64_t id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

// Keeps the order of first appearance, so the order of the calls decides the order of the list:
// adding 3, 5 and then 5, 2 gives 3, 5, 2.
void add_all_once(std::vector<std::int64_t>& ids, std::span<const std::int64_t> more) {
    for (std::int64_t id : more) add_once(ids, id);
}

// A clock element's kind: its table (rules, filters, ...).
bool is_kind(const catalog::ClockElementRecord& element, catalog::TableRef table) {
    return element.table_element.is(table);
}

// The constraints of one rule detail: "texture", written exactly so in any letter case,
// stands for both textures; an unknown field is logged and dropped.
void add_constraints(GenerationPlan& plan, const catalog::Rule& rule, std::int64_t rule_id,
                     const catalog::RuleDetail& detail, std::vector<RuleConstraint>& constraints) {
    std::vector<std::string> names;
    if (domain::equals_ascii_ci(detail.fieldname, "texture"))
        names = {"TEXTUREIN", "TEXTUREOUT"};
    else
        names = {detail.fieldname};
    for (const std::string& name : names) {
        // The code comes from the expanded name, while the log line below quotes the field as the
        // rule has it.
        const std::optional<ParsedFieldCode> code = rules::parse_field_code(name);
        if (!code) {
            plan.log.push_back(fmt::format("Regola {} ({}): campo {} sconosciuto, vincolo ignorato", rule.description,
                                           rule_id, detail.fieldname));
            continue;
        }
        // For a filter field, value_min is the id of the filter, and load_clock_rules later puts
        // the filter's description in place of this value, in the same lower case.
        constraints.push_back(RuleConstraint{
            .field = domain::ascii_upper(name),
            .value = domain::to_lower_unicode(detail.value),
            .rule_type = detail.rule_type,
            .value_min = detail.value_min,
            .value_max = detail.value_max,
            .distance = detail.distance,
            .max_number = detail.max_number,
            .distance_type = detail.distance_type,
            .selection_mode = detail.selection_mode,
            .max_days = detail.max_days,
            .apply_to = detail.apply_to,
            .undefined = detail.undefined,
            .field_code = code->code,
            .string_number = code->string_number,
        });
    }
}

// The filter's query, the first time the filter is met in one load of the clock rules.
void register_query(GenerationPlan& plan, db::LiteralEscapes escapes, std::set<std::int64_t>& queried,
                    std::int64_t filter_id, const catalog::Filter& filter, std::int64_t rule_id) {
    // The id is marked before the condition is built, so a filter whose condition fails is not
    // tried again in this load. The rule id of the first caller is the one recorded.
    if (!queried.insert(filter_id).second) return;
    // Sub-filters are looked up in the plan's filter_map, so load_filters must have run for this
    // filter before.
    const std::optional<catalog::FilterCondition> condition =
        condition_of_filter(plan, escapes, filter_id, filter.details);
    if (condition) add_candidate_query(plan, domain::ascii_lower(filter.table_element), *condition, filter_id, rule_id);
}

// The filter and rule lists of the filter elements of one active placement.
void resolve_placement(GenerationPlan& plan, db::LiteralEscapes escapes, std::set<std::int64_t>& queried,
                       PlanClock& clock) {
    // Rule elements act on what follows them, so this list changes along the walk and each filter
    // slot takes a copy of its state. With rule 7, filter A, rule 9, RULEOFF 7, filter B, slot A
    // gets 7 and slot B gets 9.
    std::vector<std::int64_t> inline_rules;
    for (PlanElement& slot : clock.elements) {
        const catalog::ClockElementRecord& element = slot.element;
        if (element.id_element > 0) {
            if (is_kind(element, "rules")) {
                add_once(inline_rules, element.id_element);
                continue;
            }
            // An element with a positive id ends its turn here or above, so a RULEOFF note counts
            // just on an element whose id is 0 or negative.
            if (!is_kind(element, "filters")) continue;
            const std::int64_t filter_id = element.id_element;
            const auto loaded = plan.filter_map.find(filter_id);
            // A filter the catalog does not have is missing from filter_map. Its slot still gets
            // rules but no filter id, and without one no candidate set is asked for it.
            const bool is_loaded = loaded != plan.filter_map.end();
            if (is_loaded) {
                add_once(plan.filters, filter_id);
                register_query(plan, escapes, queried, filter_id, loaded->second, 0);
            }
            // Template rules come first, then those of the clock, the filter and the rule
            // elements. A rule named in several places stays at its first one.
            std::vector<std::int64_t> slot_rules;
            add_all_once(slot_rules, clock.template_rules);
            add_all_once(slot_rules, clock.clock_rules);
            if (is_loaded) add_all_once(slot_rules, loaded->second.rules);
            add_all_once(slot_rules, inline_rules);
            slot.filter = is_loaded ? std::optional<std::int64_t>(filter_id) : std::nullopt;
            slot.active_inline_rules = inline_rules;
            // The slot's rules are stored in the plan because SetRequest holds a span of them, not
            // a copy.
            slot.slot_rules = std::move(slot_rules);
            continue;
        }
        // RULEOFF switches off a rule that a rule element of this placement switched on.
        if (element.note.size() >= 7 && element.note.starts_with("RULEOFF")) {
            // Cuts the inline list alone: a rule that the template, the clock or the filter also
            // names still reaches the later slots through those lists. An id that is not in the
            // list changes nothing.
            const std::int64_t off = catalog::vb_clng(std::string_view(element.note).substr(7));
            std::erase(inline_rules, off);
        }
    }
}

// Gives a copy, which the caller may extend without touching element_ids; a word with no entry
// gives an empty list.
std::vector<std::int64_t> ids_under(const GenerationPlan& plan, const std::string& word) {
    const auto found = plan.element_ids.find(word);
    return found == plan.element_ids.end() ? std::vector<std::int64_t>{} : found->second;
}

// The rules of the day, by ascending id, each once.
std::vector<std::int64_t> rule_ids_of_day(const GenerationPlan& plan) {
    std::vector<std::int64_t> ids = ids_under(plan, "rules");
    ids.insert(ids.end(), plan.template_rules.begin(), plan.template_rules.end());
    for (const PlanClock& clock : plan.clocks)
        if (clock.active) ids.insert(ids.end(), clock.clock_rules.begin(), clock.clock_rules.end());
    // The map also holds the sub-filters that load_filters reached, so their rules are read too.
    // This makes the first load_filters a precondition of this function.
    for (const auto& [id, filter] : plan.filter_map) ids.insert(ids.end(), filter.rules.begin(), filter.rules.end());
    // unique drops equal neighbours alone, so the sort must come first: 9, 4, 9 becomes 4, 9, 9
    // and then 4, 9.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

}  // namespace

GenerateResult<void> load_filters(catalog::Catalog& catalog, GenerationPlan& plan,
                                  std::span<const std::int64_t> ids) {
    // A stack of ids still to visit stands in for recursion. Filters that name each other do not
    // loop: with 1 naming 2 and 2 naming 1, the second 1 is popped when filter_map already holds
    // it, and is skipped.
    std::vector<std::int64_t> stack(ids.begin(), ids.end());
    while (!stack.empty()) {
        const std::int64_t id = stack.back();
        stack.pop_back();
        if (id <= 0 || plan.filter_map.contains(id)) continue;
        std::optional<catalog::Filter> filter = NUV_TRY(catalog.filters().read_filter(id));
        if (!filter) continue;
        // The sub-filter ids must be taken before the filter is moved into the map below, since
        // its details go with it.
        for (const catalog::FilterDetail& detail : filter->details)
            if (catalog::filters::is_filter_element(detail)) stack.push_back(catalog::vb_clng(detail.value_from));
        plan.filter_map.emplace(id, std::move(*filter));
    }
    return {};
}

std::optional<catalog::FilterCondition> condition_of_filter(GenerationPlan& plan, db::LiteralEscapes escapes,
                                                             std::int64_t filter_id,
                                                             std::span<const catalog::FilterDetail> details) {
    auto condition = catalog::FilterCondition::of_filter(details, filter_details_of(plan.filter_map), escapes);
    // A condition that cannot be built is logged, not returned as an error, so one bad filter does
    // not end the load of the day. Nothing is remembered here: each further call for such a filter
    // logs its line again.
    if (!condition) {
        plan.log.push_back(fmt::format("Filtro {}: {}", filter_id, condition.error().message()));
        return std::nullopt;
    }
    if (condition->sql().empty()) return std::nullopt;
    return condition.release_value();
}

void add_candidate_query(GenerationPlan& plan, std::string_view table, const catalog::FilterCondition& condition,
                         std::int64_t filter_id, std::int64_t rule_id) {
    if (condition.sql().empty()) return;
    // Two filters with different ids but equal conditions on one table share a query, since the
    // ids take no part in the comparison.
    const bool known = std::any_of(plan.queries.begin(), plan.queries.end(), [&](const CandidateQuery& query) {
        return query.table == table && query.condition == condition;
    });
    if (known) return;
    plan.queries.push_back(CandidateQuery{std::string(table), condition, filter_id, rule_id});
}

GenerateResult<void> load_clock_rules(catalog::Catalog& catalog, GenerationPlan& plan) {
    // The filters come before the rules because rule_ids_of_day gathers rule ids from filter_map.
    NUV_TRY(load_filters(catalog, plan, ids_under(plan, "filters")));

    for (std::int64_t rule_id : rule_ids_of_day(plan)) {
        std::optional<catalog::Rule> rule = NUV_TRY(catalog.filters().read_rule(rule_id));
        // An id without a rule is dropped here but may remain in a slot's rule list, which is why
        // plan_candidate_set looks each id up again.
        if (!rule) continue;
        std::vector<RuleConstraint> constraints;
        for (const catalog::RuleDetail& detail : rule->details) add_constraints(plan, *rule, rule_id, detail, constraints);
        plan.rules.insert_or_assign(rule_id, PlanRule{rule->description, domain::to_lower_unicode(rule->from),
                                                      std::move(constraints), rule_id, rule->important});
    }

    // The filters named by rules are known once the rules are read. They must be in filter_map
    // before the last loop, which looks up their descriptions and builds their conditions.
    std::vector<std::int64_t> named_filters;
    for (const auto& [id, rule] : plan.rules)
        for (const RuleConstraint& constraint : rule.constraints)
            if (constraint.field_code == RuleFieldCode::FilterField && constraint.value_min > 0)
                named_filters.push_back(constraint.value_min);
    NUV_TRY(load_filters(catalog, plan, named_filters));

    const db::LiteralEscapes escapes = catalog.generation().literal_escapes();
    // Shared by the placements and the rules. The placements go first and register with rule id 0,
    // so a filter used by both a slot and a rule keeps 0. build_plan later asks for a separate set
    // just for queries with a positive rule id, as the slot asks for its own.
    std::set<std::int64_t> queried;
    for (PlanClock& clock : plan.clocks)
        if (clock.active) resolve_placement(plan, escapes, queried, clock);

    for (auto& [rule_id, rule] : plan.rules)
        for (RuleConstraint& constraint : rule.constraints) {
            if (constraint.field_code != RuleFieldCode::FilterField) continue;
            const auto filter = plan.filter_map.find(constraint.value_min);
            // When the filter was not found, the constraint keeps the text from the rule's detail.
            if (filter == plan.filter_map.end()) continue;
            constraint.value = domain::to_lower_unicode(filter->second.description);
            register_query(plan, escapes, queried, filter->first, filter->second, rule_id);
        }
    return {};
}

std::vector<std::size_t> plan_candidate_set(GenerationPlan& plan, db::LiteralEscapes escapes, std::int64_t filter_id,
                                            std::string_view table, const SetRequest& request,
                                            std::vector<std::size_t>& unread) {
    std::vector<std::size_t> indexes;
    const auto loaded = plan.filter_map.find(filter_id);
    if (loaded == plan.filter_map.end()) return indexes;
    const std::vector<catalog::FilterDetail>& details = loaded->second.details;

    // A filter of filters is one set per sub-filter; any other filter one set.
    std::vector<std::span<const catalog::FilterDetail>> groups;
    // One "filter" detail is enough to split the whole filter: three details give three groups,
    // each with its own condition. The groups are views into filter_map, so the loop below must
    // not load or replace filters.
    if (std::any_of(details.begin(), details.end(), catalog::filters::is_filter_element))
        for (const catalog::FilterDetail& detail : details) groups.emplace_back(&detail, 1);
    else
        groups.emplace_back(details);

    // An index past the end of the clocks counts as no placement, as for a rule.
    const PlanClock* placement =
        request.placement && *request.placement < plan.clocks.size() ? &plan.clocks[*request.placement] : nullptr;
    for (std::span<const catalog::FilterDetail> group : groups) {
        std::optional<catalog::FilterCondition> condition = condition_of_filter(plan, escapes, filter_id, group);
        if (!condition) continue;
        // Matching goes by condition and table, not by filter id, so different filters and
        // placements can share a set and its rows.
        auto set = std::find_if(plan.candidate_sets.begin(), plan.candidate_sets.end(), [&](const CandidateSet& s) {
            return s.condition == *condition && s.table == table;
        });
        if (set == plan.candidate_sets.end()) {
            // The size before the insertion is the position the new set will have: with four sets
            // present, the new one is at 4. Taken after push_back it would be one too high.
            unread.push_back(plan.candidate_sets.size());
            plan.candidate_sets.push_back(CandidateSet{std::string(table), std::move(*condition), {}, {}, {}, filter_id,
                                                       placement ? placement->begin : 0, 0, 0});
            // push_back may move the sets to new memory, which makes the old iterator invalid, so
            // it is taken again.
            set = plan.candidate_sets.end() - 1;
        }
        // A shared set gathers the rules of all the slots that ask for it. A rule with an empty
        // table name suits any table; another must name this one.
        for (std::int64_t rule_id : request.slot_rules) {
            const auto rule = plan.rules.find(rule_id);
            if (rule == plan.rules.end()) continue;
            if (rule->second.from.empty() || domain::equals_ascii_ci(rule->second.from, table)) add_once(set->rules, rule_id);
        }
        set->uses += 1;
        // Each later placement overwrites the end, while the begin given at creation stays. The
        // sum saturates instead of overflowing.
        if (placement) set->end = domain::sat_add(placement->begin, placement->length);
        // Positions are handed out, not pointers, because candidate_sets can still grow.
        indexes.push_back(static_cast<std::size_t>(set - plan.candidate_sets.begin()));
    }
    return indexes;
}

GenerateResult<void> read_candidate_rows(catalog::Catalog& catalog, GenerationPlan& plan,
                                         std::span<const std::size_t> unread) {
    // By table, in the order the sets were made.
    std::vector<std::string> tables;
    for (const std::size_t i : unread)
        if (std::find(tables.begin(), tables.end(), plan.candidate_sets[i].table) == tables.end())
            tables.push_back(plan.candidate_sets[i].table);
    for (const std::string& table : tables) {
        // These two lists run in step: condition k belongs to the set at sets[k]. If unread is 2,
        // 5, 6 and sets 2 and 6 use this table, sets is 2, 6 and a row marked with condition 1
        // goes to set 6.
        std::vector<std::size_t> sets;
        std::vector<catalog::FilterCondition> conditions;
        for (const std::size_t i : unread)
            if (plan.candidate_sets[i].table == table) {
                sets.push_back(i);
                conditions.push_back(plan.candidate_sets[i].condition);
            }
        const std::vector<std::string> codes = catalog::channel_codes_with_ref(channel_summary(plan.channel), table);
        std::vector<catalog::ConditionRow> rows =
            NUV_TRY(catalog.generation().visible_rows_of_conditions(table, codes, conditions));
        // Rows come once each, by ID: each set gets its rows in the order its own read would
        // give them, every row held once for all the sets.
        for (catalog::ConditionRow& read : rows) {
            if (read.conditions.empty()) continue;
            StoredRow stored(std::move(read.row));
            // The id must be read before the row is moved into element_rows.
            const std::int64_t id = row_int(stored, "id");
            const ElementRow row = plan.element_rows.hold(table, std::move(stored));
            for (const std::uint32_t k : read.conditions) {
                CandidateSet& set = plan.candidate_sets[sets[k]];
                // Comparing with the last id is enough to avoid repeats because the rows come by
                // ID.
                if (set.ids.empty() || set.ids.back() != id) set.ids.push_back(id);
                set.rows.push_back(row);
            }
        }
    }
    return {};
}

GenerateResult<std::vector<std::size_t>> load_candidate_set(catalog::Catalog& catalog, GenerationPlan& plan,
                                                            std::int64_t filter_id, std::string_view table,
                                                            const SetRequest& request) {
    std::vector<std::size_t> unread;
    // Sets that were reused are in the indexes but not in unread, so the read below leaves their
    // rows alone.
    std::vector<std::size_t> indexes =
        plan_candidate_set(plan, catalog.generation().literal_escapes(), filter_id, table, request, unread);
    NUV_TRY(read_candidate_rows(catalog, plan, unread));
    return indexes;
}

namespace {

// The generation mark of a row is kept in its RadioFileaudio; rows copied from a block end it
// with " B".
bool from_block(const catalog::DailyRow& row) { return row.radiofileaudio.ends_with(" B"); }

// The first element at or after `from` not yet taken that passes the test.
template <class Test>
std::optional<std::size_t> first_free(std::span<const catalog::ClockElementRecord> elements,
                                      const std::vector<bool>& taken, std::size_t from, Test test) {
    for (std::size_t j = from; j < elements.size(); ++j)
        if (!taken[j] && test(elements[j])) return j;
    return std::nullopt;
}

// The element a row that no element of the clock matches stands for: the row's own element,
// or, for a message row of an unfilled slot, its filter.
catalog::ClockElementRecord element_of_row(const catalog::DailyRow& row, std::string_view prefix) {
    catalog::ClockElementRecord element;
    // A message row holds no element of its own, so the filter it names is put back as a filter
    // element, which the plan then loads like one from the clock.
    element.table_element = row.errors ? fmt::format("{}_filters", prefix) : row.table_element;
    element.id_element = row.errors ? row.id_filter : row.id_element;
    element.title = row.title;
    element.note = row.note;
    element.id_episode_schedule = row.id_episode;
    element.block_days = row.block_days;
    element.block_type = row.block_type;
    return element;
}

}  // namespace

std::optional<std::vector<catalog::ClockElementRecord>> rebuild_clock_elements(
    std::span<const catalog::ClockElementRecord> elements, std::int64_t begin,
    std::span<const catalog::DailyRow> rows, std::string_view prefix) {
    const auto at_begin = [begin](const catalog::DailyRow& row) { return row.clock_begin_hour == begin; };
    const auto first = std::find_if(rows.begin(), rows.end(), at_begin);
    if (first == rows.end()) return std::nullopt;
    // base() of a reverse iterator points one past the match, hence the 1 taken off: a last match
    // at index 5 has its base at 6. The search cannot fail, since a first match was found above.
    const std::size_t last = static_cast<std::size_t>(std::find_if(rows.rbegin(), rows.rend(), at_begin).base() - rows.begin()) - 1;

    std::vector<catalog::ClockElementRecord> result;
    std::vector<bool> taken(elements.size(), false);
    // Blocks have a cursor of their own: the search for the next block starts after the last block
    // taken, and other elements are sought from just after the last element taken of either sort.
    std::size_t cursor = 0;
    std::optional<std::size_t> block_cursor;
    const auto is_blocks = [](const catalog::ClockElementRecord& e) { return catalog::is_blocks_table(e.table_element); };

    for (std::size_t i = static_cast<std::size_t>(first - rows.begin()); i <= last; ++i) {
        const catalog::DailyRow& row = rows[i];
        const std::size_t block_start = block_cursor ? *block_cursor + 1 : 0;
        std::optional<std::size_t> take;
        bool block_take = false;
        bool matched = false;
        if (catalog::is_blocks_table(row.table_element)) {
            take = first_free(elements, taken, block_start, [&](const catalog::ClockElementRecord& e) {
                return is_blocks(e) && e.block_type == 2;
            });
            // Set even when no element was free, so that the row becomes its own element below and
            // is not sought among the plain elements.
            block_take = matched = true;
        } else if (from_block(row) && block_start < elements.size()) {
            take = first_free(elements, taken, block_start, [&](const catalog::ClockElementRecord& e) {
                return is_blocks(e) && e.block_type != 2;
            });
            if (take) {
                block_take = matched = true;
                // The rows copied from the block stand for the one element just taken.
                const std::size_t after = *take + 1;
                // Passes over rows marked as copied and message rows among them. A message row
                // without the mark ends the run if it names the filter right after the block: with
                // a block then filter 5, an unmarked message for 5 stops here and gives filter 5
                // back, while one for 8 counts as the block's. The outer loop then goes on from
                // the first row not passed over.
                while (i < last) {
                    const catalog::DailyRow& next = rows[i + 1];
                    if (!next.errors && !from_block(next)) break;
                    if (next.errors && !from_block(next) && after < elements.size() &&
                        next.id_filter == elements[after].id_element && is_kind(elements[after], "filters"))
                        break;
                    ++i;
                }
            }
        }
        // A row with no generation mark is not sought among the clock's elements and stands for
        // itself. A marked block row that found no block can still match here.
        if (!matched && !row.radiofileaudio.empty()) {
            if (row.errors)
                take = first_free(elements, taken, cursor, [&](const catalog::ClockElementRecord& e) {
                    return is_kind(e, "filters") && e.id_element == row.id_filter;
                });
            else
                take = first_free(elements, taken, cursor, [&](const catalog::ClockElementRecord& e) {
                    return e.id_element == row.id_element && e.table_element.sql_name() == row.table_element.sql_name();
                });
        }
        if (take) {
            taken[*take] = true;
            result.push_back(elements[*take]);
            // A block may lie before the cursor, so this can move it back; `taken` keeps an
            // element from being given out twice.
            cursor = *take + 1;
            if (block_take) block_cursor = *take;
        } else {
            result.push_back(element_of_row(row, prefix));
        }
    }
    // The result follows the order of the rows. Clock elements that no row took are left out.
    return result;
}

}  // namespace nuv::generate::plan
