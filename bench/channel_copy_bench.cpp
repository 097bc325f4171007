// The copy of a channel's songs from another channel: 100,000 songs of R1, each with 3
// artists and 5 events, copied into R2 by "channel_copy" through the engine on its own thread
// as the server runs it. Measured in the same run: the wall time of the copy (from
// "channel_copy" to the status that says it ended) beside MariaDB's own INSERT ... SELECT of
// the same rows (songs, artists, events, one transaction, committed), their ratio; the
// process's peak memory; the round trips of the copier's "import_status" (asked every 50 ms)
// and of another client's request ("channel_copy_options", sent again a millisecond after
// each answer)
// while the copy runs: median, 99th percentile and longest; and the longest time the status's
// percent stood still.
// Also "send_check" of 5,000 songs against 5 channels that hold copies of them.
//
// Needs a MariaDB server: scripts/bench starts a throw-away one (tests/db/mariadb.sh) and
// passes it in the NUV_TEST_DB_* variables. The benchmark fills a schema of its own and
// drops it at the end.

#include "bench_catalog.hpp"
#include "bench_database.hpp"
#include "bench_engine.hpp"
#include "bench_support.hpp"

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "db/connection.hpp"
#include "db/row_values.hpp"
#include "engine/host/engine_thread.hpp"
#include "protocol/commands/command_handle.hpp"
#include "protocol/json/json_writer.hpp"
#include "protocol/replies/result_handle.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using nuv::bench::BenchServer;
using nuv::engine::Clock;

constexpr const char* kSchema = "nuv_bench_channel_copy";
constexpr int kSongs = 100'000;
constexpr int kArtists = 3;
constexpr int kEvents = 5;
constexpr int kChecked = 5'000;
// Where the baseline's copies take their IDs: above every row the benchmark makes.
constexpr int kOffset = 10'000'000;

std::optional<BenchServer> g_server;
std::optional<nuv::db::Connection> g_admin;
std::optional<nuv::engine::EngineThread> g_host;
std::optional<double> g_insert_select_ms;

bool run(const std::string& sql) { return nuv::bench::run_statement(*g_admin, sql); }

bool prepare() {
    g_server = BenchServer::from_environment("channel_copy");
    if (!g_server) return false;
    g_admin = nuv::bench::create_bench_schema(*g_server, kSchema);
    if (!g_admin) return false;
    // R3 to R6 hold copies of R1's first 5,000 songs, for the check. The copies name their
    // source through ID_Parent.
    const bool filled =
        run("INSERT INTO zn_channel (ID, Acronym, Name, Type) VALUES (1, 'R1', 'Radio 1', 0), (2, 'R2', 'Radio 2', 0), "
            "(3, 'R3', 'Radio 3', 0), (4, 'R4', 'Radio 4', 0), (5, 'R5', 'Radio 5', 0), (6, 'R6', 'Radio 6', 0)") &&
        run(fmt::format("INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Source, Filename, Duration, ID_Universal) "
                        "SELECT seq, 'R1', CONCAT('S', seq), CONCAT('Canzone ', seq), CONCAT('Artista ', seq % 977), "
                        "'1', CONCAT('brani\\\\s', seq, '.mp3'), 180000 + seq % 60000, MD5(seq) FROM seq_1_to_{}",
                        kSongs)) &&
        run(fmt::format("INSERT INTO zn_songs_artist (ID, IdSong, Artist) SELECT seq, (seq - 1) DIV {0} + 1, "
                        "CONCAT('Artista ', seq % 977) FROM seq_1_to_{1}",
                        kArtists, kSongs * kArtists)) &&
        run(fmt::format("INSERT INTO zn_events (ID, Table_Element, ID_Element, Item, Param, Enable, TimeStart) "
                        "SELECT seq, 'zn_songs', (seq - 1) DIV {0} + 1, 'JINGLE', CONCAT('<ID>', seq % 50, '</ID>'), 1, "
                        "seq % 5 * 1000 FROM seq_1_to_{1}",
                        kEvents, kSongs * kEvents));
    if (!filled) return false;
    for (int channel = 3; channel <= 6; ++channel)
        if (!run(fmt::format("INSERT INTO zn_songs (ID, Channel, Code, Title, ID_Parent, ID_Universal) SELECT "
                             "{0} * 1000000 + seq, 'R{0}', CONCAT('S', seq), CONCAT('Canzone ', seq), MD5(seq), "
                             "MD5(seq + {0} * 1000000) FROM seq_1_to_{1}",
                             channel, kChecked)))
            return false;
    auto catalog = nuv::bench::open_bench_catalog(*g_server, kSchema, nuv::catalog::ChannelScope::channel("R2"));
    if (!catalog) return false;
    nuv::engine::StartConfig config;
    config.catalog = std::move(catalog);
    g_host = nuv::engine::start_engine_thread(std::move(config));
    return true;
}

