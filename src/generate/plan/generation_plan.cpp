#include "generate/plan/generation_plan.hpp"

#include "catalog/catalog.hpp"
#include "catalog/clocks_and_templates.hpp"
#include "catalog/generation_data.hpp"
#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"
#include "generate/params/name_placeholders.hpp"
#include "generate/plan/clock_filters.hpp"
#include "schedule/editing/row_bound.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace nuv::generate::plan {

namespace {

constexpr std::int64_t kHourMs = 3'600'000;

// The clocks by name in Unicode lower case, the first clock of a name in list order.
using ClockNames = std::unordered_map<std::string, std::size_t>;

ClockNames clock_names(std::span<const catalog::ClockRecord> clocks) {
    ClockNames names;
    names.reserve(clocks.size());
    for (std::size_t i = 0; i < clocks.size(); ++i) names.emplace(domain::to_lower_unicode(clocks[i].name), i);
    return names;
}

std::int64_t chain_from(const domain::DateTime& at, std::span<const catalog::ClockRecord> clocks,
                        const ClockNames& names, std::int64_t clock_id) {
    const auto start = std::find_if(clocks.begin(), clocks.end(),
                                    [clock_id](const catalog::ClockRecord& c) { return c.id == clock_id; });
    if (start == clocks.end()) return clock_id;
    std::unordered_set<std::string> visited{domain::to_lower_unicode(start->name)};
    const catalog::ClockRecord* previous = nullptr;
    const catalog::ClockRecord* current = &*start;
    while (!current->replace_name.empty()) {
        std::string next = domain::to_lower_unicode(params::expand_name_placeholders(current->replace_name, at));
        // A replacement that closes a loop ends the chain at the clock before the one whose
        // replacement closed it; the first clock naming itself stays itself.
        if (visited.contains(next)) return previous ? previous->id : clock_id;
        const auto found = names.find(next);
        if (found == names.end()) break;
        visited.insert(std::move(next));
        previous = current;
        current = &clocks[found->second];
    }
    return current->id;
}

// "{:02}:{:02}:{:02}" of a time from the day's start: whole hours (past 23 for times after
// midnight), then minutes and seconds.
std::string hours_text(std::int64_t ms) {
    return fmt::format("{:02}:{:02}:{:02}", ms / kHourMs, ms / 60'000 % 60, ms / 1'000 % 60);
}

std::string first_log_line(const PlanRequest& request, const catalog::TemplateRecord& week) {
    const std::string date =
        fmt::format("{:02}/{:02}/{:04}", request.date.day, request.date.month, request.date.year);
    const std::string hours = request.hour_to < 0 ? std::string("tutto il giorno")
                                                  : fmt::format("{} - {}", hours_text(std::max<std::int64_t>(request.hour_from, 0)),
                                                                hours_text(request.hour_to));
    const std::string clock =
        request.clock_id > 0 ? fmt::format(" Clock={} (ID : {})", request.clock_name, request.clock_id) : std::string();
    return fmt::format("Inizio creazione del palinsesto. Data={} : Ore={} : Template={} : (ID={}){}", date, hours,
                       week.name, request.template_id, clock);
}

// The date and time a placement begins at: the day plus the whole days of the begin, and the
// rest as the time of day. A begin is at most 48 hours as the template editor stores it; one
// beyond ten thousand days is held there, so that the date stays a date.
domain::DateTime placement_time(const domain::Date& date, std::int64_t begin) {
    constexpr std::int64_t kLimitSeconds = 10'000LL * 86'400;
    std::int64_t seconds = begin / 1'000;
    std::int64_t ms = begin % 1'000;
    if (ms < 0) {
        ms += 1'000;
        --seconds;
    }
    seconds = std::clamp(seconds, -kLimitSeconds, kLimitSeconds);
    domain::DateTime start{date.year, date.month, date.day, 0, 0, 0, static_cast<std::uint32_t>(ms * 1'000'000)};
    return domain::add_seconds(start, seconds);
}

std::vector<const catalog::TemplateRow*> rows_of_day(const catalog::TemplateRecord& week, const PlanRequest& request) {
    std::vector<const catalog::TemplateRow*> rows;
    const int weekday = domain::iso_weekday(request.date);
    for (const catalog::TemplateRow& row : week.week)
        if (request.template_row ? row.id == *request.template_row : row.day_of_week == weekday) rows.push_back(&row);
    std::stable_sort(rows.begin(), rows.end(), [](const catalog::TemplateRow* a, const catalog::TemplateRow* b) {
        return a->begin_hour < b->begin_hour;
    });
    return rows;
}

std::int64_t day_start_of(const std::vector<PlanClock>& clocks) {
    if (clocks.empty() || clocks.front().begin <= 0) return 0;
    const bool past_midnight = std::any_of(clocks.begin(), clocks.end(), [](const PlanClock& clock) {
        return domain::sat_add(clock.begin, clock.length) > catalog::day_ms;
    });
    return past_midnight ? clocks.front().begin : 0;
}

// A message row keeps the flags of its slot in its Note: four characters "0" or "1", the
// first three being adjustable, suspended and chain.
void take_row_flags(const catalog::DailyRow& row, catalog::ClockElementRecord& element) {
    element.adjustable = row.adjustable;
    element.suspended = row.suspended;
    element.chain = row.chain;
    const bool flags_note = row.note.size() == 4 && std::all_of(row.note.begin(), row.note.end(), [](char c) {
                                return c == '0' || c == '1';
                            });
    if (!row.errors || !flags_note) return;
    element.adjustable = row.note[0] == '1';
    element.suspended = row.note[1] == '1';
    element.chain = row.note[2] == '1';
}

// The one element of a recalculated row: the filter that made it, at the row's start.
PlanElement element_of_recalculated(const catalog::DailyRow& row, std::string_view prefix) {
    PlanElement slot;
    catalog::ClockElementRecord& element = slot.element;
    element.table_element = fmt::format("{}_filters", prefix);
    element.id_element = row.id_filter;
    element.title = row.title;
    element.category = row.category;
    element.run_time = row.run_time;
    element.position = row.position;
    element.id_episode_schedule = row.id_episode;
    element.block_days = row.block_days;
    element.block_type = row.block_type;
    element.segment = row.segment;
    take_row_flags(row, element);
    return slot;
}

// Takes the row to recalculate out of the existing rows and makes it the one element of its
// placement; or, when it cannot be recalculated, says why in the log and puts it back.
void plan_recalculation(GenerationPlan& plan, const PlanRequest& request, std::vector<catalog::DailyRow>& existing) {
    const auto found = std::find_if(existing.begin(), existing.end(),
                                    [&](const catalog::DailyRow& row) { return row.id == request.row_id; });
    if (found == existing.end()) return;
    const std::size_t index = static_cast<std::size_t>(found - existing.begin());
    catalog::DailyRow row = std::move(*found);
    existing.erase(found);

    const auto target = std::find_if(plan.clocks.begin(), plan.clocks.end(), [&](const PlanClock& clock) {
        return request.template_row ? clock.template_row_id == *request.template_row
                                    : clock.begin == row.clock_begin_hour;
    });
    if (target == plan.clocks.end() || row.id_filter <= 0) {
        plan.log.push_back(fmt::format("Elemento {} non ricalcolato: {}", row.id,
                                       row.id_filter > 0 ? "il suo Clock non è nel template" : "non è di un filtro"));
        existing.insert(existing.begin() + static_cast<std::ptrdiff_t>(index), std::move(row));
        return;
    }
    for (PlanClock& clock : plan.clocks) {
        clock.active = &clock == &*target;
        clock.keep_existing = false;
        clock.elements.clear();
    }
    target->begin = row.clock_begin_hour;
    target->elements.push_back(element_of_recalculated(row, plan.prefix));
    plan.recalc_index = index;
    plan.recalc_row = std::move(row);
}

// A clock element as the plan holds it, before its filter and rules are known.
PlanElement plan_element(catalog::ClockElementRecord element) {
    PlanElement slot;
    slot.element = std::move(element);
    return slot;
}

// Every active placement takes its clock's elements. A day holds at most editing::kMaxRows
// rows, and so do the elements of its placements (each becomes a row or more): a template
// that places long clocks many times is refused before its copies are made.
GenerateResult<void> load_clock_elements(catalog::Catalog& catalog, GenerationPlan& plan) {
    std::vector<std::int64_t> ids;
    for (const PlanClock& clock : plan.clocks)
        if (clock.active && std::find(ids.begin(), ids.end(), clock.clock_id) == ids.end()) ids.push_back(clock.clock_id);
    const std::vector<catalog::ClockElementOf> elements = NUV_TRY(catalog.clocks().clock_elements_of(ids));
    std::unordered_map<std::int64_t, std::vector<PlanClock*>> by_clock;
    for (PlanClock& clock : plan.clocks)
        if (clock.active) by_clock[clock.clock_id].push_back(&clock);
    std::size_t placed = 0;
    for (const catalog::ClockElementOf& element : elements) {
        const auto clocks = by_clock.find(element.clock);
        if (clocks == by_clock.end()) continue;
        if (!schedule::editing::rows_fit(placed, clocks->second.size())) return fail(GenerateError::too_many_rows());
        placed += clocks->second.size();
        for (PlanClock* clock : clocks->second) clock->elements.push_back(plan_element(element.element));
    }
    return {};
}

// The layout the day already has replaces the clocks' own, placement by placement.
void keep_day_layout(GenerationPlan& plan, const std::vector<catalog::DailyRow>& existing) {
    for (PlanClock& clock : plan.clocks) {
        if (!clock.active) continue;
        std::vector<catalog::ClockElementRecord> records;
        records.reserve(clock.elements.size());
        for (const PlanElement& slot : clock.elements) records.push_back(slot.element);
        auto rebuilt = rebuild_clock_elements(records, clock.begin, existing, plan.prefix);
        if (!rebuilt) continue;
        clock.elements.clear();
        for (catalog::ClockElementRecord& element : *rebuilt)
            clock.elements.push_back(plan_element(std::move(element)));
    }
}

// Each element starts where the one before it ends: its length is its mark-out (its duration
// without one) less its mark-in, never below 0.
void set_start_times(GenerationPlan& plan) {
    for (PlanClock& clock : plan.clocks) {
        if (!clock.active) continue;
        std::int64_t start = clock.begin;
        for (PlanElement& slot : clock.elements) {
            catalog::ClockElementRecord& element = slot.element;
            element.run_time = start;
            const std::int64_t end = element.marks.markout != 0 ? element.marks.markout : element.duration;
            start = domain::sat_add(start, std::max<std::int64_t>(domain::sat_sub(end, element.marks.markin), 0));
        }
    }
}

GenerateResult<void> load_candidate_sets(catalog::Catalog& catalog, GenerationPlan& plan) {
    const db::LiteralEscapes escapes = catalog.generation().literal_escapes();
    std::vector<std::size_t> unread;
    for (std::size_t i = 0; i < plan.clocks.size(); ++i) {
        if (!plan.clocks[i].active) continue;
        for (PlanElement& slot : plan.clocks[i].elements) {
            if (!slot.filter) continue;
            const auto filter = plan.filter_map.find(*slot.filter);
            if (filter == plan.filter_map.end()) continue;
            const std::string table = domain::ascii_lower(filter->second.table_element);
            slot.set_indexes =
                plan_candidate_set(plan, escapes, *slot.filter, table, SetRequest{i, slot.slot_rules}, unread);
        }
    }
    for (std::size_t q = 0; q < plan.queries.size(); ++q) {
        if (plan.queries[q].rule_id <= 0) continue;
        const std::int64_t filter_id = plan.queries[q].filter_id;
        const std::string table = plan.queries[q].table;
        plan_candidate_set(plan, escapes, filter_id, table, SetRequest{}, unread);
    }
    // The rows of all the sets at the end: one read per table, not one per filter.
    return read_candidate_rows(catalog, plan, unread);
}

}  // namespace

