// Changing many songs at once, as the sheet of a change of many does: 5,000 songs of one
// channel get a new album (a value), two months switched on and one off (a bit mask), two
// properties added and one removed, and a list of three artists in place of their two. The
// values and the mask go in one UPDATE over the ids, the merged property lists in one
// statement per distinct result, the artists in one DELETE and one INSERT ... SELECT, the
// change notices in multi-row inserts; the server's count of executed statements shows it.
//
// Then the same through the engine, on a grid of 100,000 songs, for 1,000 and 10,000 chosen
// rows: the lookup of the chosen ids among the grid's rows alone (goal: 10,000 ids under
// 20 ms), "open_elements" with the record lock of every chosen song (goal: 1,000 ids under
// 500 ms), and its "save_element" (the change, the engine log in a temporary shared folder,
// the sheet closed and its locks given back), each with the statements the server executed
// for it. Commands are read from their JSON text, gated and dispatched as the HTTP endpoint
// does; the reload of the open grid after a save is timed apart.
//
// Needs a MariaDB server: scripts/bench starts a throw-away one (tests/db/mariadb.sh) and
// passes it in the NUV_TEST_DB_* variables. The benchmark fills two schemas of its own and
// drops them at the end.

#include "bench_catalog.hpp"
#include "bench_database.hpp"
#include "bench_engine.hpp"
#include "bench_support.hpp"

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/engine.hpp"
#include "engine/sheets/mass_change.hpp"

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using nuv::bench::BenchServer;
using nuv::catalog::ElementsEdit;
using nuv::catalog::mysql::MysqlCatalog;
using nuv::domain::Value;

using Clock = std::chrono::steady_clock;

constexpr const char* kSchema = "nuv_bench_mass_change";
constexpr const char* kEngineSchema = "nuv_bench_mass_change_engine";
constexpr int kSongs = 5'000;
constexpr int kGridSongs = 100'000;
const nuv::domain::DateTime kNow{2025, 6, 15, 12, 0, 0, 0};

std::optional<BenchServer> g_server;
std::optional<nuv::db::Connection> g_admin;
std::unique_ptr<MysqlCatalog> g_catalog;
std::optional<nuv::db::Connection> g_engine_admin;
std::unique_ptr<nuv::engine::Engine> g_engine;
std::filesystem::path g_shared;
std::uint64_t g_grid = 0;
std::uint64_t g_request = 0;

bool prepare_engine();

// 5,000 songs of RAD (seen also by TV), each with a mask, two properties and two artists.
bool prepare() {
    g_server = BenchServer::from_environment("mass_change");
    if (!g_server) return false;
    g_admin = nuv::bench::create_bench_schema(*g_server, kSchema);
    if (!g_admin) return false;
    const auto run = [&](const std::string& sql) { return nuv::bench::run_statement(*g_admin, sql); };
    const bool filled =
        run("INSERT INTO zn_channel (ID, Acronym, Name, RefChannel_Songs) VALUES (1, 'RAD', 'Radio', NULL), "
            "(2, 'TV', 'Televisione', 'RAD'), (3, 'WEB', 'Web', NULL)") &&
        run(fmt::format("INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Validmonths, Props) SELECT seq, "
                        "'RAD', LPAD(seq, 6, '0'), CONCAT('Brano ', seq), 'Artista', seq % 8192, "
                        "CONCAT(seq % 7, ',', 10 + seq % 3) FROM seq_1_to_{}",
                        kSongs)) &&
        run(fmt::format("INSERT INTO zn_songs_artist (IdSong, Artist) SELECT s.seq, CONCAT('Ospite ', a.seq) "
                        "FROM seq_1_to_{} s, seq_1_to_2 a",
                        kSongs));
    if (!filled) return false;
    g_catalog = nuv::bench::open_bench_catalog(*g_server, kSchema);
    if (!g_catalog) return false;
    return prepare_engine();
}

void finish() {
    g_catalog.reset();
    g_admin.reset();
    g_engine.reset();
    g_engine_admin.reset();
    if (g_server) {
        nuv::bench::drop_bench_schema(*g_server, kSchema);
        nuv::bench::drop_bench_schema(*g_server, kEngineSchema);
    }
    std::error_code error;
    if (!g_shared.empty()) std::filesystem::remove_all(g_shared, error);
}

