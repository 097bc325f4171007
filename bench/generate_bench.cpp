// The first steps of a generation run on a station's scale, against the generator's plain
// second reading (tests/generate/reference): one channel with 100,000 songs, 2,000 announces
// (the harness's clips table has no Hide column, so announces stand in for them), 24 filters
// (20 by category and years, a twin of the first, a filter of filters, two on announces),
// 15 rules of the six types, 25 clocks, a week template of 24 placements a day, a year of
// transmitted rows and of stored days before the day and 30 stored days after it (400 rows a
// day).
//
// Measured for one 24-clock day, each phase on its own from the same inputs: the plan with
// its candidate sets (plan::build_plan), the candidates' history (load_candidates), the rule
// context (rules::build_context) and the checks of the first slot of every placement
// (check_candidate, each slot placed before the next). Each with its time (median), the
// statements the server executed, the allocations and the peak resident memory of the phase.
// Before timing, the outputs of both readings are compared (plan, history, every check's row
// and log lines); the benchmark stops when they differ. The ratios are printed at the end
// (goal: the generator at least 20 times faster than the reference).
//
// Needs a MariaDB server: scripts/bench starts a throw-away one and passes it in the
// NUV_TEST_DB_* variables. The benchmark fills a schema of its own and drops it at the end.

#include "bench_catalog.hpp"
#include "bench_database.hpp"
#include "bench_support.hpp"

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/tables/row_readers.hpp"
#include "generate/history/load_candidates.hpp"
#include "generate/params/random_state.hpp"
#include "generate/plan/generation_plan.hpp"
#include "generate/reference/reference_history.hpp"
#include "generate/reference/reference_plan.hpp"
#include "generate/reference/reference_rules.hpp"
#include "generate/reference/station_fixture.hpp"
#include "generate/rules/rule_check.hpp"

#include <fmt/format.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace gen = nuv::generate;
namespace ref = nuv::generate::reference;
using nuv::bench::BenchServer;
using nuv::catalog::mysql::MysqlCatalog;

constexpr const char* kSchema = "nuv_bench_generate";
constexpr std::uint64_t kSeed = 43;
const nuv::domain::DateTime kNow{2024, 3, 1, 21, 30, 5, 0};

std::optional<BenchServer> g_server;
std::optional<nuv::db::Connection> g_admin;
std::unique_ptr<MysqlCatalog> g_catalog;
gen::PlanRequest g_request;
// The inputs of each phase, made once by the generator (and checked against the reference).
std::optional<gen::GenerationPlan> g_plan;
std::optional<gen::CandidateHistory> g_history;
std::uint64_t g_seed_after_history = 0;
std::vector<nuv::catalog::DailyRow> g_day_rows;
std::vector<std::int64_t> g_never_played;  // song candidates with a LastPlay or Assumed play

nuv::generate::reference::StationSize station_size() {
    nuv::generate::reference::StationSize size;
    size.songs = 100'000;
    size.announces = 2'000;
    size.filters = 20;
    size.filter_rows_min = 500;
    size.filter_rows_max = 15'000;
    size.clocks_per_day = 24;
    size.slots_per_clock = 12;
    size.transmitted_days = 365;
    size.rows_per_day = 400;
    size.stored_days_before = 365;
    size.stored_days = 30;
    return size;
}

bool fill() {
    std::fprintf(stderr, "filling the station...\n");
    if (!nuv::bench::run_statement(*g_admin, nuv::bench::kTransmittedTable)) return false;
    const std::string sql = ref::station_sql(station_size(), kSeed);
    // The fixture's statements end with ";\n"; no value holds that.
    std::size_t from = 0;
    while (from < sql.size()) {
        std::size_t end = sql.find(";\n", from);
        if (end == std::string::npos) end = sql.size();
        if (end > from && !nuv::bench::run_statement(*g_admin, sql.substr(from, end - from))) return false;
        from = end + 2;
    }
    return nuv::bench::run_statement(*g_admin, "ANALYZE TABLE zn_songs, zn_announces, zn_playlist, zn_transmitted");
}

// The slots the checks phase fills: the first filter slot of every active placement.
struct DaySlots {
    std::vector<gen::RowSummary> rows;
    std::vector<const gen::PlanElement*> elements;
};

