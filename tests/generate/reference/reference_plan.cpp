/*
 * Turns a request into the plan a day is generated from: the week rows of the template become
 * clock placements, these get their elements, and the filters and rules found on them lead to the
 * candidate rows. build_plan runs the steps in order, and a Builder working on the same plan loads
 * filters, rules and candidate sets. Each step reads what earlier ones left in the plan, so
 * element ids must be indexed before filters are loaded, and rules built before candidate sets. A
 * request to recalculate one row narrows the plan to a single placement with a single filter
 * element and takes that row out of `existing`. A missing channel or template ends the run, while
 * an unusable filter condition or unknown rule field only leaves a log line.
 */
#include "generate/reference/reference_plan.hpp"

#include "catalog/catalog.hpp"
#include "catalog/channels/channel_refs.hpp"
#include "catalog/clocks_and_templates.hpp"
#include "catalog/generation_data.hpp"
#include "catalog/rules_and_filters.hpp"
#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/date.hpp"
#include "domain/text.hpp"
#include "generate/reference/reference_readings.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nuv::generate::reference {
namespace {

// Stored lengths and marks may be any 64-bit value: sums saturate instead of wrapping.
std::int64_t add(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    // A sum can overflow only when both numbers have the same sign, so the sign of `b` tells which
    // end was passed: INT64_MAX + 1 stays INT64_MAX.
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}
std::int64_t sub(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    // Taking away a negative number can only overflow upwards, a positive one only downwards:
    // INT64_MIN - 1 stays INT64_MIN.
    if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? INT64_MAX : INT64_MIN;
    return r;
}

template <class T>
bool has(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}
// Keeps the order of first adding, which the rule lists of slots and sets take over.
template <class T>
void add_unique(std::vector<T>& list, const T& value) {
    if (!has(list, value)) list.push_back(value);
}

// Cuts after the first underscore: "x_filters" gives "filters", and a name without one is returned
// whole.
std::string kind_of(std::string_view table) {
    const std::size_t at = table.find('_');
    return std::string(at == std::string_view::npos ? table : table.substr(at + 1));
}

// Milliseconds are dropped and hours do not wrap at 24: 90000000 gives "25:00:00". Both callers
// pass values of 0 or more.
std::string hours_text(std::int64_t ms) {
    const std::int64_t s = ms / 1000;
    return fmt::format("{:02}:{:02}:{:02}", s / 3600, (s / 60) % 60, s % 60);
}

struct FieldName {
    const char* name;
    RuleFieldCode code;
};
// Names are in upper case because parse_field raises its input before comparing. The numbered
// STRING fields are not listed; parse_field reads them itself.
constexpr FieldName kFields[] = {
    {"TITLE", RuleFieldCode::Title}, {"CATEGORY", RuleFieldCode::Category}, {"GROUPNAME", RuleFieldCode::GroupName},
    {"SOUNDCODE", RuleFieldCode::SoundCode}, {"ARTIST", RuleFieldCode::Artist}, {"ALBUM", RuleFieldCode::Album},
    {"LABEL", RuleFieldCode::Label}, {"COMPOSER", RuleFieldCode::Composer}, {"COUNTRY", RuleFieldCode::Country},
    {"LAYER", RuleFieldCode::Layer}, {"MOOD", RuleFieldCode::Mood}, {"VOICE", RuleFieldCode::Voice},
    {"ENERGY", RuleFieldCode::Energy}, {"BPM", RuleFieldCode::Bpm}, {"YEAR", RuleFieldCode::Year},
    {"TEXTUREIN", RuleFieldCode::TextureIn}, {"TEXTUREOUT", RuleFieldCode::TextureOut},
    {"NATIONAL", RuleFieldCode::National}, {"FILTER-FLD", RuleFieldCode::FilterField},
    {"LENGTH", RuleFieldCode::Length}, {"ID", RuleFieldCode::Id}};

// Gives the code and, for numbered string fields, their number; other fields get 0. " string7 "
// gives String with 7, while "STRING" alone and "STRING21" give nothing.
std::optional<std::pair<RuleFieldCode, std::uint8_t>> parse_field(std::string_view name) {
    const std::string upper = domain::ascii_upper(domain::trim_white_space(name));
    for (const FieldName& f : kFields)
        if (upper == f.name) return std::pair{f.code, std::uint8_t{0}};
    if (upper.size() > 6 && upper.starts_with("STRING")) {
        std::string_view rest = std::string_view(upper).substr(6);
        // One plus sign is passed over here because from_chars does not accept it, so "STRING+7"
        // reads as 7.
        if (rest.front() == '+') rest.remove_prefix(1);
        if (rest.empty()) return std::nullopt;
        unsigned value = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        // The end check refuses trailing characters, such as in "STRING7A", which from_chars alone
        // would read as 7.
        if (error != std::errc{} || end != rest.data() + rest.size() || value > 255) return std::nullopt;
        if (value >= 1 && value <= 20) return std::pair{RuleFieldCode::String, static_cast<std::uint8_t>(value)};
    }
    return std::nullopt;
}

// Works on references, so catalog and plan must outlive it. load_clock_rules has to run before
// load_candidate_set, which looks up the filters and rules it puts into the plan.
struct Builder {
    catalog::Catalog& catalog;
    GenerationPlan& plan;