ElementsEdit edit_of(int round) {
    ElementsEdit edit("songs");
    for (int id = 1; id <= kSongs; ++id) edit.ids.push_back(id);
    edit.values = {{"Album", Value::text(fmt::format("Album {}", round))}};
    edit.bit_changes = {{"ValidMonths", (1 << 3) | (1 << 7), 1U << 12}};
    // Alternate rounds add and take away, so that every round rewrites the lists.
    edit.props_add = round % 2 == 0 ? std::vector<std::int64_t>{20, 21} : std::vector<std::int64_t>{22};
    edit.props_remove = round % 2 == 0 ? std::vector<std::int64_t>{22} : std::vector<std::int64_t>{20, 21};
    edit.artists = std::vector<std::string>{"Primo", fmt::format("Secondo {}", round), "Terzo"};
    edit.updater = "bench";
    edit.user = "Rossi";
    edit.marker_command = "BNS-CFW-1";
    edit.now = kNow;
    return edit;
}

void BM_ChangeFiveThousandSongs(benchmark::State& state) {
    nuv::bench::AllocationReport report(state);
    std::int64_t statements = 0;
    std::uint64_t notices = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const ElementsEdit edit = edit_of(++round);
        const std::int64_t before = nuv::bench::statements_executed(*g_admin);
        state.ResumeTiming();
        auto outcome = g_catalog->elements().edit_elements(edit);
        state.PauseTiming();
        if (!outcome) {
            state.SkipWithError(outcome.error().message().c_str());
            return;
        }
        notices = outcome->notices;
        // Less the statement that read the count before.
        statements = nuv::bench::statements_executed(*g_admin) - before - 1;
        state.ResumeTiming();
    }
    state.counters["songs"] = kSongs;
    state.counters["statements"] = static_cast<double>(statements);
    state.counters["notices"] = static_cast<double>(notices);
}

BENCHMARK(BM_ChangeFiveThousandSongs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(5));

// One command through the gate and the dispatcher; its reply as the HTTP endpoint writes it.
std::string run(std::string_view text) { return nuv::bench::run_engine_command(*g_engine, g_request, text); }

using nuv::bench::number_in;

// 100,000 songs of one channel with a mask, properties and two artists each; no users, so
// that the engine answers commands without a session; its songs grid open.
bool prepare_engine() {
    g_engine_admin = nuv::bench::create_bench_schema(*g_server, kEngineSchema);
    if (!g_engine_admin) return false;
    const auto run_sql = [&](const std::string& sql) { return nuv::bench::run_statement(*g_engine_admin, sql); };
    const bool filled =
        run_sql("INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RAD', 'Radio', 0, 0)") &&
        run_sql(fmt::format("INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Album, Validmonths, Props) SELECT "
                            "seq, 'RAD', LPAD(seq, 6, '0'), CONCAT('Brano ', seq), CONCAT('Artista ', seq % 997), "
                            "CONCAT('Album ', seq % 4999), seq % 8192, CONCAT(seq % 7, ',', 10 + seq % 3) "
                            "FROM seq_1_to_{}",
                            kGridSongs)) &&
        run_sql(fmt::format("INSERT INTO zn_songs_artist (IdSong, Artist) SELECT s.seq, CONCAT('Ospite ', a.seq) "
                            "FROM seq_1_to_{} s, seq_1_to_2 a",
                            kGridSongs));
    if (!filled) return false;
    auto catalog = nuv::bench::open_bench_catalog(*g_server, kEngineSchema);
    if (!catalog) return false;
    g_shared = nuv::bench::bench_shared_folder("mass-change");
    g_engine = nuv::bench::make_bench_engine(std::move(catalog), g_shared);
    g_grid = number_in(run(R"({"cmd": "open_grid", "table": "songs"})"), "grid");
    if (g_grid == 0) {
        std::fprintf(stderr, "open_grid failed\n");
        return false;
    }
    return true;
}

// `count` ids spread over the grid's songs, moved by the round so that runs differ.
std::vector<std::int64_t> chosen(std::int64_t count, int round) {
    std::vector<std::int64_t> ids;
    const std::int64_t step = kGridSongs / count;
    for (std::int64_t i = 0; i < count; ++i) ids.push_back(1 + i * step + round % step);
    return ids;
}

