// A week of generation runs on a station's scale, against the generator's plain second reading
// (tests/generate/reference): one channel with 100,000 songs, 2,000 announces (the harness's
// clips table has no Hide column, so announces stand in for them), 24 filters (20 by category
// and years, a twin of the first, a filter of filters, two on announces), 15 rules of the six
// types, 25 clocks that also place fixed songs, programs, a show, blocks copied and mirrored,
// ANNOUNCE notes and time signals, a week template of 24 placements a day, a year of
// transmitted rows and of stored days before the first day and 30 stored days after it (400
// rows a day).
//
// Seven days, each generated whole as a creation run that replaces the day's rows does it, on
// inputs already in memory (no save, no lock, no engine): the plan (plan::build_plan, its
// candidate sets apart: the same sets read again by plan::read_candidate_rows on a copy of the
// plan emptied of rows), the candidates' history (load_candidates), the rule context
// (rules::build_context, timed on its own; the fill builds its own again), the fill
// (create::fill_day: the context, the rule checks of every slot, the announces), the read of
// the channel's announces (the fill's one read for its announces, timed apart: the choice
// itself is inside the fill), the day's own mirror rows (create::update_own_mirrors) and the
// slot logs' texts (joined by CR LF as they are stored). Per day and phase: time (median of
// the runs), the statements the server executed, the peak resident memory of the day, the
// filter slots, the candidates tried per slot (a slot log's lines "(ID) Title") and the bytes
// of the slot logs.
//
// Before timing, each day is made once by both readings and compared (plan, history, every
// row with its random key, every slot log); the benchmark stops when they differ. That run of
// the reference is its timing. The reference asks the last plays of candidates never played
// one element at a time, which on this station takes far longer than a benchmark may run: its
// timed run asks them one statement per table, and the per-element reading is extrapolated
// from a sample of 20 elements per table (time per element times the elements of each day,
// in place of the per-table statement). Both ratios are printed (goal: at least 20 times
// faster; at most 0.5 s per day of 24 clocks). The reference takes minutes a day here:
// NUV_BENCH_COMPARED_DAYS=N compares (and times the reference on) the first N days only.
//
// Then "generate_day" of each day through the engine (a schedule tab per day, the day made
// again over what it holds, the run's date, time and seed fixed, slot logs kept): the
// command's time, statements and peak memory, and each of its steps as the engine tells them
// (read, plan, history, fill, own mirrors, save, later mirrors, slot logs, end of run,
// reload, reply). After each engine day the in-memory run is made again on what the engine
// saved (the days before it generated, its own left out as replaced: the engine's inputs):
// its plays, tries per slot and refused candidates by rule show why later days take longer.
// NUV_BENCH_ENGINE_ONLY=1 with --benchmark_filter=engine/ runs this part alone;
// NUV_BENCH_SEED_BY_DAY=1 gives each day a seed of its own. The station's songs share 60
// artist names, so that artist separations turn most candidates down (thousands of tries per
// slot on later days); NUV_BENCH_ARTISTS=N draws them from N names instead.
//
// Needs a MariaDB server: scripts/bench starts a throw-away one and passes it in the
// NUV_TEST_DB_* variables. The benchmark fills a schema of its own and drops it at the end.

#include "bench_catalog.hpp"
#include "bench_database.hpp"
#include "bench_engine.hpp"
#include "bench_support.hpp"

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/tables/row_readers.hpp"
#include "domain/text.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/start_config.hpp"
#include "generate/create/fill_day.hpp"
#include "generate/create/mirror_blocks.hpp"
#include "generate/history/load_candidates.hpp"
#include "generate/params/random_state.hpp"
#include "generate/plan/clock_filters.hpp"
#include "generate/plan/generation_plan.hpp"
#include "generate/reference/reference_fill.hpp"
#include "generate/reference/reference_history.hpp"
#include "generate/reference/reference_plan.hpp"
#include "generate/reference/station_fixture.hpp"
#include "generate/rules/rule_check.hpp"

#include <fmt/format.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
constexpr int kDays = 7;
const nuv::domain::DateTime kNow{2024, 3, 1, 21, 30, 5, 0};

std::optional<BenchServer> g_server;
std::optional<nuv::db::Connection> g_admin;
std::unique_ptr<MysqlCatalog> g_catalog;
std::unique_ptr<nuv::engine::Engine> g_engine;
std::filesystem::path g_shared;
std::uint64_t g_engine_request = 0;
std::uint64_t g_engine_seed = kSeed;  // the seed of the day the engine makes

