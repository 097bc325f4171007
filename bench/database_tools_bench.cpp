// The database window's backup and restore of a catalog of 100,000 songs (3 artists and 5
// events each) and a year of daily playlists (365 days of 300 rows), through the engine's
// commands on its own thread ("database_backup", "database_restore", followed by
// "database_info" until the job ends), each against the client programs run alone: mysqldump
// into a file for the backup; for the restore the safety dump plus `mariadb <schema> < dump`
// into an empty schema. Then "export_database" of the channel's tables. Also reported, during
// each: the round trips of another program (the desktop program, the playout) on its own
// connection to the database ("other_db_*"), so that a job that holds the database shows as a
// stall there, and of another session of the engine ("other_engine_*", "database_info" a
// millisecond after its last answer), so that a job that holds the engine thread shows.
//
// Needs a MariaDB server: scripts/bench starts a throw-away one (tests/db/mariadb.sh) and
// passes it in the NUV_TEST_DB_* variables. The benchmark fills a schema of its own and a
// shared folder under the temporary folder, and removes them at the end.

#include "bench_catalog.hpp"
#include "bench_database.hpp"
#include "bench_engine.hpp"
#include "bench_support.hpp"

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "db/connection.hpp"
#include "engine/core/start_config.hpp"
#include "engine/host/engine_thread.hpp"

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nuv::bench::BenchServer;
using Clock = std::chrono::steady_clock;

constexpr const char* kSchema = "nuv_bench_dbtools";
constexpr const char* kLoadSchema = "nuv_bench_dbtools_load";
constexpr int kSongs = 100'000;
constexpr int kDays = 365;
constexpr int kRowsPerDay = 300;

std::optional<BenchServer> g_server;
std::optional<nuv::db::Connection> g_admin;
std::optional<nuv::db::Connection> g_other;  // the other session
std::optional<nuv::engine::EngineThread> g_host;
fs::path g_shared;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

bool prepare() {
    g_server = BenchServer::from_environment("database_tools");
    if (!g_server) return false;
    g_admin = nuv::bench::create_bench_schema(*g_server, kSchema);
    if (!g_admin) return false;
    auto other = g_server->connect();
    if (!other) return false;
    g_other.emplace(std::move(*other));
    g_shared = nuv::bench::bench_shared_folder("dbtools");
    fs::create_directories(g_shared);
    const auto run = [&](const std::string& sql) { return nuv::bench::run_statement(*g_admin, sql); };
    if (!run("INSERT INTO zn_channel (ID, Acronym, Name) VALUES (1, 'RAD', 'Radio')") ||
        !run(fmt::format("INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Filename) SELECT seq, 'RAD', "
                         "CONCAT('S', seq), CONCAT('Brano ', seq), CONCAT('Artista ', seq % 5000), CONCAT(seq, '.mp3') "
                         "FROM seq_1_to_{}",
                         kSongs)) ||
        !run(fmt::format("INSERT INTO zn_songs_artist (IdSong, Artist) SELECT s.seq, CONCAT('Artista ', (s.seq + a.seq) "
                         "% 5000) FROM seq_1_to_{} s, seq_1_to_3 a",
                         kSongs)) ||
        !run(fmt::format("INSERT INTO zn_events (Table_Element, ID_Element, Position, Item, Param) SELECT 'zn_songs', "
                         "s.seq, e.seq, 'Evento', CONCAT('parametri ', s.seq) FROM seq_1_to_{} s, seq_1_to_5 e",
                         kSongs)) ||
        !run(fmt::format("INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Title, "
                         "Duration) SELECT 'RAD', '2025-01-01' + INTERVAL d.seq DAY, r.seq, 'zn_songs', "
                         "1 + (d.seq * {} + r.seq) % {}, CONCAT('Brano ', r.seq), 180000 FROM seq_0_to_{} d, "
                         "seq_1_to_{} r",
                         kRowsPerDay, kSongs, kDays - 1, kRowsPerDay)))
        return false;
    // The channel exports its tables (mode 1: its rows and the common ones).
    if (!run("UPDATE zn_channel SET HosmerMode='1' WHERE Acronym='RAD'")) return false;
    std::unique_ptr<nuv::catalog::mysql::MysqlCatalog> catalog =
        nuv::bench::open_bench_catalog(*g_server, kSchema, nuv::catalog::ChannelScope::channel("RAD"));
    if (!catalog) return false;
    nuv::engine::StartConfig config;
    config.catalog = std::move(catalog);
    config.site = nuv::engine::Site{g_shared, "bench", std::nullopt, "0123456789ABCDEF0123456789ABCDEF", "", std::nullopt};
    config.site->db_settings = g_server->settings(kSchema);
    g_host = nuv::engine::start_engine_thread(std::move(config));
    return true;
}