DaySlots day_slots(const gen::GenerationPlan& plan) {
    DaySlots slots;
    for (const gen::PlanClock& clock : plan.clocks) {
        if (!clock.active) continue;
        for (const gen::PlanElement& element : clock.elements) {
            if (!element.filter || element.set_indexes.empty()) continue;
            gen::RowSummary row;
            row.table_text = plan.filter_map.at(*element.filter).table_element;
            row.filter_id = *element.filter;
            row.clock_begin = clock.begin;
            row.time_ms = element.element.run_time;
            slots.rows.push_back(row);
            slots.elements.push_back(&element);
            break;
        }
    }
    return slots;
}

gen::SlotRequest request_of(const gen::GenerationPlan& plan, const DaySlots& slots, std::size_t i) {
    const gen::PlanElement& element = *slots.elements[i];
    gen::SlotRequest request;
    request.rows = slots.rows;
    request.current = i;
    request.slot_rules = element.slot_rules;
    request.time_ms = element.element.run_time;
    request.set_index = element.set_indexes[0];
    request.filter_id = *element.filter;
    request.shuffle_percent = plan.filter_map.at(*element.filter).shuffle_perc;
    return request;
}

void place(DaySlots& slots, std::size_t i, const gen::CandidateSet& set, const gen::SlotChoice& choice) {
    if (!choice.found) {
        slots.rows[i].placeholder = true;
        return;
    }
    slots.rows[i].table = set.table;
    slots.rows[i].row = set.rows[choice.row];
    slots.rows[i].id = nuv::catalog::row_int(*set.rows[choice.row], "id");
    slots.rows[i].placed = true;
}

// The logs of the slots, each slot's choice as a line before its log.
template <class Context, class Check, class Record>
std::vector<std::string> fill_slots(const gen::GenerationPlan& plan, Context& context, Check check, Record record) {
    DaySlots slots = day_slots(plan);
    std::vector<std::string> all;
    for (std::size_t i = 0; i < slots.elements.size(); ++i) {
        const gen::SlotRequest request = request_of(plan, slots, i);
        std::vector<std::string> log;
        const gen::SlotChoice choice = check(context, request, log);
        all.push_back(fmt::format("slot {} found {} row {}", i, choice.found, choice.row));
        all.insert(all.end(), log.begin(), log.end());
        const gen::CandidateSet& set = plan.candidate_sets[request.set_index];
        if (choice.found) {
            const auto& row = set.rows[choice.row];
            record(context, set.table, nuv::catalog::row_int(*row, "id"), row, request.time_ms);
        }
        place(slots, i, set, choice);
    }
    return all;
}

std::vector<std::string> production_checks(const gen::GenerationPlan& plan, gen::RuleContext& context) {
    return fill_slots(plan, context, gen::rules::check_candidate,
                      [](gen::RuleContext& c, const std::string& table, std::int64_t id, const gen::SharedRow& row,
                         std::int64_t time) { gen::rules::record_play(c, table, id, row, time); });
}

std::vector<std::string> reference_checks(const gen::GenerationPlan& plan, ref::ReferenceContext& context) {
    return fill_slots(plan, context, ref::check_candidate,
                      [](ref::ReferenceContext& c, const std::string& table, std::int64_t id,
                         const gen::SharedRow& row, std::int64_t time) { ref::record_play(c, table, id, *row, time); });
}

template <class T>
bool same(const char* what, const T& a, const T& b) {
    if (a == b) return true;
    std::fprintf(stderr, "the generator and the reference differ: %s\n", what);
    return false;
}

