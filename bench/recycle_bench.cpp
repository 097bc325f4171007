// Deleting 1,000 songs with their files from a catalog of 100,000 songs, as the grid's
// "delete" does: the rows go, then every file goes into the RecycleBin folder beside it
// after the check that no other record of the media and segment tables still names it,
// and the bin's rows are written. Reported: the wall time of the command, the statements
// the server executed for it, and the round trips another session (the desktop program,
// another server) completed on its own connection meanwhile, so that a check that holds the
// database shows as a stall there.
//
// Needs a MariaDB server: scripts/bench starts a throw-away one (tests/db/mariadb.sh) and
// passes it in the NUV_TEST_DB_* variables. The benchmark fills a schema of its own, a media
// folder and a shared folder under the temporary folder, and removes them at the end.

#include "bench_catalog.hpp"
#include "bench_database.hpp"
#include "bench_engine.hpp"
#include "bench_support.hpp"

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "db/connection.hpp"
#include "engine/core/engine.hpp"

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nuv::bench::BenchServer;

constexpr const char* kSchema = "nuv_bench_recycle";
constexpr int kCatalogSongs = 100'000;
constexpr int kSongs = 1'000;
constexpr int kFirstSong = 1'000'001;  // the deleted songs

std::optional<BenchServer> g_server;
std::optional<nuv::db::Connection> g_admin;
std::optional<nuv::db::Connection> g_other;  // the other session
std::unique_ptr<nuv::engine::Engine> g_engine;
fs::path g_media, g_shared;
std::uint64_t g_request = 0;

// The deleted songs back, each with its file in the media folder, and an empty bin.
bool put_songs_back() {
    const auto run = [&](const std::string& sql) { return nuv::bench::run_statement(*g_admin, sql); };
    std::error_code error;
    fs::remove_all(g_media / "RecycleBin", error);
    for (int id = kFirstSong; id < kFirstSong + kSongs; ++id)
        std::ofstream(g_media / fmt::format("{}.mp3", id), std::ios::binary) << "audio";
    return run("DELETE FROM zn_recyclebin") &&
           run(fmt::format("INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Source, Filename) SELECT seq, "
                           "'RAD', CONCAT('D', seq), CONCAT('Titolo ', seq), 'Artista', '1', CONCAT(seq, '.mp3') "
                           "FROM seq_{}_to_{}",
                           kFirstSong, kFirstSong + kSongs - 1));
}

bool prepare() {
    g_server = BenchServer::from_environment("recycle");
    if (!g_server) return false;
    g_admin = nuv::bench::create_bench_schema(*g_server, kSchema);
    if (!g_admin) return false;
    auto other = g_server->connect();
    if (!other) return false;
    g_other.emplace(std::move(*other));
    g_media = fs::temp_directory_path() / fmt::format("nuv-bench-recycle-media-{}", ::getpid());
    fs::create_directories(g_media);
    g_shared = nuv::bench::bench_shared_folder("recycle");
    fs::create_directories(g_shared);
    const auto run = [&](const std::string& sql) { return nuv::bench::run_statement(*g_admin, sql); };
    // The other songs name files of their own in the same folder; clips and segments name
    // files elsewhere, so that every table is searched.
    if (!run("INSERT INTO zn_channel (ID, Acronym, Name) VALUES (1, 'RAD', 'Radio')") ||
        !run(fmt::format("INSERT INTO zn_source (ID, Name, Path) VALUES (1, 'Musica', '{}')", g_media.string())) ||
        !run(fmt::format("INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Source, Filename) SELECT seq, 'RAD', "
                         "CONCAT('S', seq), CONCAT('Brano ', seq), 'Altro', '1', CONCAT('altro', seq, '.mp3') "
                         "FROM seq_1_to_{}",
                         kCatalogSongs)) ||
        !run("INSERT INTO zn_clips (ID, Channel, Title, Source, Filename) SELECT seq, 'RAD', CONCAT('Clip ', seq), "
             "'1', CONCAT('clip', seq, '.mp4') FROM seq_1_to_10000") ||
        !run("INSERT INTO zn_programs (ID, Channel, Title, Source) SELECT seq, 'RAD', CONCAT('P', seq), '1' "
             "FROM seq_1_to_1000") ||
        !run("INSERT INTO zn_programs_segment (ID_Element, Segment, Title, Filename) SELECT 1 + seq % 1000, seq, "
             "CONCAT('Seg ', seq), CONCAT('seg', seq, '.mp4') FROM seq_1_to_5000") ||
        !put_songs_back())
        return false;
    std::unique_ptr<nuv::catalog::mysql::MysqlCatalog> catalog = nuv::bench::open_bench_catalog(*g_server, kSchema);
    if (!catalog) return false;
    g_engine = nuv::bench::make_bench_engine(std::move(catalog), g_shared);
    return g_engine != nullptr;
}