void finish() {
    if (g_host) {
        g_host->handle.stop();
        g_host->thread.join();
        g_host.reset();
    }
    g_other.reset();
    g_admin.reset();
    if (g_server) {
        nuv::bench::drop_bench_schema(*g_server, kSchema);
        nuv::bench::drop_bench_schema(*g_server, kLoadSchema);
    }
    std::error_code error;
    fs::remove_all(g_shared, error);
}

// The reply to a command sent without a session (the catalog has no users: channel RAD).
std::string ask(const std::string& text) { return nuv::bench::ask_engine_thread(g_host->handle, text).value_or("(no reply)"); }

double ms_since(Clock::time_point start) { return seconds_since(start) * 1000.0; }

// The other program's and the other session's round trips in ms while `work` runs.
struct RoundTrips {
    std::vector<double> db;
    std::vector<double> engine;
};

template <class Work>
RoundTrips with_other_sessions(Work work) {
    std::atomic<bool> running{true};
    RoundTrips trips;
    std::thread program([&] {
        while (running.load()) {
            const auto started = Clock::now();
            if (!g_other->query(fmt::format("SELECT Title FROM {}.zn_songs WHERE ID=1", kSchema))) {
                // A table being renamed away for a moment answers again on the next try.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            trips.db.push_back(ms_since(started));
        }
    });
    std::thread session([&] {
        while (running.load()) {
            const auto started = Clock::now();
            ask(R"({"cmd": "database_info"})");
            trips.engine.push_back(ms_since(started));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    work();
    running = false;
    program.join();
    session.join();
    return trips;
}

void report(benchmark::State& state, const RoundTrips& trips, const std::string& suffix = "") {
    nuv::bench::report_round_trips(state, trips.db, "other_db" + suffix);
    nuv::bench::report_round_trips(state, trips.engine, "other_engine" + suffix);
}

// Runs a command that starts a job and asks "database_info" every 20 ms until it ended;
// whether it ended well.
bool run_job(const std::string& command, std::string& message) {
    std::string reply = ask(command);
    if (reply.find("\"Ok\"") == std::string::npos) {
        message = reply.substr(0, 300);
        return false;
    }
    while (true) {
        reply = ask(R"({"cmd": "database_info"})");
        if (reply.find("\"running\":false") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    message = reply.substr(0, 400);
    return reply.find("\"ok\":true") != std::string::npos;
}

std::vector<std::string> dump_arguments(const fs::path& file) {
    return {"mysqldump",     "--no-defaults", "--protocol=TCP", "--host=" + g_server->host,
            "--port=" + std::to_string(g_server->port), "--user=" + g_server->user, "-f",
            "--result-file=" + file.string(), kSchema};
}

void BM_BackupAgainstMysqldump(benchmark::State& state) {
    const fs::path alone = g_shared / "alone.sql";
    double alone_s = 0, engine_s = 0;
    RoundTrips trips, alone_trips;
    for (auto _ : state) {
        // Alone under the same other sessions as the engine's backup: they take processor
        // time from mysqldump too.
        auto start = Clock::now();
        nuv::bench::ChildRun run;
        alone_trips = with_other_sessions([&] {
            run = nuv::bench::run_client(dump_arguments(alone), g_server->password, nullptr,
                                         nuv::bench::kClientTimeLimit);
        });
        alone_s = seconds_since(start);
        if (run.status != 0) {
            state.SkipWithError("mysqldump alone failed");
            return;
        }
        std::string message;
        bool ok = false;
        start = Clock::now();
        trips = with_other_sessions([&] { ok = run_job(R"({"cmd": "database_backup"})", message); });
        engine_s = seconds_since(start);
        if (!ok) {
            state.SkipWithError(message.c_str());
            return;
        }
    }
    state.counters["mysqldump_alone_s"] = alone_s;
    state.counters["backup_s"] = engine_s;
    state.counters["goal_s"] = 1.05 * alone_s + 1.0;
    state.counters["dump_MB"] = static_cast<double>(fs::file_size(alone)) / 1048576.0;
    nuv::bench::report_round_trips(state, alone_trips.db, "other_db_alone");
    report(state, trips);
}

void BM_RestoreAgainstClientLoad(benchmark::State& state) {
    const fs::path safety = g_shared / "safety.sql";
    const fs::path backup = g_shared / "Data" / "Database" / "Backup" / (std::string(kSchema) + ".sql");
    double alone_s = 0, engine_s = 0;
    RoundTrips trips, alone_trips;
    for (auto _ : state) {
        // Alone: the safety dump, then the load of the backup into an empty schema.
        auto start = Clock::now();
        nuv::bench::ChildRun dumped, loaded;
        alone_trips = with_other_sessions([&] {
            dumped = nuv::bench::run_client(dump_arguments(safety), g_server->password, nullptr,
                                            nuv::bench::kClientTimeLimit);
            nuv::bench::run_statement(*g_admin, fmt::format("DROP DATABASE IF EXISTS {}", kLoadSchema));
            nuv::bench::run_statement(*g_admin, fmt::format("CREATE DATABASE {}", kLoadSchema));
            const std::string input = backup.string();
            loaded = nuv::bench::run_client(g_server->client_arguments(kLoadSchema), g_server->password,
                                            input.c_str(), nuv::bench::kClientTimeLimit);
        });
        alone_s = seconds_since(start);
        nuv::bench::run_statement(*g_admin, fmt::format("DROP DATABASE IF EXISTS {}", kLoadSchema));
        if (dumped.status != 0 || loaded.status != 0) {
            state.SkipWithError("the client programs alone failed");
            return;
        }
        std::string message;
        bool ok = false;
        start = Clock::now();
        trips = with_other_sessions(
            [&] { ok = run_job(fmt::format(R"({{"cmd": "database_restore", "confirm": "{}"}})", kSchema), message); });
        engine_s = seconds_since(start);
        if (!ok) {
            state.SkipWithError(message.c_str());
            return;
        }
    }
    state.counters["dump_and_load_alone_s"] = alone_s;
    state.counters["restore_s"] = engine_s;
    // The same program's round trips while the client programs ran alone: what the server
    // itself gives under a load of that size.
    nuv::bench::report_round_trips(state, alone_trips.db, "other_db_alone");
    state.counters["goal_s"] = 1.1 * alone_s + 2.0;
    report(state, trips);
}

void BM_ExportDatabase(benchmark::State& state) {
    const fs::path songs = g_shared / "Data" / "Database" / "RAD" / "zn_songs.txt";
    double export_s = 0;
    RoundTrips trips;
    std::string reply;
    for (auto _ : state) {
        const auto start = Clock::now();
        trips = with_other_sessions([&] { reply = ask(R"({"cmd": "export_database"})"); });
        export_s = seconds_since(start);
        if (reply.find("\"database_exported\"") == std::string::npos) {
            state.SkipWithError(reply.substr(0, 300).c_str());
            return;
        }
    }
    state.counters["export_s"] = export_s;
    state.counters["tables"] = static_cast<double>(nuv::bench::number_in(reply, "tables"));
    std::error_code error;
    state.counters["songs_MB"] = static_cast<double>(fs::file_size(songs, error)) / 1048576.0;
    report(state, trips);
}

// The restore reads the backup the first benchmark wrote.
BENCHMARK(BM_BackupAgainstMysqldump)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(3));
BENCHMARK(BM_RestoreAgainstClientLoad)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(3));
BENCHMARK(BM_ExportDatabase)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(2));

}  // namespace

// The benchmark's own main: it fills the database before the runs and drops the schemas after
// them.
int main(int argc, char** argv) { return nuv::bench::run_with_database(argc, argv, prepare, finish); }