std::int64_t clock_chain(const domain::DateTime& at, std::span<const catalog::ClockRecord> clocks,
                         std::int64_t clock_id) {
    return chain_from(at, clocks, clock_names(clocks), clock_id);
}

void index_elements(GenerationPlan& plan) {
    std::map<std::string, std::unordered_set<std::int64_t>> seen;
    for (const auto& [word, ids] : plan.element_ids) seen[word].insert(ids.begin(), ids.end());
    for (const PlanClock& clock : plan.clocks) {
        if (!clock.active) continue;
        for (const PlanElement& slot : clock.elements) {
            const catalog::ClockElementRecord& element = slot.element;
            if (element.table_element.empty() || element.id_element <= 0) continue;
            if (element.table_element.is("blocks")) continue;
            if (catalog::element_table_class(element.table_element) == catalog::TableClass::Note) continue;
            std::string key = element.table_element.own_sql_name();
            if (seen[key].insert(element.id_element).second) plan.element_ids[key].push_back(element.id_element);
        }
    }
}

GenerateResult<GenerationPlan> build_plan(catalog::Catalog& catalog, const PlanRequest& request,
                                          std::vector<catalog::DailyRow>& existing) {
    std::optional<catalog::ChannelRefs> channel = catalog.generation().ref_channels(request.channel);
    if (!channel) return fail(GenerateError::channel_not_found(request.channel));
    std::optional<catalog::TemplateRecord> week = NUV_TRY(catalog.clocks().read_template(request.template_id));
    if (!week) return fail(GenerateError::template_not_found(request.template_id));

    GenerationPlan plan;
    plan.channel = std::move(*channel);
    plan.prefix = request.prefix;
    plan.template_name = week->name;
    plan.template_rules = week->rules;
    plan.date = request.date;
    plan.log.push_back(first_log_line(request, *week));

    std::vector<std::string> channels{plan.channel.acronym};
    if (!plan.channel.playlist_channel.empty()) channels.push_back(plan.channel.playlist_channel);
    const std::vector<catalog::ClockRecord> clocks = NUV_TRY(catalog.clocks().clocks_of_channels(channels));
    const ClockNames names = clock_names(clocks);

    for (const catalog::TemplateRow* row : rows_of_day(*week, request)) {
        PlanClock clock;
        clock.template_name = week->name;
        clock.template_rules = week->rules;
        clock.template_row_id = row->id;
        clock.template_id = request.template_id;
        clock.template_clock_id = row->id_clock;
        clock.begin = row->begin_hour;
        clock.clock_id = chain_from(placement_time(request.date, row->begin_hour), clocks, names, row->id_clock);
        const auto record = std::find_if(clocks.begin(), clocks.end(),
                                         [&](const catalog::ClockRecord& c) { return c.id == clock.clock_id; });
        if (record != clocks.end()) {
            clock.clock_name = record->name;
            clock.clock_rules = record->rules;
            clock.length = record->duration;
        }
        clock.active = request.hour_to < 0 || (request.hour_from <= clock.begin && clock.begin <= request.hour_to);
        clock.keep_existing = clock.active && std::any_of(existing.begin(), existing.end(), [&](const catalog::DailyRow& r) {
                                  return r.clock_begin_hour == clock.begin;
                              });
        plan.clocks.push_back(std::move(clock));
    }
    plan.day_start = day_start_of(plan.clocks);

    if (request.row_id > 0) plan_recalculation(plan, request, existing);
    if (!plan.recalc_row) NUV_TRY(load_clock_elements(catalog, plan));
    index_elements(plan);
    if (!existing.empty() && !plan.recalc_row) {
        keep_day_layout(plan, existing);
        index_elements(plan);
    }
    NUV_TRY(load_clock_rules(catalog, plan));
    if (!plan.recalc_row) set_start_times(plan);
    NUV_TRY(load_candidate_sets(catalog, plan));
    return plan;
}

}  // namespace nuv::generate::plan