    // Loads the given filters and all they name, using its own copy of the list as a stack. An id
    // that is not stored is left out of the plan without a message.
    GenerateResult<void> load_filters(std::vector<std::int64_t> stack) {
        while (!stack.empty()) {
            const std::int64_t id = stack.back();
            stack.pop_back();
            // Also what ends a circle: if filter 5 names 8 and 8 names 5, the second 5 is already
            // in the map and is passed over.
            if (id <= 0 || plan.filter_map.contains(id)) continue;
            const std::optional<catalog::Filter> filter = NUV_TRY(catalog.filters().read_filter(id));
            if (!filter) continue;
            for (const catalog::FilterDetail& d : filter->details)
                if (domain::equals_ascii_ci(d.element, "filter")) stack.push_back(catalog::vb_clng(d.value_from));
            plan.filter_map[id] = *filter;
        }
        return {};
    }

    // Gives nothing, and logs why, when the details make no condition. The filters these details
    // name must already be loaded.
    std::optional<catalog::FilterCondition> condition_of_filter(std::int64_t id,
                                                                std::span<const catalog::FilterDetail> details) {
        // A filter of filters reaches the details of the filters it names through the plan.
        const auto details_of = [this](std::int64_t other) {
            // A filter that is not in the plan counts as one without details.
            const auto found = plan.filter_map.find(other);
            return found == plan.filter_map.end() ? std::vector<catalog::FilterDetail>() : found->second.details;
        };
        auto condition = catalog::FilterCondition::of_filter(details, details_of, catalog.generation().literal_escapes());
        if (!condition) {
            plan.log.push_back(fmt::format("Filtro {}: {}", id, condition.error().message()));
            return std::nullopt;
        }
        return std::move(*condition);
    }

    // Queries are told apart by table and SQL text, and the first one keeps its filter and rule. A
    // rule's filter with the same query as a slot's thus adds none, and build_plan loads no
    // separate set for that rule. Slot filters come with rule 0.
    void add_candidate_query(const std::string& table, const std::optional<catalog::FilterCondition>& condition,
                             std::int64_t filter, std::int64_t rule) {
        if (!condition || condition->sql().empty()) return;
        for (const CandidateQuery& q : plan.queries)
            if (q.table == table && q.condition.sql() == condition->sql()) return;
        plan.queries.push_back({table, *condition, filter, rule});
    }