// Runs every phase of both readings once and compares their outputs.
bool check_identity() {
    std::vector<nuv::catalog::DailyRow> existing;
    auto plan = gen::plan::build_plan(*g_catalog, g_request, existing);
    std::vector<nuv::catalog::DailyRow> none;
    auto reference_plan = ref::build_plan(*g_catalog, g_request, none);
    if (!plan || !reference_plan) {
        std::fprintf(stderr, "the plan failed\n");
        return false;
    }
    if (!same("plan", *plan, *reference_plan)) return false;
    g_plan = std::move(*plan);
    std::size_t rows = 0;
    for (const gen::CandidateSet& set : g_plan->candidate_sets) rows += set.rows.size();
    std::fprintf(stderr, "plan: %zu placements, %zu candidate sets (%zu rows), %zu rules\n", g_plan->clocks.size(),
                 g_plan->candidate_sets.size(), rows, g_plan->rules.size());

    auto day_rows = g_catalog->read_playlist("R1", ref::kStationDay);
    if (!day_rows) return false;
    g_day_rows = std::move(*day_rows);
    gen::RandomState random(kSeed);
    std::uint64_t reference_random = kSeed;
    auto history = gen::load_candidates(*g_catalog, *g_plan, g_day_rows, kNow, random);
    auto reference_history =
        ref::load_candidates(*g_catalog, *g_plan, g_day_rows, kNow, reference_random, ref::LastPlaysBy::Table);
    if (!history || !reference_history) {
        std::fprintf(stderr, "the history failed\n");
        return false;
    }
    if (!same("history", *history, *reference_history) || !same("random state", random.state(), reference_random))
        return false;
    g_history = std::move(*history);
    g_seed_after_history = random.state();
    for (const gen::HistoryEntry& play : g_history->plays)
        if (play.table == "songs" && (play.source == gen::PlaySource::LastPlay || play.source == gen::PlaySource::Assumed))
            g_never_played.push_back(play.id);
    std::fprintf(stderr, "history: %zu plays; %zu song candidates without a play in the window\n",
                 g_history->plays.size(), g_never_played.size());

    gen::RuleContext context = gen::rules::build_context(*g_plan, *g_history, g_seed_after_history);
    ref::ReferenceContext reference_context = ref::build_context(*g_plan, *g_history, g_seed_after_history);
    return same("checks", production_checks(*g_plan, context), reference_checks(*g_plan, reference_context));
}

bool prepare() {
    g_server = BenchServer::from_environment("generate");
    if (!g_server) return false;
    g_admin = nuv::bench::create_bench_schema(*g_server, kSchema);
    if (!g_admin || !fill()) return false;
    g_catalog = nuv::bench::open_bench_catalog(*g_server, kSchema);
    if (!g_catalog) return false;
    g_request.channel = "R1";
    g_request.prefix = "zn";
    g_request.template_id = ref::kStationTemplate;
    g_request.date = ref::kStationDay;
    return check_identity();
}

void finish() {
    g_catalog.reset();
    g_admin.reset();
    if (g_server) nuv::bench::drop_bench_schema(*g_server, kSchema);
}

// The peak resident memory of the phase: the kernel's high-water mark, reset before it. The
// memory the allocator kept from what earlier phases freed (the two readings compared at the
// start hold several gigabytes at once) is given back first, so that the mark starts from
// what the process holds.
void reset_peak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// One phase: `run` once per iteration; statements and the phase's peak memory as counters.
void phase(benchmark::State& state, const std::function<void()>& run) {
    nuv::bench::AllocationReport report(state);
    reset_peak();
    const long resident = nuv::bench::memory_kib("VmRSS");
    const std::int64_t before = nuv::bench::statements_executed(*g_admin);
    for (auto _ : state) run();
    const std::int64_t after = nuv::bench::statements_executed(*g_admin);
    // The count itself is a statement of the admin connection.
    state.counters["statements"] = static_cast<double>(after - before - 1) / static_cast<double>(state.iterations());
    state.counters["phase_peak_rss_kib"] = static_cast<double>(nuv::bench::memory_kib("VmHWM"));
    // What the phase added at its peak to what the process held before it (the plan and
    // history held for every phase, and memory the allocator keeps, are in the peak itself).
    state.counters["phase_rss_growth_kib"] = static_cast<double>(nuv::bench::memory_kib("VmHWM") - resident);
}

void BM_Plan(benchmark::State& state, bool reference) {
    phase(state, [&] {
        std::vector<nuv::catalog::DailyRow> existing;
        if (reference) benchmark::DoNotOptimize(ref::build_plan(*g_catalog, g_request, existing));
        else benchmark::DoNotOptimize(gen::plan::build_plan(*g_catalog, g_request, existing));
    });
}

void BM_History(benchmark::State& state, bool reference) {
    phase(state, [&] {
        if (reference) {
            std::uint64_t random = kSeed;
            benchmark::DoNotOptimize(
                ref::load_candidates(*g_catalog, *g_plan, g_day_rows, kNow, random, ref::LastPlaysBy::Table));
        } else {
            gen::RandomState random(kSeed);
            benchmark::DoNotOptimize(gen::load_candidates(*g_catalog, *g_plan, g_day_rows, kNow, random));
        }
    });
}