std::string open_command(const std::vector<std::int64_t>& ids) {
    std::string list;
    for (const std::int64_t id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
    return fmt::format(R"({{"cmd": "open_elements", "grid": {}, "ids": [{}]}})", g_grid, list);
}

std::string save_command(std::uint64_t sheet, int round) {
    return fmt::format(R"({{"cmd": "save_element", "sheet": {}, "values": {{"Album": "Album {}", "ValidMonths": )"
                       R"([true, null, null, false, null, null, null, null, null, null, null, null], )"
                       R"("Props": {{"add": [20], "remove": [10]}}}}, "artists": ["Primo", "Secondo"]}})",
                       sheet, round);
}

void report(benchmark::State& state, std::vector<double>& millis, std::int64_t statements, std::int64_t steps) {
    std::sort(millis.begin(), millis.end());
    state.counters["ids"] = static_cast<double>(state.range(0));
    state.counters["median_ms"] = millis[millis.size() / 2];
    if (steps > 0) state.counters["statements"] = static_cast<double>(statements) / static_cast<double>(steps);
}

// The chosen ids found among the grid's 100,000 rows, as "open_elements" finds them.
void BM_LookupIds(benchmark::State& state) {
    const nuv::grid::GridData& data = *g_engine->open_grids.at(g_grid).data;
    std::vector<double> millis;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<nuv::domain::Value> cells;
        for (const std::int64_t id : chosen(state.range(0), ++round)) cells.push_back(nuv::domain::Value::integer(id));
        state.ResumeTiming();
        const auto started = Clock::now();
        auto found = nuv::engine::chosen_record_ids(data, cells);
        millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        if (!found || found->size() != cells.size()) {
            state.SkipWithError("ids not found");
            return;
        }
    }
    report(state, millis, 0, 0);
}

enum class Step { Open, Save };

void sheet_step(benchmark::State& state, Step measured) {
    static int g_round = 0;
    std::vector<double> millis;
    std::vector<double> reloads;
    std::int64_t statements = 0;
    std::int64_t steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int round = ++g_round;
        const std::string open = open_command(chosen(state.range(0), round));
        std::uint64_t sheet = 0;
        if (measured == Step::Save) sheet = number_in(run(open), "sheet");
        const std::int64_t before = nuv::bench::statements_executed(*g_engine_admin);
        state.ResumeTiming();
        const auto started = Clock::now();
        const std::string reply = measured == Step::Open ? run(open) : run(save_command(sheet, round));
        const auto ended = Clock::now();
        state.PauseTiming();
        // Less the statement that read the count before.
        statements += nuv::bench::statements_executed(*g_engine_admin) - before - 1;
        ++steps;
        millis.push_back(std::chrono::duration<double, std::milli>(ended - started).count());
        const auto reloading = Clock::now();
        nuv::engine::reload_changed_grids(*g_engine);
        reloads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - reloading).count());
        if (reply.find("\"Ok\"") == std::string::npos || reply.find("\"read_only\":true") != std::string::npos ||
            reply.find("\"unchanged\"") != std::string::npos) {
            state.SkipWithError(reply.substr(0, 300).c_str());
            return;
        }
        if (measured == Step::Open) run(fmt::format(R"({{"cmd": "close_element", "sheet": {}}})", number_in(reply, "sheet")));
        state.ResumeTiming();
    }
    report(state, millis, statements, steps);
    std::sort(reloads.begin(), reloads.end());
    state.counters["reload_after_ms"] = reloads[reloads.size() / 2];
}

void BM_OpenElements(benchmark::State& state) { sheet_step(state, Step::Open); }
void BM_SaveElements(benchmark::State& state) { sheet_step(state, Step::Save); }

BENCHMARK(BM_LookupIds)->Apply(nuv::bench::sizes<1'000, 10'000>)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(nuv::bench::runs(5))->Repetitions(nuv::bench::runs(3));
BENCHMARK(BM_OpenElements)->Apply(nuv::bench::sizes<1'000, 10'000>)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(nuv::bench::runs(3))->Repetitions(nuv::bench::runs(3));
BENCHMARK(BM_SaveElements)->Apply(nuv::bench::sizes<1'000, 10'000>)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(nuv::bench::runs(3))->Repetitions(nuv::bench::runs(3));

}  // namespace

// The benchmark's own main: it fills the databases before the runs and drops the schemas after
// them.
int main(int argc, char** argv) { return nuv::bench::run_with_database(argc, argv, prepare, finish); }
