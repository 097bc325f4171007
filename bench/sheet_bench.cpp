// An element sheet through the engine, as a user meets it: "open_element" of a song (its
// record with 3 artists and 5 events, the sheet's choice lists, its record lock), a
// "save_element" that changes one field (the title; the 2 scheduling periods sent with it
// are passed by, as songs keep none) with the files a save writes beside the tables (the
// events file and the engine log in a temporary shared folder), and "close_element" of an
// unchanged sheet, in a catalog of 100,000 songs. Each command is read from its JSON text,
// gated, dispatched and written as the HTTP endpoint writes it. Figures: the median of each
// step, and the statements the server executed for it (its "Questions").
//
// Compare the save with bench_save_element's BM_SaveSongs (the catalog's save alone, per
// save); the engine's save should cost at most 1.5 times that, the opening under 100 ms.
//
// Needs a MariaDB server: scripts/bench starts a throw-away one (tests/db/mariadb.sh) and
// passes it in the NUV_TEST_DB_* variables. The benchmark fills a schema of its own and
// drops it at the end.

#include "bench_catalog.hpp"
#include "bench_database.hpp"
#include "bench_engine.hpp"
#include "bench_support.hpp"

#include "engine/core/change_events.hpp"
#include "engine/core/engine.hpp"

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
using Clock = std::chrono::steady_clock;

constexpr const char* kSchema = "nuv_bench_sheet";
constexpr int kSongs = 100'000;
constexpr int kRounds = 200;  // steps per repetition, each on a song of its own

std::optional<BenchServer> g_server;
std::optional<nuv::db::Connection> g_admin;
std::unique_ptr<nuv::engine::Engine> g_engine;
std::filesystem::path g_shared;
std::uint64_t g_grid = 0;
std::uint64_t g_request = 0;

// One command through the gate and the dispatcher; its reply as the HTTP endpoint writes it.
std::string run(std::string_view text) { return nuv::bench::run_engine_command(*g_engine, g_request, text); }

using nuv::bench::number_in;

void open_grid() { g_grid = number_in(run(R"({"cmd": "open_grid", "table": "songs"})"), "grid"); }

// 100,000 songs of one channel, each with 3 artists and 5 events, and the table's change
// stamps; no users, so that the engine answers commands without a session.
bool prepare() {
    g_server = BenchServer::from_environment("sheet");
    if (!g_server) return false;
    g_admin = nuv::bench::create_bench_schema(*g_server, kSchema);
    if (!g_admin) return false;
    const auto run_sql = [&](const std::string& sql) { return nuv::bench::run_statement(*g_admin, sql); };
    const bool filled =
        run_sql("INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RAD', 'Radio', 0, 0)") &&
        run_sql(fmt::format("INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Album, Year) SELECT seq, 'RAD', "
                            "LPAD(seq, 6, '0'), CONCAT('Brano ', seq), CONCAT('Artista ', seq % 997), "
                            "CONCAT('Album ', seq % 4999), 1960 + seq % 60 FROM seq_1_to_{}",
                            kSongs)) &&
        run_sql(fmt::format("INSERT INTO zn_songs_artist (IdSong, Artist) SELECT s.seq, CONCAT('Ospite ', a.seq) "
                            "FROM seq_1_to_{} s, seq_1_to_3 a",
                            kSongs)) &&
        run_sql(fmt::format("INSERT INTO zn_events (Table_Element, ID_Element, Item, EventType, TimeStart, TimeEnd) "
                            "SELECT 'zn_songs', s.seq, CONCAT('logo ', e.seq), 3, e.seq * 1000, e.seq * 1000 + 5000 "
                            "FROM seq_1_to_{} s, seq_1_to_5 e",
                            kSongs)) &&
        // The change stamps a station's database carries, left by the desktop program.
        run_sql("INSERT INTO table_last_update (TABLE_NAME, UPDATE_NAME, UPDATE_TIME) VALUES "
                "('zn_songs', 'DESKTOP', NOW() - INTERVAL 1 HOUR), ('zn_songs:RAD', 'DESKTOP', NOW() - INTERVAL 1 HOUR)");
    if (!filled) return false;
    auto catalog = nuv::bench::open_bench_catalog(*g_server, kSchema);
    if (!catalog) return false;
    g_shared = nuv::bench::bench_shared_folder("sheet");
    g_engine = nuv::bench::make_bench_engine(std::move(catalog), g_shared);
    open_grid();
    if (g_grid == 0) {
        std::fprintf(stderr, "open_grid failed\n");
        return false;
    }
    return true;
}

void finish() {
    g_engine.reset();
    g_admin.reset();
    if (g_server) nuv::bench::drop_bench_schema(*g_server, kSchema);
    std::error_code error;
    if (!g_shared.empty()) std::filesystem::remove_all(g_shared, error);
}

std::string open_command(int song) {
    return fmt::format(R"({{"cmd": "open_element", "grid": {}, "id": {}}})", g_grid, song);
}