    // The order matters: slot filters first, because their rules join the list of ids; then the
    // rules, because their constraints name further filters; then the slots and queries, which
    // need both maps filled.
    GenerateResult<void> load_clock_rules() {
        // The filters of filter elements.
        if (const auto f = plan.element_ids.find("filters"); f != plan.element_ids.end())
            NUV_TRY(load_filters(f->second));
        // The rule ids, each once, ascending.
        std::vector<std::int64_t> ids;
        if (const auto r = plan.element_ids.find("rules"); r != plan.element_ids.end())
            for (std::int64_t id : r->second) add_unique(ids, id);
        for (std::int64_t id : plan.template_rules) add_unique(ids, id);
        for (const PlanClock& clock : plan.clocks)
            if (clock.active)
                for (std::int64_t id : clock.clock_rules) add_unique(ids, id);
        // Covers the slots' filters and those nested in them. Filters named only by a rule are
        // loaded after this list is closed, so their own rules do not join it.
        for (const auto& [fid, filter] : plan.filter_map)
            for (std::int64_t id : filter.rules) add_unique(ids, id);
        // Rules are read in ascending order, which also fixes the order of the log lines on
        // unknown fields.
        std::sort(ids.begin(), ids.end());
        // The rules and their constraints.
        for (std::int64_t id : ids) {
            const std::optional<catalog::Rule> rule = NUV_TRY(catalog.filters().read_rule(id));
            // A rule that is not stored is left out of the map, and load_candidate_set passes over
            // its id later.
            if (!rule) continue;
            PlanRule pr{rule->description, domain::to_lower_unicode(rule->from), {}, id, rule->important};
            for (const catalog::RuleDetail& d : rule->details) {
                std::vector<std::string> names;
                // A field given just as "texture" stands for both ends of the element: the detail
                // becomes two constraints with the same limits, one on TEXTUREIN and one on
                // TEXTUREOUT.
                if (d.fieldname.size() == 7 && domain::equals_ascii_ci(d.fieldname, "texture"))
                    names = {"TEXTUREIN", "TEXTUREOUT"};
                else
                    names = {d.fieldname};
                for (const std::string& name : names) {
                    const auto code = parse_field(name);
                    if (!code) {
                        plan.log.push_back(fmt::format("Regola {} ({}): campo {} sconosciuto, vincolo ignorato",
                                                       rule->description, id, d.fieldname));
                        // Only this constraint is dropped; the rule stays in the plan with its
                        // others, or with none.
                        continue;
                    }
                    RuleConstraint c;
                    c.field = domain::ascii_upper(name);
                    c.value = domain::to_lower_unicode(d.value);
                    c.rule_type = d.rule_type;
                    c.value_min = d.value_min;
                    c.value_max = d.value_max;
                    c.distance = d.distance;
                    c.max_number = d.max_number;
                    c.distance_type = d.distance_type;
                    c.selection_mode = d.selection_mode;
                    c.max_days = d.max_days;
                    c.apply_to = d.apply_to;
                    c.undefined = d.undefined;
                    c.field_code = code->first;
                    c.string_number = code->second;
                    pr.constraints.push_back(std::move(c));
                }
            }
            plan.rules[id] = std::move(pr);
        }
        // The filters that rules name.
        std::vector<std::int64_t> named;
        // For a filter field, value_min holds the id of the filter.
        for (const auto& [id, rule] : plan.rules)
            for (const RuleConstraint& c : rule.constraints)
                if (c.field_code == RuleFieldCode::FilterField && c.value_min > 0) named.push_back(c.value_min);
        NUV_TRY(load_filters(named));
        // The placements: filter slots, inline rules, RULEOFF notes.
        std::vector<std::int64_t> done;
        for (PlanClock& clock : plan.clocks) {
            if (!clock.active) continue;
            // The rules switched on so far while walking down the clock, starting empty for each
            // clock. With rule 4, filter A, the note "RULEOFF4" and filter B in that order, A gets
            // rule 4 and B does not.
            std::vector<std::int64_t> inline_rules;
            for (PlanElement& e : clock.elements) {
                const catalog::ClockElementRecord& r = e.element;
                // A note is read as RULEOFF only on an element without an id; with an id, the
                // table decides.
                if (r.id_element > 0) {
                    const std::string kind = kind_of(r.table_element.text());
                    if (domain::equals_ascii_ci(kind, "rules")) {
                        add_unique(inline_rules, r.id_element);
                    } else if (domain::equals_ascii_ci(kind, "filters")) {
                        const std::int64_t f = r.id_element;
                        const auto filter = plan.filter_map.find(f);
                        if (filter != plan.filter_map.end()) {
                            add_unique(plan.filters, f);
                            if (!has(done, f)) {
                                done.push_back(f);
                                add_candidate_query(domain::ascii_lower(filter->second.table_element),
                                                    condition_of_filter(f, filter->second.details), f, 0);
                            }
                        }
                        // Template rules come first, then those of the clock, the filter and the
                        // inline elements. A rule from several sources keeps the place of the
                        // first.
                        std::vector<std::int64_t> slot;
                        for (std::int64_t id : clock.template_rules) add_unique(slot, id);
                        for (std::int64_t id : clock.clock_rules) add_unique(slot, id);
                        if (filter != plan.filter_map.end())
                            for (std::int64_t id : filter->second.rules) add_unique(slot, id);
                        for (std::int64_t id : inline_rules) add_unique(slot, id);
                        // A slot whose filter is not in the plan is left without one, and
                        // build_plan then loads no candidates for it, though its rules are still
                        // recorded.
                        e.filter = filter != plan.filter_map.end() ? std::optional(f) : std::nullopt;
                        e.active_inline_rules = inline_rules;
                        e.slot_rules = slot;
                    }
                } else if (r.note.size() >= 7 && r.note.starts_with("RULEOFF")) {
                    std::erase(inline_rules, catalog::vb_clng(std::string_view(r.note).substr(7)));
                }
            }
        }
        // The filters that rules name, as queries.
        for (auto& [id, rule] : plan.rules)
            for (RuleConstraint& c : rule.constraints) {
                if (c.field_code != RuleFieldCode::FilterField) continue;
                const auto filter = plan.filter_map.find(c.value_min);
                if (filter == plan.filter_map.end()) continue;
                // The constraint's text becomes the filter's description in lower case. When the
                // filter was not loaded, the stored value stays, as the line above has already
                // moved on.
                c.value = domain::to_lower_unicode(filter->second.description);
                if (!has(done, c.value_min)) {
                    done.push_back(c.value_min);
                    add_candidate_query(domain::ascii_lower(filter->second.table_element),
                                        condition_of_filter(c.value_min, filter->second.details), c.value_min, id);
                }
            }
        return {};
    }