void BM_Context(benchmark::State& state, bool reference) {
    phase(state, [&] {
        if (reference) benchmark::DoNotOptimize(ref::build_context(*g_plan, *g_history, g_seed_after_history));
        else benchmark::DoNotOptimize(gen::rules::build_context(*g_plan, *g_history, g_seed_after_history));
    });
}

// The reference's way of asking the last plays of candidates never played, one element at a
// time, on 20 of them: its history above asks once per table instead (per element, the
// station's thousands of such candidates take far longer than the benchmark may run); the
// count of such candidates is printed, to scale this figure to the whole day.
void BM_LastPlaysByElement(benchmark::State& state) {
    const std::vector<std::int64_t> sample(g_never_played.begin(),
                                           g_never_played.begin() + std::min<std::ptrdiff_t>(20, std::ssize(g_never_played)));
    phase(state, [&] {
        for (const std::int64_t id : sample) {
            const std::int64_t one[] = {id};
            benchmark::DoNotOptimize(g_catalog->last_plays("songs", "R1", one, g_history->last_transmitted));
        }
    });
    state.counters["elements"] = static_cast<double>(sample.size());
}

// The checks alone: each iteration starts from a fresh context made outside the timing.
void BM_Checks(benchmark::State& state, bool reference) {
    nuv::bench::AllocationReport report(state);
    reset_peak();
    const long resident = nuv::bench::memory_kib("VmRSS");
    for (auto _ : state) {
        state.PauseTiming();
        if (reference) {
            ref::ReferenceContext context = ref::build_context(*g_plan, *g_history, g_seed_after_history);
            state.ResumeTiming();
            benchmark::DoNotOptimize(reference_checks(*g_plan, context));
            state.PauseTiming();
        } else {
            gen::RuleContext context = gen::rules::build_context(*g_plan, *g_history, g_seed_after_history);
            state.ResumeTiming();
            benchmark::DoNotOptimize(production_checks(*g_plan, context));
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["phase_peak_rss_kib"] = static_cast<double>(nuv::bench::memory_kib("VmHWM"));
    state.counters["phase_rss_growth_kib"] = static_cast<double>(nuv::bench::memory_kib("VmHWM") - resident);
}

const char* const kPhases[] = {"plan", "history", "context", "checks"};

void register_phases() {
    const std::map<std::string, void (*)(benchmark::State&, bool)> phases = {
        {"plan", BM_Plan}, {"history", BM_History}, {"context", BM_Context}, {"checks", BM_Checks}};
    for (const char* name : kPhases) {
        benchmark::RegisterBenchmark((std::string("generator/") + name).c_str(), phases.at(name), false)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
        if (std::string(name) == "history")
            benchmark::RegisterBenchmark("reference/last_plays_20_by_element", BM_LastPlaysByElement)
                ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(1);
        // The reference takes minutes: one run of it.
        benchmark::RegisterBenchmark((std::string("reference/") + name).c_str(), phases.at(name), true)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    register_phases();
    nuv::bench::MedianReporter reporter;
    return nuv::bench::run_with_database(argc, argv, prepare, finish, &reporter, [&reporter] {
        const auto& m = reporter.medians;
        double ours = 0;
        double theirs = 0;
        for (const char* name : kPhases) {
            const std::string g = std::string("generator/") + name;
            const std::string r = std::string("reference/") + name;
            if (!m.contains(g) || !m.contains(r)) continue;
            ours += m.at(g);
            theirs += m.at(r);
            std::printf("%-8s generator %10.2f ms, reference %10.2f ms: %6.1f times faster\n", name, m.at(g), m.at(r),
                        m.at(r) / m.at(g));
        }
        if (m.contains("reference/last_plays_20_by_element") && !g_never_played.empty())
            std::printf("the reference's last plays one element at a time: %.2f ms per element, %.0f ms for the %zu "
                        "song candidates never played (not in the figures above)\n",
                        m.at("reference/last_plays_20_by_element") / 20.0,
                        m.at("reference/last_plays_20_by_element") / 20.0 * static_cast<double>(g_never_played.size()),
                        g_never_played.size());
        if (ours > 0)
            std::printf("all      generator %10.2f ms, reference %10.2f ms: %6.1f times faster (goal 20: %s)\n", ours,
                        theirs, theirs / ours, theirs >= 20 * ours ? "met" : "missed");
    });
}
