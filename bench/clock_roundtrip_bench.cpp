// A clock through the engine, as a user meets it: "open_clock" of a clock of 60 rows whose
// elements come from 8 tables (songs, clips, commercials, voice-overs, announces, programs,
// automation, manual playlists; 56 element rows and 4 notes) with its record lock and the
// editor's lists, then "close_element"; and one "clock_edit" that the engine saves at once
// (the chain of a row switched: the 60 element rows written again). Each command is read from
// its JSON text, gated, dispatched and written as the HTTP endpoint writes it. Figures: the
// median of each step and the statements the server executed for it (its "Questions"); the
// open reads one statement per referenced table, the save writes one per row.
//
// Needs a MariaDB server: scripts/bench starts a throw-away one (tests/db/mariadb.sh) and
// passes it in the NUV_TEST_DB_* variables. The benchmark fills a schema of its own and
// drops it at the end.

#include "bench_catalog.hpp"
#include "bench_database.hpp"
#include "bench_engine.hpp"
#include "bench_support.hpp"

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "engine/core/engine.hpp"

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using nuv::bench::BenchServer;
using nuv::bench::number_in;
using Clock = std::chrono::steady_clock;

constexpr const char* kSchema = "nuv_bench_clock";
constexpr int kRounds = 100;  // steps per repetition

std::optional<BenchServer> g_server;
std::optional<nuv::db::Connection> g_admin;
std::unique_ptr<nuv::engine::Engine> g_engine;
std::filesystem::path g_shared;
std::uint64_t g_request = 0;

std::string run(std::string_view text) { return nuv::bench::run_engine_command(*g_engine, g_request, text); }

// The tables of the clock's elements, with the column that names a row.
struct Source {
    const char* table;
    const char* name_column;
};
constexpr std::array<Source, 8> kSources = {{{"songs", "Title"},
                                             {"clips", "Title"},
                                             {"commercials", "Title"},
                                             {"voiceover", "Title"},
                                             {"announces", "Title"},
                                             {"programs", "Title"},
                                             {"automation", "Name"},
                                             {"manual_playlist", "Description"}}};

// Clock 1 of channel RAD: 7 rows of each source table, a note after every 15 rows. No users,
// so that the engine answers commands without a session, on the catalog's channel.
bool prepare() {
    g_server = BenchServer::from_environment("clock_roundtrip");
    if (!g_server) return false;
    g_admin = nuv::bench::create_bench_schema(*g_server, kSchema);
    if (!g_admin) return false;
    const auto run_sql = [&](const std::string& sql) { return nuv::bench::run_statement(*g_admin, sql); };
    bool filled =
        run_sql("INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RAD', 'Radio', 0, 0)") &&
        run_sql("INSERT INTO zn_clock_list (ID, Channel, Name, Duration) VALUES (1, 'RAD', 'Mattina', 3600000)");
    int position = 0;
    for (std::size_t source = 0; filled && source < kSources.size(); ++source) {
        const Source& from = kSources[source];
        filled = run_sql(fmt::format("INSERT INTO zn_{} (ID, Channel, {}) SELECT seq, 'RAD', CONCAT('{} ', seq) "
                                     "FROM seq_1_to_1000",
                                     from.table, from.name_column, from.table));
        for (int row = 0; filled && row < 7; ++row, ++position) {
            if (position % 15 == 14) {
                filled = run_sql(fmt::format("INSERT INTO zn_clock_element (ID_Clock, Channel, Position, "
                                             "Table_Element, Title, Note, MarkOut) VALUES (1, 'RAD', {}, 'NOTE', "
                                             "'Saluti', 'Saluti', 5000)",
                                             position++));
            }
            filled = filled && run_sql(fmt::format("INSERT INTO zn_clock_element (ID_Clock, Channel, Position, "
                                                   "Table_Element, ID_Element, Title, Duration) VALUES (1, 'RAD', {}, "
                                                   "'zn_{}', {}, 'riga', 180000)",
                                                   position, from.table, 1 + row * 97));
        }
    }
    filled = filled && run_sql("INSERT INTO zn_clock_element (ID_Clock, Channel, Position, Table_Element, Title, Note, "
                               "MarkOut) VALUES (1, 'RAD', 60, 'NOTE', 'Fine', 'Fine', 5000)");
    if (!filled) return false;
    auto catalog = nuv::bench::open_bench_catalog(*g_server, kSchema, nuv::catalog::ChannelScope::channel("RAD"));
    if (!catalog) return false;
    g_shared = nuv::bench::bench_shared_folder("clock");
    g_engine = nuv::bench::make_bench_engine(std::move(catalog), g_shared);
    return true;
}

void finish() {
    g_engine.reset();
    g_admin.reset();
    if (g_server) nuv::bench::drop_bench_schema(*g_server, kSchema);
    std::error_code error;
    if (!g_shared.empty()) std::filesystem::remove_all(g_shared, error);
}

std::string close_command(std::uint64_t sheet) { return fmt::format(R"({{"cmd": "close_element", "sheet": {}}})", sheet); }

enum class Step { Open, Edit };

void clock_step(benchmark::State& state, Step measured) {
    std::vector<double> millis;
    std::int64_t statements = 0;
    std::int64_t steps = 0;
    std::uint64_t sheet = 0;
    if (measured == Step::Edit) sheet = number_in(run(R"({"cmd": "open_clock", "id": 1})"), "sheet");
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            state.PauseTiming();
            const std::string command =
                measured == Step::Open
                    ? std::string(R"({"cmd": "open_clock", "id": 1})")
                    : fmt::format(R"({{"cmd": "clock_edit", "sheet": {}, "edit": {{"op": "chain", "key": 3}}}})", sheet);
            const std::int64_t before = nuv::bench::statements_executed(*g_admin);
            state.ResumeTiming();
            const auto started = Clock::now();
            const std::string reply = run(command);
            const auto ended = Clock::now();
            state.PauseTiming();
            // Less the statement that read the count before.
            statements += nuv::bench::statements_executed(*g_admin) - before - 1;
            ++steps;
            millis.push_back(std::chrono::duration<double, std::milli>(ended - started).count());
            if (reply.find("\"Ok\"") == std::string::npos || reply.find("\"locked_by\"") != std::string::npos) {
                state.SkipWithError(reply.substr(0, 300).c_str());
                return;
            }
            if (measured == Step::Open) run(close_command(number_in(reply, "sheet")));
            state.ResumeTiming();
        }
    }
    if (measured == Step::Edit) run(close_command(sheet));
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["p90_ms"] = millis[millis.size() * 9 / 10];
    state.counters["statements"] = static_cast<double>(statements) / static_cast<double>(steps);
}

void BM_OpenClock(benchmark::State& state) { clock_step(state, Step::Open); }
void BM_SavedClockEdit(benchmark::State& state) { clock_step(state, Step::Edit); }

BENCHMARK(BM_OpenClock)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(3));
BENCHMARK(BM_SavedClockEdit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(3));

}  // namespace

// The benchmark's own main: it fills the database before the runs and drops the schema after
// them.
int main(int argc, char** argv) { return nuv::bench::run_with_database(argc, argv, prepare, finish); }