    // Finds or loads the candidate rows of a filter and returns their positions in
    // plan.candidate_sets, more than one for a filter made of filters. `placement` is read only
    // when `slot` is true; calls for a rule's filter pass false and 0.
    GenerateResult<std::vector<std::size_t>> load_candidate_set(std::int64_t f, const std::string& table, bool slot,
                                                                std::size_t placement,
                                                                const std::vector<std::int64_t>& slot_rules) {
        std::vector<std::size_t> result;
        const auto filter = plan.filter_map.find(f);
        if (filter == plan.filter_map.end()) return result;
        const std::vector<catalog::FilterDetail>& details = filter->second.details;
        std::vector<std::vector<catalog::FilterDetail>> groups;
        bool of_filters = false;
        for (const catalog::FilterDetail& d : details)
            if (domain::equals_ascii_ci(d.element, "filter")) of_filters = true;
        // One detail naming a filter is enough to give every detail a condition and a set of its
        // own; otherwise all details together make one condition.
        if (of_filters)
            for (const catalog::FilterDetail& d : details) groups.push_back({d});
        else
            groups.push_back(details);
        for (const auto& group : groups) {
            const std::optional<catalog::FilterCondition> condition = condition_of_filter(f, group);
            // Groups without a usable condition are passed over, so there can be fewer positions
            // than groups, or none.
            if (!condition || condition->sql().empty()) continue;
            // Starts one past the last set, which after the search means that none was found.
            std::size_t index = plan.candidate_sets.size();
            for (std::size_t i = 0; i < plan.candidate_sets.size(); ++i)
                if (plan.candidate_sets[i].condition.sql() == condition->sql() && plan.candidate_sets[i].table == table) {
                    index = i;
                    break;
                }
            if (index == plan.candidate_sets.size()) {
                const std::vector<std::string> codes =
                    candidate_channels(plan.channel, table);
                const std::vector<catalog::RowMap> rows = NUV_TRY(catalog.generation().visible_rows(table, codes, *condition));
                // The placement's begin is set only when the set is made; later slots sharing the
                // set leave it alone and move just its end.
                CandidateSet set{table, *condition, {}, {}, {}, f, slot ? plan.clocks[placement].begin : 0, 0, 0};
                std::set<std::int64_t> met;
                for (const catalog::RowMap& row : rows) {
                    set.rows.push_back(make_row(row));
                    // `rows` keeps every row the query returned, while `ids` lists each id once,
                    // at its first row.
                    if (met.insert(catalog::row_int(row, "id")).second) set.ids.push_back(catalog::row_int(row, "id"));
                }
                plan.candidate_sets.push_back(std::move(set));
            }
            // Taken only now, because the push_back above can move the sets and would leave an
            // earlier reference dangling.
            CandidateSet& set = plan.candidate_sets[index];
            for (std::int64_t r : slot_rules) {
                const auto rule = plan.rules.find(r);
                if (rule == plan.rules.end()) continue;
                // A rule with an empty `from` applies to every table, any other only to the table
                // it names. A shared set gathers the rules of all the slots that use it.
                if (rule->second.from.empty() || domain::equals_ascii_ci(rule->second.from, table)) add_unique(set.rules, r);
            }
            ++set.uses;
            // The last slot to use the set decides. With placements at 0 and 7200000, each 3600000
            // long, the end goes from 3600000 to 10800000.
            if (slot) set.end = add(plan.clocks[placement].begin, plan.clocks[placement].length);
            result.push_back(index);
        }
        return result;
    }
};

bool ends_with_block_mark(const catalog::DailyRow& row) { return row.radiofileaudio.ends_with(" B"); }

// Works out which elements a placement has from the rows the day already holds. Each row takes the
// clock element it matches, which is then used up, or is turned into an element itself; clock
// elements that no row takes are left out. Gives nothing when no row has this begin, and the
// caller then keeps the stored elements.
std::optional<std::vector<catalog::ClockElementRecord>> rebuild_clock_elements(
    const std::vector<catalog::ClockElementRecord>& e, std::int64_t begin, const std::vector<catalog::DailyRow>& d,
    const std::string& prefix) {
    std::optional<std::size_t> first;
    std::size_t last = 0;
    for (std::size_t i = 0; i < d.size(); ++i)
        if (d[i].clock_begin_hour == begin) {
            if (!first) first = i;
            last = i;
        }
    // The range runs from the first to the last row with this begin, and rows of another begin
    // lying between them are walked too.
    if (!first) return std::nullopt;
    std::vector<catalog::ClockElementRecord> result;
    std::vector<bool> taken(e.size(), false);
    // `c` is where the search for ordinary rows starts, just after the last element taken; `k` is
    // the last blocks element taken.
    std::size_t c = 0;
    std::optional<std::size_t> k;
    // Blocks are searched from just after the last one taken, independently of `c`, so a block can
    // still be found among elements that ordinary rows have skipped.
    auto block_start = [&] { return k ? *k + 1 : 0; };
    for (std::size_t i = *first; i <= last; ++i) {
        const catalog::DailyRow& r = d[i];
        std::optional<std::size_t> take;
        bool from_block = false;
        // A row of a blocks table can only take a blocks element of type 2; one carrying the block
        // mark takes a blocks element of another type.
        if (catalog::is_blocks_table(r.table_element)) {
            for (std::size_t j = block_start(); j < e.size(); ++j)
                if (!taken[j] && catalog::is_blocks_table(e[j].table_element) && e[j].block_type == 2) {
                    take = j;
                    break;
                }
            if (take) k = *take;
        } else if (ends_with_block_mark(r) && block_start() < e.size()) {
            for (std::size_t j = block_start(); j < e.size(); ++j)
                if (!taken[j] && catalog::is_blocks_table(e[j].table_element) && e[j].block_type != 2) {
                    take = j;
                    break;
                }
            if (take) {
                k = *take;
                from_block = true;
            }
        }
        // Ordinary rows, and marked rows that found no block, are compared by id. Rows without an
        // audio file are not compared and become elements of their own below.
        if (!take && !from_block && !catalog::is_blocks_table(r.table_element) && !r.radiofileaudio.empty()) {
            for (std::size_t j = c; j < e.size(); ++j) {
                if (taken[j]) continue;
                // A row with the Errors flag stands for a slot, so it is matched by its filter;
                // any other by its own id and table.
                const bool match = r.errors ? (domain::equals_ascii_ci(kind_of(e[j].table_element.text()), "filters") &&
                                               e[j].id_element == r.id_filter)
                                            : (e[j].id_element == r.id_element &&
                                               domain::equals_ascii_ci(e[j].table_element.text(), r.table_element.text()));
                if (match) {
                    take = j;
                    break;
                }
            }
        }
        if (take) {
            taken[*take] = true;
            // Later ordinary rows cannot go back: once element 3 is taken the search starts at 4,
            // so elements 1 and 2 are out of their reach.
            c = *take + 1;
            result.push_back(e[*take]);
        } else {
            catalog::ClockElementRecord made;
            // An Errors row becomes a filter element again, so that its slot can be filled in this
            // run.
            made.table_element = r.errors ? fmt::format("{}_filters", prefix) : r.table_element;
            made.id_element = r.errors ? r.id_filter : r.id_element;
            made.title = r.title;
            made.note = r.note;
            made.id_episode_schedule = r.id_episode;
            made.block_days = r.block_days;
            made.block_type = r.block_type;
            result.push_back(std::move(made));
        }
        if (from_block) {
            // The rows of the block that follow are passed over, up to a row that is not the
            // block's: one without the Errors flag and the block mark, or a message row of the
            // filter element right after the block element.
            const catalog::ClockElementRecord* next = *take + 1 < e.size() ? &e[*take + 1] : nullptr;
            // Advancing the outer index makes one block element stand for all its rows; otherwise
            // each of them would take a further block or add an element.
            while (i + 1 <= last) {
                const catalog::DailyRow& f = d[i + 1];
                const bool stops = (!f.errors && !ends_with_block_mark(f)) ||
                                   (f.errors && !ends_with_block_mark(f) && next && f.id_filter == next->id_element &&
                                    domain::equals_ascii_ci(kind_of(next->table_element.text()), "filters"));
                if (stops) break;
                ++i;
            }
        }
    }
    return result;
}

// Lists element ids under the lower-case table word, such as "filters" or "rules", the keys
// load_clock_rules looks up. It only adds: on the second call, after placements are rebuilt, the
// ids of the stored clocks remain and repeated ones are not doubled.
void index_elements(GenerationPlan& plan) {
    for (const PlanClock& clock : plan.clocks) {
        if (!clock.active) continue;
        for (const PlanElement& e : clock.elements) {
            const std::string& table = e.element.table_element.text();
            if (table.empty()) continue;
            const std::string word = kind_of(table);
            if (domain::equals_ascii_ci(word, "blocks")) continue;
            const std::string upper = domain::ascii_upper(table);
            if (upper.starts_with("NOTE") && !upper.starts_with("PARAMETRIC-")) continue;
            if (e.element.id_element <= 0) continue;
            add_unique(plan.element_ids[domain::ascii_lower(word)], e.element.id_element);
        }
    }
}

}  // namespace

