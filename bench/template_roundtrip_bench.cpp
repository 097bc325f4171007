// A weekly template through the engine, as a user meets it: "open_template" of a template of
// 7 x 24 rows (a clock at every hour of every day, 24 clocks) with its record lock and the
// channel's rules, then "close_element"; and one "template_edit" that the engine stores at
// once (the begin hour of Monday's first row typed again: the whole week of 168 rows given to
// the catalog, which writes the row that changed); and, as the costliest edits, the whole week
// cut and pasted back onto Monday by turns (168 rows deleted, then 168 inserted). Each command is read from its JSON text, gated, dispatched and written as the HTTP endpoint
// writes it. Figures: the median of each step and the statements the server executed for it
// (its "Questions").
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

constexpr const char* kSchema = "nuv_bench_template";
constexpr int kRounds = 100;  // steps per repetition

std::optional<BenchServer> g_server;
std::optional<nuv::db::Connection> g_admin;
std::unique_ptr<nuv::engine::Engine> g_engine;
std::filesystem::path g_shared;
std::uint64_t g_request = 0;

std::string run(std::string_view text) { return nuv::bench::run_engine_command(*g_engine, g_request, text); }

// Template 1 of channel RAD: on each of the 7 days, clock h + 1 at hour h for h from 0 to 23.
// No users, so that the engine answers commands without a session, on the catalog's channel.
bool prepare() {
    g_server = BenchServer::from_environment("template_roundtrip");
    if (!g_server) return false;
    g_admin = nuv::bench::create_bench_schema(*g_server, kSchema);
    if (!g_admin) return false;
    const auto run_sql = [&](const std::string& sql) { return nuv::bench::run_statement(*g_admin, sql); };
    const bool filled =
        run_sql("INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RAD', 'Radio', 0, 0)") &&
        run_sql("INSERT INTO zn_rules (ID, Channel, Description) SELECT seq, 'RAD', CONCAT('Regola ', seq) "
                "FROM seq_1_to_20") &&
        run_sql("INSERT INTO zn_clock_list (ID, Channel, Name, Note, Duration) SELECT seq, 'RAD', "
                "CONCAT('Ora ', seq), 'nota', 3600000 FROM seq_1_to_24") &&
        run_sql("INSERT INTO zn_template (ID, Channel, Name, Type) VALUES (1, 'RAD', 'Settimana', 0)") &&
        run_sql("INSERT INTO zn_template_week (Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour) "
                "SELECT 'RAD', 1, h.seq + 1, d.seq, h.seq * 3600000 FROM seq_1_to_7 d, seq_0_to_23 h");
    if (!filled) return false;
    auto catalog = nuv::bench::open_bench_catalog(*g_server, kSchema, nuv::catalog::ChannelScope::channel("RAD"));
    if (!catalog) return false;
    g_shared = nuv::bench::bench_shared_folder("template");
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

enum class Step { Open, Edit, Rewrite };

constexpr std::uint64_t kWeekRows = 7 * 24;

// The keys of the rows of the week after `pastes` pastes: row ids are given in order and never
// again, so the k-th paste gives the ids after the k-th block of 168.
std::string week_keys(std::uint64_t pastes) {
    std::string keys;
    for (std::uint64_t key = pastes * kWeekRows + 1; key <= (pastes + 1) * kWeekRows; ++key)
        keys += (keys.empty() ? "" : ",") + std::to_string(key);
    return keys;
}

void template_step(benchmark::State& state, Step measured) {
    std::vector<double> millis;
    std::int64_t statements = 0;
    std::int64_t steps = 0;
    std::uint64_t sheet = 0;
    if (measured != Step::Open) sheet = number_in(run(R"({"cmd": "open_template", "id": 1})"), "sheet");
    std::uint64_t pastes = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            state.PauseTiming();
            // Monday's first row moves between 00:00:00 and 00:00:01 and stays the first.
            std::string command;
            if (measured == Step::Open) {
                command = R"({"cmd": "open_template", "id": 1})";
            } else if (measured == Step::Edit) {
                command = fmt::format(R"({{"cmd": "template_edit", "sheet": {}, "edit": {{"op": "begin", "key": 1, "text": "{}"}}}})",
                                      sheet, round % 2 == 0 ? "00:00:01" : "00:00:00");
            } else if (round % 2 == 0) {
                command = fmt::format(R"({{"cmd": "template_edit", "sheet": {}, "edit": {{"op": "cut", "keys": [{}]}}}})", sheet,
                                      week_keys(pastes));
            } else {
                command = fmt::format(R"({{"cmd": "template_edit", "sheet": {}, "edit": {{"op": "paste"}}}})", sheet);
                ++pastes;
            }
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
    if (measured != Step::Open) run(close_command(sheet));
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["p90_ms"] = millis[millis.size() * 9 / 10];
    state.counters["statements"] = static_cast<double>(statements) / static_cast<double>(steps);
}

void BM_OpenTemplate(benchmark::State& state) { template_step(state, Step::Open); }
void BM_StoredWeekEdit(benchmark::State& state) { template_step(state, Step::Edit); }
void BM_WeekCutAndPasted(benchmark::State& state) { template_step(state, Step::Rewrite); }

BENCHMARK(BM_OpenTemplate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(3));
BENCHMARK(BM_StoredWeekEdit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(3));
// One repetition: the template is rewritten, and the next run would find Monday's rows only.
BENCHMARK(BM_WeekCutAndPasted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(1);

}  // namespace

// The benchmark's own main: it fills the database before the runs and drops the schema after
// them.
int main(int argc, char** argv) { return nuv::bench::run_with_database(argc, argv, prepare, finish); }