void finish() {
    g_engine.reset();
    g_other.reset();
    g_admin.reset();
    if (g_server) nuv::bench::drop_bench_schema(*g_server, kSchema);
    std::error_code error;
    fs::remove_all(g_media, error);
    fs::remove_all(g_shared, error);
}

void BM_DeleteSongsWithFiles(benchmark::State& state) {
    std::string ids;
    for (int id = kFirstSong; id < kFirstSong + kSongs; ++id) ids += (ids.empty() ? "" : ",") + std::to_string(id);
    std::int64_t statements = 0;
    std::uint64_t round_trips = 0, moved = 0;
    double longest_round_trip_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string opened =
            nuv::bench::run_engine_command(*g_engine, g_request, R"({"cmd": "open_grid", "table": "songs"})");
        const std::uint64_t grid = nuv::bench::number_in(opened, "grid");
        const std::int64_t before = nuv::bench::statements_executed(*g_admin);
        std::atomic<bool> running{true};
        std::uint64_t trips = 0;
        double longest = 0;
        std::thread other([&] {
            while (running.load()) {
                const auto started = std::chrono::steady_clock::now();
                if (!g_other->query("SELECT COUNT(*) FROM " + std::string(kSchema) + ".zn_songs WHERE ID=1")) break;
                longest = std::max(longest, std::chrono::duration<double, std::milli>(
                                                std::chrono::steady_clock::now() - started).count());
                ++trips;
            }
        });
        state.ResumeTiming();
        const std::string reply = nuv::bench::run_engine_command(
            *g_engine, g_request, fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": [{}]}})", grid, ids));
        state.PauseTiming();
        running = false;
        other.join();
        // Less the other session's statements and the one that read the count before.
        statements = nuv::bench::statements_executed(*g_admin) - before - 1 - static_cast<std::int64_t>(trips);
        round_trips = trips;
        longest_round_trip_ms = longest;
        moved = 0;
        for (int id = kFirstSong; id < kFirstSong + kSongs; ++id)
            moved += fs::exists(g_media / "RecycleBin" / fmt::format("{}.mp3", id)) ? 1 : 0;
        if (reply.find("\"Ok\"") == std::string::npos) {
            state.SkipWithError(reply.substr(0, 300).c_str());
            return;
        }
        nuv::bench::run_engine_command(*g_engine, g_request, fmt::format(R"({{"cmd": "close_grid", "grid": {}}})", grid));
        if (!put_songs_back()) {
            state.SkipWithError("cannot put the songs back");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["moved"] = static_cast<double>(moved);
    state.counters["statements"] = static_cast<double>(statements);
    state.counters["other_round_trips"] = static_cast<double>(round_trips);
    state.counters["other_longest_ms"] = longest_round_trip_ms;
}

BENCHMARK(BM_DeleteSongsWithFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(3));

}  // namespace

// The benchmark's own main: it fills the database before the runs and drops the schema after
// them.
int main(int argc, char** argv) { return nuv::bench::run_with_database(argc, argv, prepare, finish); }