std::string save_command(std::uint64_t sheet, int song, int round) {
    return fmt::format(R"j({{"cmd": "save_element", "sheet": {}, "values": {{"Title": "Titolo {} ({})"}}, )j"
                       R"("scheduling": [{{"start": "2025-06-01", "end": "2025-06-30", "days": [true, true, true, )"
                       R"(true, true, false, false], "times": ["09:30"], "priority": 2}}, {{"start": "2025-07-01", )"
                       R"("end": "2025-07-31", "days": [false, false, false, false, false, true, true], "times": )"
                       R"(["10:00"], "priority": 1}}]}})",
                       sheet, song, round);
}

enum class Step { Open, Save, SaveWithoutGrid, Close };

// A round of the whole run, so that every save changes its title (a repetition starts the
// benchmark function afresh).
int g_round = 0;

std::string close_command(std::uint64_t sheet) { return fmt::format(R"({{"cmd": "close_element", "sheet": {}}})", sheet); }


// kRounds sheets per repetition, each a different song spread over the table; only the
// measured step is timed, the others prepare it or clean up after it. SaveWithoutGrid saves
// sheets whose grid was closed first, in batches of kBatch (fewer than a caller's bound of
// tabs): the save alone, without the reload of the open grid that a table change brings.
void sheet_step(benchmark::State& state, Step measured) {
    constexpr int kBatch = 50;
    std::vector<double> millis;
    std::vector<double> reloads;
    std::int64_t statements = 0;
    std::int64_t steps = 0;
    for (auto _ : state) {
        ++g_round;
        for (int first = 0; first < kRounds; first += kBatch) {
            state.PauseTiming();
            std::vector<std::uint64_t> sheets;
            for (int i = first; i < first + kBatch; ++i) {
                const int song = 1 + (i * 499 + g_round * 7) % kSongs;
                sheets.push_back(measured == Step::Open ? 0 : number_in(run(open_command(song)), "sheet"));
            }
            if (measured == Step::SaveWithoutGrid) run(fmt::format(R"({{"cmd": "close_grid", "grid": {}}})", g_grid));
            for (int i = first; i < first + kBatch; ++i) {
                const int song = 1 + (i * 499 + g_round * 7) % kSongs;
                const std::uint64_t sheet = sheets[static_cast<std::size_t>(i - first)];
                std::string reply;
                const std::int64_t before = nuv::bench::statements_executed(*g_admin);
                state.ResumeTiming();
                const auto started = Clock::now();
                switch (measured) {
                case Step::Open: reply = run(open_command(song)); break;
                case Step::Save:
                case Step::SaveWithoutGrid: reply = run(save_command(sheet, song, g_round)); break;
                case Step::Close: reply = run(close_command(sheet)); break;
                }
                const auto ended = Clock::now();
                state.PauseTiming();
                // Less the statement that read the count before.
                statements += nuv::bench::statements_executed(*g_admin) - before - 1;
                ++steps;
                millis.push_back(std::chrono::duration<double, std::milli>(ended - started).count());
                // What the engine thread does once the reply is on its way: the open grids of a
                // changed table read again, timed apart (the user has the answer already).
                const auto reloading = Clock::now();
                nuv::engine::reload_changed_grids(*g_engine);
                reloads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - reloading).count());
                if (reply.find("\"Ok\"") == std::string::npos || reply.find("\"unchanged\"") != std::string::npos) {
                    state.SkipWithError(reply.substr(0, 300).c_str());
                    return;
                }
                if (measured == Step::Open) run(close_command(number_in(reply, "sheet")));
            }
            if (measured == Step::SaveWithoutGrid) open_grid();
            state.ResumeTiming();
        }
    }
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["p90_ms"] = millis[millis.size() * 9 / 10];
    state.counters["statements"] = static_cast<double>(statements) / static_cast<double>(steps);
    std::sort(reloads.begin(), reloads.end());
    state.counters["reload_after_ms"] = reloads[reloads.size() / 2];
}

void BM_OpenSong(benchmark::State& state) { sheet_step(state, Step::Open); }
void BM_SaveOneField(benchmark::State& state) { sheet_step(state, Step::Save); }
void BM_SaveOneFieldWithoutGrid(benchmark::State& state) { sheet_step(state, Step::SaveWithoutGrid); }
void BM_CloseUnchanged(benchmark::State& state) { sheet_step(state, Step::Close); }

BENCHMARK(BM_OpenSong)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(3));
BENCHMARK(BM_SaveOneField)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(3));
BENCHMARK(BM_SaveOneFieldWithoutGrid)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(3));
BENCHMARK(BM_CloseUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(3));

}  // namespace

// The benchmark's own main: it fills the database before the runs and drops the schema after
// them.
int main(int argc, char** argv) { return nuv::bench::run_with_database(argc, argv, prepare, finish); }