// Follows the replacements from a clock to the one that serves at this moment. If clock 1 "A"
// names "B" and clock 2 "B" names none, the answer is 2. If B names A back, A has been met already
// and the answer is the clock before B, which is 1. Names are compared in lower case, and the
// first clock of a name counts.
std::int64_t clock_chain(const domain::DateTime& at, std::span<const catalog::ClockRecord> clocks,
                         std::int64_t clock_id) {
    const catalog::ClockRecord* c = nullptr;
    for (const catalog::ClockRecord& clock : clocks)
        if (clock.id == clock_id) {
            c = &clock;
            break;
        }
    // An id that is not among the clocks is returned unchanged.
    if (!c) return clock_id;
    std::vector<std::string> visited{domain::to_lower_unicode(c->name)};
    // The chain's steps as a loop (a chain may pass more clocks than a stack holds): a step
    // without a replacement, or with one that is not among the clocks, answers its own clock;
    // a step whose replacement was met already gives no answer, and the step before it then
    // answers its own clock (the first step's missing answer gives the given id back).
    const catalog::ClockRecord* previous = nullptr;
    // Ends because each turn adds a name not met before, and going on needs a clock of that name.
    while (true) {
        if (c->replace_name.empty()) return c->id;
        const std::string n = domain::to_lower_unicode(clock_name_at(c->replace_name, at));
        if (has(visited, n)) return previous ? previous->id : clock_id;
        visited.push_back(n);
        const catalog::ClockRecord* d = nullptr;
        for (const catalog::ClockRecord& clock : clocks)
            if (domain::to_lower_unicode(clock.name) == n) {
                d = &clock;
                break;
            }
        if (!d) return c->id;
        previous = c;
        c = d;
    }
}