ref::StationSize station_size() {
    ref::StationSize size;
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
    size.whole_day = true;
    if (const char* artists = std::getenv("NUV_BENCH_ARTISTS"); artists && std::atoll(artists) > 0)
        size.artists = std::atoll(artists);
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

nuv::domain::Date day_date(int day) { return nuv::domain::add_days(ref::kStationDay, day); }

// The seed of a day's runs: the station's for every day; with NUV_BENCH_SEED_BY_DAY=1 one of
// each day's own, as runs at different times have (the same candidates then do not come
// first every day).
std::uint64_t day_seed(int day) {
    const char* by_day = std::getenv("NUV_BENCH_SEED_BY_DAY");
    if (by_day && *by_day == '1') return kSeed + 2 * static_cast<std::uint64_t>(day);
    return kSeed;
}

gen::PlanRequest plan_request(int day) {
    gen::PlanRequest request;
    request.channel = "R1";
    request.prefix = "zn";
    request.template_id = ref::kStationTemplate;
    request.date = day_date(day);
    return request;
}

gen::FillOptions fill_options() {
    gen::FillOptions options;
    options.retry = gen::RetryMode::Automatic;
    return options;
}

double ms_since(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// The peak resident memory from here on: the kernel's high-water mark, reset. The memory the
// allocator kept from what earlier runs freed is given back first, so that the mark starts
// from what the process holds.
void reset_peak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The statements the server executed since the last call (the count's own statement left out).
class StatementCount {
public:
    StatementCount() : last_(nuv::bench::statements_executed(*g_admin)) {}
    std::int64_t next() {
        const std::int64_t now = nuv::bench::statements_executed(*g_admin);
        const std::int64_t executed = now - last_ - 1;
        last_ = now;
        return executed;
    }

private:
    std::int64_t last_;
};

// A candidate a slot tried: its log line "(ID) Title [Artist]".
bool is_try_line(std::string_view line) {
    return line.size() > 2 && line[0] == '(' && line[1] >= '0' && line[1] <= '9';
}

enum Phase { Plan, Sets, History, Context, Fill, AnnounceRead, Mirrors, Logs, kPhaseCount };
const char* const kPhaseNames[kPhaseCount] = {"plan", "sets", "history", "context", "fill", "announce read",
                                              "mirrors", "logs"};

// One day made once, every phase timed.
struct DayRun {
    double ms[kPhaseCount] = {};
    std::int64_t statements[kPhaseCount] = {};
    long peak_rss_kib = 0;
    std::size_t rows = 0;
    std::size_t plays = 0;  // the candidates' history
    std::size_t slots = 0;
    std::size_t tries = 0;
    std::size_t log_bytes = 0;
    std::size_t longest_log = 0;
    // The slot logs' lines of refused candidates by rule (the line with its digits left out).
    std::map<std::string, std::size_t> refusals;
    // Kept for the comparison with the reference when asked.
    std::optional<gen::GenerationPlan> plan;
    std::optional<gen::CandidateHistory> history;
    std::optional<gen::FilledDay> filled;
    std::uint64_t seed_after_history = 0;
};

// The sets of the plan read again on a copy emptied of their rows: what the plan's last step does.
gen::GenerateResult<gen::GenerationPlan> read_sets_again(const gen::GenerationPlan& plan, double& ms) {
    gen::GenerationPlan copy;
    copy.channel = plan.channel;
    copy.prefix = plan.prefix;
    copy.candidate_sets = plan.candidate_sets;
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < copy.candidate_sets.size(); ++i) {
        copy.candidate_sets[i].rows.clear();
        copy.candidate_sets[i].ids.clear();
        all.push_back(i);
    }
    const auto start = std::chrono::steady_clock::now();
    auto read = gen::plan::read_candidate_rows(*g_catalog, copy, all);
    ms = ms_since(start);
    if (!read) return nuv::fail(read.error());
    return copy;
}

std::optional<DayRun> run_day(int day, bool keep) {
    DayRun run;
    reset_peak();
    StatementCount count;
    std::vector<nuv::catalog::DailyRow> none;

    auto start = std::chrono::steady_clock::now();
    auto plan = gen::plan::build_plan(*g_catalog, plan_request(day), none);
    run.ms[Plan] = ms_since(start);
    run.statements[Plan] = count.next();
    if (!plan) {
        std::fprintf(stderr, "the plan failed: %s\n", gen::generate_error_text(plan.error()).c_str());
        return std::nullopt;
    }
    {
        auto sets = read_sets_again(*plan, run.ms[Sets]);
        run.statements[Sets] = count.next();
        if (!sets) return std::nullopt;
        if (keep && sets->candidate_sets != plan->candidate_sets) {
            std::fprintf(stderr, "the candidate sets read again differ from the plan's\n");
            return std::nullopt;
        }
    }

    gen::RandomState random(day_seed(day));
    start = std::chrono::steady_clock::now();
    auto history = gen::load_candidates(g_catalog->daily_playlists(), g_catalog->generation(), *plan, none, kNow, random);
    run.ms[History] = ms_since(start);
    run.statements[History] = count.next();
    if (!history) {
        std::fprintf(stderr, "the history failed: %s\n", gen::generate_error_text(history.error()).c_str());
        return std::nullopt;
    }
    const std::uint64_t seed = random.state();
    run.seed_after_history = seed;
    run.plays = history->plays.size();

    {
        gen::CandidateHistory copy = *history;
        start = std::chrono::steady_clock::now();
        gen::RuleContext context = gen::rules::build_context(*plan, std::move(copy), seed);
        run.ms[Context] = ms_since(start);
        benchmark::DoNotOptimize(context);
    }
    run.statements[Context] = count.next();

    std::optional<gen::CandidateHistory> kept_history;
    if (keep) kept_history = *history;
    const gen::FillOptions options = fill_options();
    const gen::AskRetry never = [] { return false; };
    start = std::chrono::steady_clock::now();
    auto filled = gen::create::fill_day(*g_catalog, *plan, std::move(*history), {}, options, never, seed);
    run.ms[Fill] = ms_since(start);
    run.statements[Fill] = count.next();
    if (!filled) {
        std::fprintf(stderr, "the fill failed: %s\n", gen::generate_error_text(filled.error()).c_str());
        return std::nullopt;
    }

    {
        const std::vector<std::string> channels{"R1"};
        start = std::chrono::steady_clock::now();
        auto announces = g_catalog->generation().rows_of_channels("announces", channels);
        run.ms[AnnounceRead] = ms_since(start);
        if (!announces) return std::nullopt;
    }
    run.statements[AnnounceRead] = count.next();

    {
        std::vector<nuv::catalog::DailyRow> rows = filled->rows;
        start = std::chrono::steady_clock::now();
        auto blocks = gen::create::update_own_mirrors(*g_catalog, "R1", day_date(day), rows);
        run.ms[Mirrors] = ms_since(start);
        if (!blocks) {
            std::fprintf(stderr, "the mirrors failed: %s\n", gen::generate_error_text(blocks.error()).c_str());
            return std::nullopt;
        }
    }
    run.statements[Mirrors] = count.next();

    start = std::chrono::steady_clock::now();
    std::vector<std::string> texts;
    texts.reserve(filled->slot_logs.size());
    for (const gen::SlotLog& log : filled->slot_logs) texts.push_back(log.lines.text());
    run.ms[Logs] = ms_since(start);
    run.statements[Logs] = count.next();

    run.peak_rss_kib = nuv::bench::memory_kib("VmHWM");
    run.rows = filled->rows.size();
    run.slots = filled->slot_logs.size();
    for (const gen::SlotLog& log : filled->slot_logs) {
        run.tries += static_cast<std::size_t>(std::count_if(log.lines.begin(), log.lines.end(), is_try_line));
        for (const std::string_view line : log.lines) {
            if (line.find("[Rule violation") == std::string_view::npos) continue;
            std::string rule;
            for (const char c : line)
                if (c < '0' || c > '9') rule += c;
            ++run.refusals[rule];
        }
    }
    for (const std::string& text : texts) {
        run.log_bytes += text.size();
        run.longest_log = std::max(run.longest_log, text.size());
    }
    if (keep) {
        run.plan = std::move(*plan);
        run.history = std::move(kept_history);
        run.filled = std::move(*filled);
    }
    return run;
}

// The reference's run of a day, timed: plan, history (last plays one statement per table), fill.
struct ReferenceRun {
    double plan_ms = 0;
    double history_ms = 0;
    double fill_ms = 0;
    // The candidates never played, whose last plays the reference asks one element at a time,
    // by table, with the time of the one per-table statement that stands for them here.
    std::map<std::string, std::vector<std::int64_t>> unplayed;
    std::map<std::string, double> per_table_ms;
    double total() const { return plan_ms + history_ms + fill_ms; }
};

// The days compared with the reference, from the first: all by default (the first alone in quick
// mode); NUV_BENCH_COMPARED_DAYS sets fewer, since the reference takes minutes a day on this
// station.
int compared_days() {
    const char* set = std::getenv("NUV_BENCH_COMPARED_DAYS");
    if (set == nullptr) return nuv::bench::quick() ? 1 : kDays;
    return std::clamp(std::atoi(set), 1, kDays);
}

std::vector<DayRun> g_first_runs;  // the generator's run of each day compared with the reference
std::vector<ReferenceRun> g_reference;
std::vector<std::vector<DayRun>> g_runs(kDays);  // the timed runs, by day
std::map<std::string, double> g_per_element_ms;  // the reference's last plays of one element, by table
std::map<std::string, std::size_t> g_per_element_sample;

template <class T>
bool same(int day, const char* what, const T& a, const T& b) {
    if (a == b) return true;
    std::fprintf(stderr, "day %d: the generator and the reference differ: %s\n", day, what);
    return false;
}

// Makes the day with both readings and compares them; the reference's run is timed.
bool check_day(int day) {
    std::optional<DayRun> run = run_day(day, true);
    if (!run) return false;
    ReferenceRun reference;
    std::vector<nuv::catalog::DailyRow> none;
    auto start = std::chrono::steady_clock::now();
    auto plan = ref::build_plan(*g_catalog, plan_request(day), none);
    reference.plan_ms = ms_since(start);
    if (!plan) {
        std::fprintf(stderr, "the reference's plan failed\n");
        return false;
    }
    if (!same(day, "plan", *run->plan, *plan)) return false;
    std::uint64_t random = day_seed(day);
    start = std::chrono::steady_clock::now();
    auto history = ref::load_candidates(g_catalog->daily_playlists(), g_catalog->generation(), *plan, none, kNow, random, ref::LastPlaysBy::Table);
    reference.history_ms = ms_since(start);
    if (!history) {
        std::fprintf(stderr, "the reference's history failed\n");
        return false;
    }
    if (!same(day, "history", *run->history, ref::links_read_by_rules(*history)) || !same(day, "random state", run->seed_after_history, random))
        return false;
    const gen::FillOptions options = fill_options();
    const gen::AskRetry never = [] { return false; };
    start = std::chrono::steady_clock::now();
    auto filled = ref::fill_day(*g_catalog, *plan, *history, {}, options, never, random);
    reference.fill_ms = ms_since(start);
    if (!filled) {
        std::fprintf(stderr, "the reference's fill failed: %s\n", gen::generate_error_text(filled.error()).c_str());
        return false;
    }
    const std::string difference = ref::first_row_difference(run->filled->rows, filled->rows);
    if (!difference.empty()) {
        std::fprintf(stderr, "day %d: the rows differ: %s\n", day, difference.c_str());
        return false;
    }
    if (!same(day, "slot logs", run->filled->slot_logs, filled->slot_logs) ||
        !same(day, "retry mode", run->filled->retry, filled->retry))
        return false;

    for (const gen::HistoryEntry& play : history->plays)
        if (play.source == gen::PlaySource::LastPlay || play.source == gen::PlaySource::Assumed)
            reference.unplayed[play.table].push_back(play.id);
    for (const auto& [table, ids] : reference.unplayed) {
        start = std::chrono::steady_clock::now();
        auto info = g_catalog->generation().last_plays(table, "R1", ids, history->last_transmitted);
        reference.per_table_ms[table] = ms_since(start);
        if (!info) return false;
        // The per-element reading on a sample, once.
        if (g_per_element_ms.contains(table)) continue;
        const std::size_t sample = std::min<std::size_t>(20, ids.size());
        start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < sample; ++i) {
            const std::int64_t one[] = {ids[i]};
            if (!g_catalog->generation().last_plays(table, "R1", one, history->last_transmitted)) return false;
        }
        g_per_element_ms[table] = ms_since(start) / static_cast<double>(sample);
        g_per_element_sample[table] = sample;
    }
    std::size_t unplayed = 0;
    for (const auto& [table, ids] : reference.unplayed) unplayed += ids.size();
    std::fprintf(stderr,
                 "day %d (%04d-%02d-%02d): equal to the reference: %zu rows, %zu slot logs, %zu candidate sets; "
                 "reference %.0f ms (%zu candidates never played)\n",
                 day, day_date(day).year, day_date(day).month, day_date(day).day, run->rows, run->slots,
                 run->plan->candidate_sets.size(), reference.total(), unplayed);
    run->plan.reset();
    run->history.reset();
    run->filled.reset();
    g_first_runs.push_back(std::move(*run));
    g_reference.push_back(std::move(reference));
    return true;
}


// The engine on a catalog of its own, the run's date, time and seed fixed as for the days
// above, the slot logs kept; one schedule tab per day. The station has no users: the engine
// answers without a session, on the catalog's one channel.
std::vector<std::uint64_t> g_tabs;

std::string engine_command(std::string_view text) {
    return nuv::bench::run_engine_command(*g_engine, g_engine_request, text);
}

bool open_engine() {
    auto catalog = nuv::bench::open_bench_catalog(*g_server, kSchema, nuv::catalog::ChannelScope::channel("R1"));
    if (!catalog) return false;
    g_shared = nuv::bench::bench_shared_folder("generate");
    g_engine = nuv::bench::make_bench_engine(std::move(catalog), g_shared);
    g_engine->start.generation_stamp = [] { return nuv::engine::GenerationStamp{kNow, g_engine_seed}; };
    g_engine->general.log_creation_days = 30;
    for (int day = 0; day < kDays; ++day) {
        const nuv::domain::Date date = day_date(day);
        const std::string reply = engine_command(
            fmt::format(R"({{"cmd": "open_schedule", "date": "{:04}-{:02}-{:02}"}})", date.year, date.month, date.day));
        const std::uint64_t sheet = nuv::bench::number_in(reply, "sheet");
        if (sheet == 0) {
            std::fprintf(stderr, "the schedule tab of day %d did not open: %s\n", day, reply.c_str());
            return false;
        }
        g_tabs.push_back(sheet);
    }
    return true;
}

// The steps of "generate_day" the engine tells (engine/generation), in their order, then what
// follows the last one (the tab's state and the reply).
const char* const kEngineSteps[] = {"read",          "plan",      "history",    "fill",   "own mirrors", "save",
                                    "later mirrors", "slot logs", "end of run", "reload", "reply"};
constexpr std::size_t kEngineStepCount = std::size(kEngineSteps);

// The engine's runs of a day: time, statements, peak memory and the rows saved; time and
// statements of each step.
struct EngineRun {
    double ms = 0;
    std::int64_t statements = 0;
    long peak_rss_kib = 0;
    std::uint64_t rows = 0;
    double step_ms[kEngineStepCount] = {};
    std::int64_t step_statements[kEngineStepCount] = {};
};
std::vector<std::vector<EngineRun>> g_engine_runs(kDays);

// Each step's time and statements, from the previous step's end (the command's start for the
// first).
class StepTimes {
public:
    StepTimes(EngineRun& run, StatementCount& count)
        : run_(run), count_(count), last_(std::chrono::steady_clock::now()) {}
    void done(std::string_view step) {
        const auto found = std::find(std::begin(kEngineSteps), std::end(kEngineSteps), step);
        if (found == std::end(kEngineSteps)) return;
        const auto index = static_cast<std::size_t>(found - std::begin(kEngineSteps));
        run_.step_ms[index] += ms_since(last_);
        run_.step_statements[index] += count_.next();
        last_ = std::chrono::steady_clock::now();
    }

private:
    EngineRun& run_;
    StatementCount& count_;
    std::chrono::steady_clock::time_point last_;
};

// The in-memory run of each day on what the engine had saved when it made that day (the
// days before it generated, its own left out as replaced): the same inputs as the engine's
// run, so its figures (plays, tries) are those of the engine's day.
std::vector<std::vector<DayRun>> g_saved_runs(kDays);

// "generate_day" from the day's tab: the whole day made again over what it holds, slots
// retried at once without their unimportant rules.
void BM_EngineDay(benchmark::State& state, int day) {
    const nuv::domain::Date date = day_date(day);
    const std::string command = fmt::format(
        R"({{"cmd": "generate_day", "sheet": {}, "date": "{:04}-{:02}-{:02}", "template": {}, "overwrite": true, )"
        R"("retry": "automatic"}})",
        g_tabs[static_cast<std::size_t>(day)], date.year, date.month, date.day, ref::kStationTemplate);
    g_engine_seed = day_seed(day);
    for (auto _ : state) {
        reset_peak();
        EngineRun run;
        StatementCount count;
        StepTimes steps(run, count);
        g_engine->start.generation_step = [&steps](std::string_view step) { steps.done(step); };
        const auto start = std::chrono::steady_clock::now();
        const std::string reply = engine_command(command);
        run.ms = ms_since(start);
        steps.done("reply");
        g_engine->start.generation_step = nullptr;
        for (const std::int64_t statements : run.step_statements) run.statements += statements;
        run.peak_rss_kib = nuv::bench::memory_kib("VmHWM");
        run.rows = nuv::bench::number_in(reply, "rows");
        if (reply.rfind(R"({"Ok")", 0) != 0 || (reply.find(R"("made":true)") == std::string::npos && reply.find(R"("made": true)") == std::string::npos)) {
            std::fprintf(stderr, "generate_day of day %d: %s\n", day, reply.substr(0, 2000).c_str());
            state.SkipWithError("generate_day did not make the day");
            return;
        }
        state.SetIterationTime(run.ms / 1000.0);
        g_engine_runs[static_cast<std::size_t>(day)].push_back(run);
    }
}

bool prepare() {
    g_server = BenchServer::from_environment("generate");
    if (!g_server) return false;
    g_admin = nuv::bench::create_bench_schema(*g_server, kSchema);
    if (!g_admin || !fill()) return false;
    g_catalog = nuv::bench::open_bench_catalog(*g_server, kSchema);
    if (!g_catalog) return false;
    // NUV_BENCH_ENGINE_ONLY=1 (with --benchmark_filter=engine/) times the engine's days alone.
    if (const char* engine_only = std::getenv("NUV_BENCH_ENGINE_ONLY"); engine_only && *engine_only == '1')
        return open_engine();
    for (int day = 0; day < compared_days(); ++day)
        if (!check_day(day)) return false;
    // The days not compared still get their generator's run before timing.
    for (int day = compared_days(); day < kDays; ++day)
        if (!run_day(day, false)) return false;
    return open_engine();
}

void finish() {
    g_engine.reset();
    std::error_code error;
    if (!g_shared.empty()) std::filesystem::remove_all(g_shared, error);
    g_catalog.reset();
    g_admin.reset();
    if (g_server) nuv::bench::drop_bench_schema(*g_server, kSchema);
}

void BM_Day(benchmark::State& state, int day) {
    for (auto _ : state) {
        std::optional<DayRun> run = run_day(day, false);
        if (!run) {
            state.SkipWithError("the run failed");
            return;
        }
        double total = 0;
        for (const Phase phase : {Plan, History, Fill, Mirrors, Logs}) total += run->ms[phase];
        state.SetIterationTime(total / 1000.0);
        state.counters["peak_rss_kib"] = static_cast<double>(run->peak_rss_kib);
        g_runs[static_cast<std::size_t>(day)].push_back(std::move(*run));
    }
}

// The in-memory run of the day on the days the engine saved (see g_saved_runs).
void BM_SavedDay(benchmark::State& state, int day) {
    for (auto _ : state) {
        std::optional<DayRun> run = run_day(day, false);
        if (!run) {
            state.SkipWithError("the run failed");
            return;
        }
        state.SetIterationTime((run->ms[Plan] + run->ms[History] + run->ms[Fill]) / 1000.0);
        g_saved_runs[static_cast<std::size_t>(day)].push_back(std::move(*run));
    }
}

// The days timed: the week, or its first day in quick mode.
void register_days() {
    const int days = nuv::bench::quick() ? 1 : kDays;
    for (int day = 0; day < days; ++day)
        benchmark::RegisterBenchmark(fmt::format("generator/day:{}", day).c_str(), BM_Day, day)
            ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(nuv::bench::runs(2))->ReportAggregatesOnly(true);
    // Last: the engine saves the days, which the runs above read as they were stored.
    // Each engine day is followed by the in-memory run on what it left, the same inputs.
    for (int day = 0; day < days; ++day) {
        benchmark::RegisterBenchmark(fmt::format("engine/generate_day:{}", day).c_str(), BM_EngineDay, day)
            ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(nuv::bench::runs(2))->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(fmt::format("engine/saved_days:{}", day).c_str(), BM_SavedDay, day)
            ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(1);
    }
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The figures of every day: medians of the timed runs, the reference's run beside them.
void print_figures() {
    std::printf("\nper day, ms (median of the runs); plan holds its candidate sets, fill its context and announces;\n"
                "day = plan + history + fill + mirrors + logs\n");
    std::printf("%-4s", "day");
    for (const char* name : kPhaseNames) std::printf(" %13s", name);
    std::printf(" %9s %6s %9s %6s %6s %9s %9s %10s %9s %7s %9s %7s\n", "day", "stmts", "peak MiB", "rows", "slots",
                "tries/sl", "log KiB", "longest B", "ref(tab)", "ratio", "ref(el)", "ratio");
    double week = 0;
    double week_reference = 0;
    double week_element = 0;
    double week_same_steps = 0;
    int week_days = 0;  // the days run: a filter may leave some out
    for (int day = 0; day < kDays; ++day) {
        const std::vector<DayRun>& runs = g_runs[static_cast<std::size_t>(day)];
        if (runs.empty()) continue;
        ++week_days;
        double ms[kPhaseCount];
        std::int64_t statements = 0;
        long peak = 0;
        for (int phase = 0; phase < kPhaseCount; ++phase) {
            std::vector<double> values;
            for (const DayRun& run : runs) values.push_back(run.ms[phase]);
            ms[phase] = median(values);
            statements += runs.front().statements[phase];
        }
        for (const DayRun& run : runs) peak = std::max(peak, run.peak_rss_kib);
        const double total = ms[Plan] + ms[History] + ms[Fill] + ms[Mirrors] + ms[Logs];
        // What the reference does: plan, history and fill.
        const double same_steps = ms[Plan] + ms[History] + ms[Fill];
        const DayRun& first = runs.front();
        std::printf("%-4d", day);
        for (int phase = 0; phase < kPhaseCount; ++phase) std::printf(" %13.1f", ms[phase]);
        std::printf(" %9.1f %6lld %9.0f %6zu %6zu %9.1f %9.1f %10zu", total, static_cast<long long>(statements),
                    static_cast<double>(peak) / 1024.0, first.rows, first.slots,
                    first.slots ? static_cast<double>(first.tries) / static_cast<double>(first.slots) : 0.0,
                    static_cast<double>(first.log_bytes) / 1024.0, first.longest_log);
        week += total;
        if (static_cast<std::size_t>(day) >= g_reference.size()) {
            std::printf("   (not compared)\n");
            continue;
        }
        const ReferenceRun& reference = g_reference[static_cast<std::size_t>(day)];
        double element = reference.total();
        for (const auto& [table, ids] : reference.unplayed)
            element += g_per_element_ms[table] * static_cast<double>(ids.size()) - reference.per_table_ms.at(table);
        std::printf(" %9.0f %7.1f %9.0f %7.1f\n", reference.total(), reference.total() / same_steps, element,
                    element / same_steps);
        week_same_steps += same_steps;
        week_reference += reference.total();
        week_element += element;
    }
    std::printf("\n\"generate_day\" through the engine, ms (median of the runs), by step as the engine tells them\n"
                "(read: lock and the stored day; plan includes the settings read before it; reload: the day's\n"
                "lock released and the tab's day read again; reply: the tab's state and the reply); then the\n"
                "in-memory run on what the engine had saved (the days before generated): plan, history, fill,\n"
                "the history's plays, tries per slot\n");
    std::printf("%-4s %9s", "day", "command");
    for (const char* step : kEngineSteps) std::printf(" %9.9s", step);
    std::printf(" %7s %8s %5s | %8s %8s %8s %8s %8s %10s\n", "stmts", "peak MiB", "rows", "plan", "history", "fill",
                "plays", "tries/sl", "plays(new)");
    double engine_week = 0;
    int engine_days = 0;
    for (int day = 0; day < kDays; ++day) {
        const std::vector<EngineRun>& runs = g_engine_runs[static_cast<std::size_t>(day)];
        if (runs.empty()) continue;
        std::vector<double> values;
        long peak = 0;
        for (const EngineRun& run : runs) {
            values.push_back(run.ms);
            peak = std::max(peak, run.peak_rss_kib);
        }
        const double ms = median(values);
        std::printf("%-4d %9.1f", day, ms);
        for (std::size_t step = 0; step < kEngineStepCount; ++step) {
            std::vector<double> step_values;
            for (const EngineRun& run : runs) step_values.push_back(run.step_ms[step]);
            std::printf(" %9.1f", median(step_values));
        }
        std::printf(" %7lld %8.0f %5llu", static_cast<long long>(runs.front().statements),
                    static_cast<double>(peak) / 1024.0, static_cast<unsigned long long>(runs.front().rows));
        const std::vector<DayRun>& saved = g_saved_runs[static_cast<std::size_t>(day)];
        if (!saved.empty()) {
            const DayRun& run = saved.front();
            std::printf(" | %8.1f %8.1f %8.1f %8zu %8.1f", run.ms[Plan], run.ms[History], run.ms[Fill], run.plays,
                        run.slots ? static_cast<double>(run.tries) / static_cast<double>(run.slots) : 0.0);
            // The same day's plays on the station as filled, before the engine saved anything.
            if (const std::vector<DayRun>& fresh = g_runs[static_cast<std::size_t>(day)]; !fresh.empty())
                std::printf(" %10zu", fresh.front().plays);
        }
        std::printf("\n");
        engine_week += ms;
        ++engine_days;
    }
    if (engine_days > 0)
        std::printf("engine: %.0f ms a day (goal 500: %s)\n", engine_week / engine_days,
                    engine_week / engine_days <= 500 ? "met" : "missed");
    std::printf("refused candidates by rule, in-memory run on what the engine had saved (most frequent):\n");
    for (int day = 0; day < kDays; ++day) {
        const std::vector<DayRun>& saved = g_saved_runs[static_cast<std::size_t>(day)];
        if (saved.empty()) continue;
        std::vector<std::pair<std::size_t, std::string>> rules;
        for (const auto& [rule, count] : saved.front().refusals) rules.emplace_back(count, rule);
        std::sort(rules.rbegin(), rules.rend());
        rules.resize(std::min<std::size_t>(rules.size(), 6));
        std::printf("day %d:", day);
        for (const auto& [count, rule] : rules) std::printf(" %zu x \"%s\";", count, rule.c_str());
        std::printf("\n");
    }
    std::printf("statements per step (first run of each day):\n");
    for (int day = 0; day < kDays; ++day) {
        const std::vector<EngineRun>& runs = g_engine_runs[static_cast<std::size_t>(day)];
        if (runs.empty()) continue;
        std::printf("%-4d", day);
        for (std::size_t step = 0; step < kEngineStepCount; ++step)
            std::printf(" %s %lld", kEngineSteps[step], static_cast<long long>(runs.front().step_statements[step]));
        std::printf("\n");
    }
    std::printf("statements per phase (first run of day 0):");
    if (!g_runs[0].empty())
        for (int phase = 0; phase < kPhaseCount; ++phase)
            std::printf(" %s %lld", kPhaseNames[phase], static_cast<long long>(g_runs[0].front().statements[phase]));
    std::printf("\n");
    for (const auto& [table, ms] : g_per_element_ms)
        std::printf("the reference's last plays of one %s element: %.2f ms (sample of %zu)\n", table.c_str(), ms,
                    g_per_element_sample[table]);
    if (week_days == 0) return;
    std::printf("generator: %.0f ms over %d days (%.0f ms a day; goal 500: %s); on the %zu days compared, plan + "
                "history + fill %.0f ms against the reference's %.0f ms with last plays by table (%.1f times faster) "
                "and %.0f ms extrapolated one element at a time (%.1f times faster; goal 20: %s)\n",
                week, week_days, week / week_days, week / week_days <= 500 ? "met" : "missed", g_reference.size(),
                week_same_steps, week_reference, week_reference / week_same_steps, week_element,
                week_element / week_same_steps, week_element >= 20 * week_same_steps ? "met" : "missed");
}

}  // namespace

int main(int argc, char** argv) {
    register_days();
    nuv::bench::MedianReporter reporter;
    return nuv::bench::run_with_database(argc, argv, prepare, finish, &reporter, print_figures);
}