void finish() {
    if (g_host) {
        g_host->handle.stop();
        g_host->thread.join();
        g_host.reset();
    }
    g_admin.reset();
    if (g_server) nuv::bench::drop_bench_schema(*g_server, kSchema);
}

// Sends a command without a session (the catalog has no users: the scope's channel, R2) and
// gives its reply's text; none when it did not read or no reply came.
std::optional<std::string> ask(const std::string& text) {
    return nuv::bench::ask_engine_thread(g_host->handle, text);
}

double ms(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// "`a`,`b`,..." of the table's columns, and the same with the ones in `replaced` swapped for
// their expressions.
std::pair<std::string, std::string> columns(const std::string& table, const std::vector<std::pair<std::string, std::string>>& replaced) {
    std::string names;
    std::string values;
    auto rows = g_admin->query(fmt::format("SHOW COLUMNS FROM `{}`", table));
    if (!rows) return {};
    for (nuv::db::Row row : *rows) {
        const std::string name = nuv::db::column_text(row, nuv::db::ColumnRef(0)).value_or("");
        std::string value = fmt::format("x.`{}`", name);
        for (const auto& [column, expression] : replaced)
            if (column == name) value = expression;
        names += (names.empty() ? "`" : ",`") + name + "`";
        values += (values.empty() ? "" : ",") + value;
    }
    return {names, values};
}

// MariaDB's own copy of the same rows into channel R9, in one committed transaction; the rows
// are removed again outside the time.
void BM_InsertSelect(benchmark::State& state) {
    const std::string id = fmt::format("x.ID + {}", kOffset);
    const auto [song_names, song_values] = columns("zn_songs", {{"ID", id}, {"Channel", "'R9'"}});
    const auto [artist_names, artist_values] = columns("zn_songs_artist", {{"ID", id}, {"IdSong", fmt::format("x.IdSong + {}", kOffset)}});
    const auto [event_names, event_values] = columns("zn_events", {{"ID", id}, {"ID_Element", fmt::format("x.ID_Element + {}", kOffset)}});
    for (auto _ : state) {
        const Clock::time_point started = Clock::now();
        const bool copied =
            run("BEGIN") &&
            run(fmt::format("INSERT INTO zn_songs ({}) SELECT {} FROM zn_songs x WHERE x.Channel='R1'", song_names, song_values)) &&
            run(fmt::format("INSERT INTO zn_songs_artist ({}) SELECT {} FROM zn_songs_artist x WHERE x.IdSong IN "
                            "(SELECT ID FROM zn_songs WHERE Channel='R1')",
                            artist_names, artist_values)) &&
            run(fmt::format("INSERT INTO zn_events ({}) SELECT {} FROM zn_events x WHERE x.Table_Element='zn_songs' AND "
                            "x.ID_Element IN (SELECT ID FROM zn_songs WHERE Channel='R1')",
                            event_names, event_values)) &&
            run("COMMIT");
        const double elapsed = ms(Clock::now() - started);
        state.PauseTiming();
        const bool removed = run(fmt::format("DELETE FROM zn_events WHERE ID > {}", kOffset)) &&
                             run(fmt::format("DELETE FROM zn_songs_artist WHERE ID > {}", kOffset)) &&
                             run(fmt::format("DELETE FROM zn_songs WHERE ID > {}", kOffset));
        state.ResumeTiming();
        if (!copied || !removed) {
            state.SkipWithError("INSERT ... SELECT failed");
            return;
        }
        g_insert_select_ms = g_insert_select_ms ? std::min(*g_insert_select_ms, elapsed) : elapsed;
    }
    state.counters["rows"] = kSongs * (1 + kArtists + kEvents);
}

// The percent of a status reply; none when it has none.
std::optional<double> percent_in(const std::string& status) {
    const std::size_t at = status.find("\"percent\":");
    if (at == std::string::npos) return std::nullopt;
    return std::strtod(status.c_str() + at + 10, nullptr);
}

void BM_ChannelCopy(benchmark::State& state) {
    std::vector<double> statuses;
    std::vector<double> others;
    double wall = 0;
    double still = 0;  // the longest time the percent did not move, while it was shown
    for (auto _ : state) {
        const Clock::time_point started = Clock::now();
        const std::optional<std::string> reply = ask(R"({"cmd": "channel_copy", "source": "R1", "tables": ["songs"]})");
        if (!reply || reply->find("\"running\":true") == std::string::npos) {
            state.SkipWithError(fmt::format("no copy: {}", reply.value_or("no reply")).c_str());
            return;
        }
        std::atomic<bool> done = false;
        std::thread other([&] {
            while (!done) {
                const Clock::time_point sent = Clock::now();
                if (!ask(R"({"cmd": "channel_copy_options"})")) break;
                others.push_back(ms(Clock::now() - sent));
                // A millisecond between requests, as the other benchmarks' other session
                // pauses: asking again at once kept a processor busy with the engine's
                // answers, away from the copy and the database.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        std::string status;
        std::optional<double> last_percent;
        Clock::time_point moved = Clock::now();
        while (true) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const Clock::time_point sent = Clock::now();
            status = ask(R"({"cmd": "import_status"})").value_or("");
            const Clock::time_point answered = Clock::now();
            statuses.push_back(ms(answered - sent));
            if (status.find("\"running\":false") != std::string::npos || status.find("\"Err\"") != std::string::npos) break;
            const std::optional<double> percent = percent_in(status);
            if (percent != last_percent) {
                if (last_percent) still = std::max(still, ms(answered - moved));
                moved = answered;
                last_percent = percent;
            }
        }
        wall = ms(Clock::now() - started);
        done = true;
        other.join();
        state.counters["imported"] = static_cast<double>(nuv::bench::number_in(status, "imported"));
        state.counters["failed"] = static_cast<double>(nuv::bench::number_in(status, "failed"));
    }
    state.counters["copy_ms"] = wall;
    if (g_insert_select_ms) {
        state.counters["insert_select_ms"] = *g_insert_select_ms;
        state.counters["ratio"] = wall / *g_insert_select_ms;
    }
    state.counters["percent_still_max_ms"] = still;
    state.counters["peak_rss_mib"] = static_cast<double>(nuv::bench::memory_kib("VmHWM")) / 1024.0;
    nuv::bench::report_round_trips(state, statuses, "status");
    nuv::bench::report_round_trips(state, others, "other");
}

// "send_check" of R1's first 5,000 songs against R3 to R6 and the common channel, from a grid
// of the songs (R2's, empty after no copy, or R1's copied rows: the ids need no row).
void BM_SendCheck(benchmark::State& state) {
    const std::optional<std::string> opened = ask(R"({"cmd": "open_grid", "table": "songs"})");
    const std::uint64_t grid = opened ? nuv::bench::number_in(*opened, "grid") : 0;
    if (grid == 0) {
        state.SkipWithError(fmt::format("no grid: {}", opened.value_or("no reply")).c_str());
        return;
    }
    std::string ids = "[";
    for (int id = 1; id <= kChecked; ++id) ids += (id == 1 ? "" : ",") + std::to_string(id);
    ids += "]";
    const std::string command = fmt::format(
        R"({{"cmd": "send_check", "grid": {}, "ids": {}, "table": "songs", "channels": ["R3", "R4", "R5", "R6", "CMN"]}})",
        grid, ids);
    std::size_t copies = 0;
    for (auto _ : state) {
        const std::optional<std::string> reply = ask(command);
        if (!reply || reply->find("\"copies\"") == std::string::npos) {
            state.SkipWithError(fmt::format("no check: {}", reply.value_or("no reply").substr(0, 300)).c_str());
            return;
        }
        std::size_t found = 0;
        for (std::size_t at = reply->find("\"copy_title\""); at != std::string::npos; at = reply->find("\"copy_title\"", at + 1))
            ++found;
        copies = found;
    }
    state.counters["copies"] = static_cast<double>(copies);
}

BENCHMARK(BM_InsertSelect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(2));
BENCHMARK(BM_ChannelCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(2));
BENCHMARK(BM_SendCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(nuv::bench::runs(5));

}  // namespace

// The benchmark's own main: it fills the database before the runs and drops it after.
int main(int argc, char** argv) { return nuv::bench::run_with_database(argc, argv, prepare, finish); }