GenerateResult<GenerationPlan> build_plan(catalog::Catalog& catalog, const PlanRequest& request,
                                          std::vector<catalog::DailyRow>& existing) {
    GenerationPlan plan;
    plan.prefix = request.prefix;
    plan.date = request.date;
    // The channel.
    const std::optional<catalog::ChannelRefs> channel = catalog.generation().ref_channels(request.channel);
    if (!channel) return fail(GenerateError::channel_not_found(request.channel));
    plan.channel = *channel;
    // The template.
    const std::optional<catalog::TemplateRecord> tmpl = NUV_TRY(catalog.clocks().read_template(request.template_id));
    if (!tmpl) return fail(GenerateError::template_not_found(request.template_id));
    plan.template_name = tmpl->name;
    plan.template_rules = tmpl->rules;
    // The first log line.
    const std::string hours = request.hour_to < 0 ? "tutto il giorno"
                                                  : fmt::format("{} - {}", hours_text(std::max<std::int64_t>(request.hour_from, 0)),
                                                                hours_text(request.hour_to));
    const std::string clock_text =
        request.clock_id > 0 ? fmt::format(" Clock={} (ID : {})", request.clock_name, request.clock_id) : "";
    plan.log.push_back(fmt::format("Inizio creazione del palinsesto. Data={:02}/{:02}/{} : Ore={} : Template={} : (ID={}){}",
                                   request.date.day, request.date.month, request.date.year, hours, tmpl->name,
                                   request.template_id, clock_text));
    // The clocks of the channel.
    std::vector<std::string> channels{channel->acronym};
    // Clocks of the channel whose playlist this one uses can serve too, also as replacements.
    if (!channel->playlist_channel.empty()) channels.push_back(channel->playlist_channel);
    const std::vector<catalog::ClockRecord> clocks = NUV_TRY(catalog.clocks().clocks_of_channels(channels));
    // The week rows of the day, by begin.
    std::vector<catalog::TemplateRow> rows;
    // A requested template row is taken whatever its weekday; otherwise the rows of the date's ISO
    // weekday count, Monday being 1.
    for (const catalog::TemplateRow& row : tmpl->week)
        if (request.template_row ? row.id == *request.template_row
                                 : row.day_of_week == domain::iso_weekday(request.date))
            rows.push_back(row);
    // Placements inherit this order, and the search for the day's start below relies on the first
    // being the earliest.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.begin_hour < b.begin_hour; });
    // One placement per week row.
    for (const catalog::TemplateRow& row : rows) {
        PlanClock clock;
        clock.template_name = tmpl->name;
        clock.template_rules = tmpl->rules;
        clock.template_row_id = row.id;
        clock.template_id = request.template_id;
        clock.template_clock_id = row.id_clock;
        clock.begin = row.begin_hour;
        const std::int64_t seconds = row.begin_hour / 1000;
        // A begin of 24 hours or more belongs to the next day: 90000000 ms is 90000 seconds, so
        // one day on and a rest of 3600, which is 01:00:00. Replacement clocks are chosen for that
        // moment.
        const domain::Date day = domain::add_days(request.date, seconds / 86400);
        const std::int64_t rest = seconds % 86400;
        const domain::DateTime at{day.year, day.month, day.day, static_cast<std::uint8_t>(rest / 3600),
                                  static_cast<std::uint8_t>((rest / 60) % 60), static_cast<std::uint8_t>(rest % 60), 0};
        clock.clock_id = clock_chain(at, clocks, row.id_clock);
        // If the clock found is not in the list, the placement keeps its default name, rules and
        // length.
        for (const catalog::ClockRecord& c : clocks)
            if (c.id == clock.clock_id) {
                clock.clock_name = c.name;
                clock.clock_rules = c.rules;
                clock.length = c.duration;
                break;
            }
        // A negative hour_to means the whole day. Otherwise only the begin counts, both ends
        // included: with 36000000 to 39600000, a clock at 39600000 is active, while one at
        // 32400000 is not, even if it runs into the range.
        clock.active = request.hour_to < 0 || (request.hour_from <= row.begin_hour && row.begin_hour <= request.hour_to);
        clock.keep_existing = false;
        // Marks an active placement for which the day already holds rows of the same begin.
        if (clock.active)
            for (const catalog::DailyRow& r : existing)
                if (r.clock_begin_hour == row.begin_hour) clock.keep_existing = true;
        plan.clocks.push_back(std::move(clock));
    }
    // The start of a day running past midnight.
    plan.day_start = 0;
    // Stays 0 unless the first clock starts after midnight and some clock runs past the day's
    // 86400000 ms. With a first clock at 21600000 and one at 79200000 lasting 14400000, the end is
    // 93600000, so the day starts at 21600000.
    if (!plan.clocks.empty() && plan.clocks.front().begin > 0)
        for (const PlanClock& c : plan.clocks)
            if (add(c.begin, c.length) > 86'400'000) plan.day_start = plan.clocks.front().begin;
    // The row to recalculate.
    if (request.row_id > 0) {
        std::optional<std::size_t> at;
        for (std::size_t i = 0; i < existing.size(); ++i)
            if (existing[i].id == request.row_id) {
                at = i;
                break;
            }
        if (at) {
            // Copied before the erase, which would leave a reference to the row pointing at its
            // neighbour or past the end.
            catalog::DailyRow row = existing[*at];
            existing.erase(existing.begin() + static_cast<std::ptrdiff_t>(*at));
            plan.recalc_index = *at;
            // The placement is found by the requested template row or, without one, by the begin
            // stored in the row.
            PlanClock* target = nullptr;
            for (PlanClock& c : plan.clocks)
                if (request.template_row ? c.template_row_id == *request.template_row
                                         : c.begin == row.clock_begin_hour) {
                    target = &c;
                    break;
                }
            if (!target || row.id_filter <= 0) {
                plan.log.push_back(fmt::format("Elemento {} non ricalcolato: {}", row.id,
                                               row.id_filter > 0 ? "il suo Clock non è nel template" : "non è di un filtro"));
                // Back to its old position, so `existing` leaves this branch as it came in.
                existing.insert(existing.begin() + static_cast<std::ptrdiff_t>(*at), std::move(row));
                // The run goes on as if no row were to be recalculated: no position either.
                plan.recalc_index = 0;
            } else {
                // Only the target stays active, and with all elements cleared the one made below
                // is the single slot of the plan.
                for (PlanClock& c : plan.clocks) {
                    c.active = &c == target;
                    c.keep_existing = false;
                    c.elements.clear();
                }
                // Needed when the target was found by template row, since its begin can then
                // differ from the row's.
                target->begin = row.clock_begin_hour;
                catalog::ClockElementRecord e;
                e.table_element = fmt::format("{}_filters", request.prefix);
                e.id_element = row.id_filter;
                e.title = row.title;
                e.category = row.category;
                e.run_time = row.run_time;
                e.position = row.position;
                e.id_episode_schedule = row.id_episode;
                e.block_days = row.block_days;
                e.block_type = row.block_type;
                e.segment = row.segment;
                e.adjustable = row.adjustable;
                e.suspended = row.suspended;
                e.chain = row.chain;
                const std::string& n = row.note;
                // On an Errors row a note of exactly four 0 or 1 characters overrides the three
                // flags: "1010" gives adjustable on, suspended off and chain on; the fourth
                // character is not read. With any other note the row's own flags stay.
                if (row.errors && n.size() == 4 && n.find_first_not_of("01") == std::string::npos) {
                    e.adjustable = n[0] == '1';
                    e.suspended = n[1] == '1';
                    e.chain = n[2] == '1';
                }
                target->elements.push_back(PlanElement{std::nullopt, e, {}, {}, {}});
                // Moved last, after its fields have gone into the element. From here on recalc_row
                // also tells the later steps not to load, rebuild or retime the placement.
                plan.recalc_row = std::move(row);
            }
        }
    }
    // The elements of the active clocks.
    if (!plan.recalc_row) {
        // Each clock is asked for once, even when it serves several placements; each of these gets
        // its own copy of the elements, so their slots can differ.
        std::vector<std::int64_t> active_ids;
        for (const PlanClock& c : plan.clocks)
            if (c.active) add_unique(active_ids, c.clock_id);
        for (const catalog::ClockElementOf& e : NUV_TRY(catalog.clocks().clock_elements_of(active_ids)))
            for (PlanClock& c : plan.clocks)
                if (c.active && c.clock_id == e.clock) c.elements.push_back(PlanElement{std::nullopt, e.element, {}, {}, {}});
    }
    // The elements by table.
    index_elements(plan);
    // Placements rebuilt from the rows the day has.
    if (!existing.empty() && !plan.recalc_row) {
        for (PlanClock& c : plan.clocks) {
            if (!c.active) continue;
            std::vector<catalog::ClockElementRecord> records;
            for (const PlanElement& e : c.elements) records.push_back(e.element);
            // A placement without rows in the day keeps the elements of its stored clock.
            if (auto rebuilt = rebuild_clock_elements(records, c.begin, existing, request.prefix)) {
                c.elements.clear();
                for (catalog::ClockElementRecord& r : *rebuilt) c.elements.push_back(PlanElement{std::nullopt, std::move(r), {}, {}, {}});
            }
        }
        // Indexed again because rebuilding can bring in elements from the day's rows that no
        // stored clock holds, filters among them.
        index_elements(plan);
    }
    // Filters and rules.
    Builder builder{catalog, plan};
    // Has to follow the last indexing, whose ids it starts from, and precede the candidate sets,
    // which need the slots' filters and rules.
    NUV_TRY(builder.load_clock_rules());
    // Element start times.
    for (PlanClock& c : plan.clocks) {
        // A recalculated element keeps the start time of its row.
        if (!c.active || plan.recalc_row) continue;
        std::int64_t start = c.begin;
        for (PlanElement& e : c.elements) {
            e.element.run_time = start;
            const catalog::ClockElementRecord& r = e.element;
            // The end is the markout if there is one, else the duration, and a negative length
            // counts as 0. From 3600000, an element with markin 500 and markout 180500 puts the
            // next one at 3780000.
            const std::int64_t end = r.marks.markout != 0 ? r.marks.markout : r.duration;
            start = add(start, std::max<std::int64_t>(sub(end, r.marks.markin), 0));
        }
    }
    // The candidate sets of the filter slots.
    for (std::size_t p = 0; p < plan.clocks.size(); ++p) {
        if (!plan.clocks[p].active) continue;
        for (std::size_t i = 0; i < plan.clocks[p].elements.size(); ++i) {
            PlanElement& e = plan.clocks[p].elements[i];
            if (!e.filter) continue;
            // The lookup cannot fail: load_clock_rules sets an element's filter only when the map
            // holds it.
            const std::string table = domain::ascii_lower(plan.filter_map.at(*e.filter).table_element);
            const std::vector<std::int64_t> slot_rules = e.slot_rules;
            std::vector<std::size_t> indexes =
                NUV_TRY(builder.load_candidate_set(*e.filter, table, true, p, slot_rules));
            plan.clocks[p].elements[i].set_indexes = std::move(indexes);
        }
    }
    // The candidate sets of the rules.
    const std::vector<CandidateQuery> queries = plan.queries;
    // Sets for rules come after those of the slots, so an equal one is reused: its use count
    // rises, while its end and rules stay as the slots left them.
    for (const CandidateQuery& q : queries)
        if (q.rule_id > 0) NUV_TRY(builder.load_candidate_set(q.filter_id, q.table, false, 0, {}));
    return plan;
}

}  // namespace nuv::generate::reference
