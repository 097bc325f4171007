// The check of the media files on a channel of 100,000 songs and 2,000 programmes of ten
// segments each (20,000 segments), with their files in a temporary folder: nine elements in
// ten have their file on disk. The engine runs on its own thread, as the server runs it.
// Measured: the missing-files check (wall time, the statements it sends, from the server's
// count) and the report of the unused files; and, while a check runs, the round trips of
// another session's request ("tools_options", sent again as soon as answered): their median
// and their longest, which the walk and the lookups off the worker and the short turns of the
// catalog's reads and writes on the engine thread keep short; and those turns, on a catalog
// of their own: a page of records (as the check reads them) and a chunk of flags, which
// bound what another request may wait, beside the whole list and the whole table's flags in
// one go, as the check read and wrote them before it went in turns.
//
// Needs a MariaDB server: scripts/bench starts a throw-away one (tests/db/mariadb.sh) and
// passes it in the NUV_TEST_DB_* variables. The benchmark fills a schema of its own and
// drops it at the end, and makes the folder of files and removes it.

#include "bench_catalog.hpp"
#include "bench_database.hpp"
#include "bench_support.hpp"

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "engine/host/engine_thread.hpp"
#include "protocol/commands/command_handle.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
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
using nuv::engine::Clock;

constexpr const char* kSchema = "nuv_bench_check_files";
constexpr int kSongs = 100'000;
constexpr int kPrograms = 2'000;
constexpr int kSegments = 20'000;

std::optional<BenchServer> g_server;
std::optional<nuv::db::Connection> g_admin;
std::optional<fs::path> g_folder;
std::optional<nuv::engine::EngineThread> g_host;
// A catalog of the benchmark's own, for the engine thread's two catalog steps alone.
std::unique_ptr<nuv::catalog::mysql::MysqlCatalog> g_catalog;

// Files s<n>.mp3 and g<n>.mp3, every tenth left out.
bool make_files(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder / "songs", error);
    fs::create_directories(folder / "segments", error);
    if (error) return false;
    for (int n = 1; n <= kSongs; ++n)
        if (n % 10 != 0) std::ofstream(folder / "songs" / fmt::format("s{}.mp3", n)) << 'x';
    for (int n = 1; n <= kSegments; ++n)
        if (n % 10 != 0) std::ofstream(folder / "segments" / fmt::format("g{}.mp3", n)) << 'x';
    return true;
}

bool prepare() {
    g_server = BenchServer::from_environment("check_files");
    if (!g_server) return false;
    char pattern[] = "/tmp/nuv-bench-check-files-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    g_folder = fs::path(pattern);
    if (!make_files(*g_folder)) return false;
    g_admin = nuv::bench::create_bench_schema(*g_server, kSchema);
    if (!g_admin) return false;
    const auto run = [&](const std::string& sql) { return nuv::bench::run_statement(*g_admin, sql); };
    const bool filled =
        run("INSERT INTO zn_channel (ID, Acronym, Name) VALUES (1, 'RAD', 'Radio')") &&
        run(fmt::format("INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Archivio', 0, '{}')",
                        g_folder->string())) &&
        run(fmt::format("INSERT INTO zn_songs (ID, Channel, Title, Source, Filename, MediaExist) SELECT seq, 'RAD', "
                        "CONCAT('Canzone ', seq), '1', CONCAT('songs\\\\s', seq, '.mp3'), 1 FROM seq_1_to_{}",
                        kSongs)) &&
        run(fmt::format("INSERT INTO zn_programs (ID, Channel, Title, Source) SELECT seq, 'RAD', "
                        "CONCAT('Programma ', seq), '1' FROM seq_1_to_{}", kPrograms)) &&
        run(fmt::format("INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title, Filename, MediaExist) "
                        "SELECT seq, 1 + (seq - 1) DIV 10, 1 + (seq - 1) % 10, CONCAT('Parte ', seq), "
                        "CONCAT('segments/g', seq, '.mp3'), 1 FROM seq_1_to_{}",
                        kSegments));
    if (!filled) return false;
    g_catalog = nuv::bench::open_bench_catalog(*g_server, kSchema);
    auto catalog = nuv::bench::open_bench_catalog(*g_server, kSchema);
    if (!catalog || !g_catalog) return false;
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
    g_catalog.reset();
    g_admin.reset();
    if (g_server) nuv::bench::drop_bench_schema(*g_server, kSchema);
    if (g_folder) {
        std::error_code error;
        fs::remove_all(*g_folder, error);
    }
}

// Sends a command without a session (the catalog has no users) and waits for its reply;
// false when it did not read or no reply came.
bool ask(const std::string& text) {
    auto held = nuv::protocol::read_held_command(text);
    if (!held) return false;
    return g_host->handle.request(nuv::engine::EngineRequest{std::move(*held), std::nullopt, 1}).wait().has_value();
}

double ms(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

void BM_CheckMissingFiles(benchmark::State& state) {
    std::int64_t statements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::int64_t before = nuv::bench::statements_executed(*g_admin);
        state.ResumeTiming();
        if (!ask(R"({"cmd": "check_files"})")) {
            state.SkipWithError("no reply");
            return;
        }
        state.PauseTiming();
        statements = nuv::bench::statements_executed(*g_admin) - before - 1;
        state.ResumeTiming();
    }
    state.counters["elements"] = kSongs + kSegments;
    state.counters["statements"] = static_cast<double>(statements);
}

void BM_UnlistedFilesReport(benchmark::State& state) {
    for (auto _ : state) {
        if (!ask(R"({"cmd": "check_files", "unlisted": true})")) {
            state.SkipWithError("no reply");
            return;
        }
    }
    state.counters["files"] = kSongs / 10 * 9 + kSegments / 10 * 9;
}

// The catalog's steps of the check, on the engine thread, which no other request can pass:
// the read of the channel's media records before the lookups, and the write of the songs'
// flags after them (the largest of the tables written); each whole, and as the check runs
// them, a turn at a time: a page of records (the first, the middle one of the songs and the
// last, which reads the segments) and a chunk of flags.
void BM_EngineStepListRead(benchmark::State& state) {
    std::size_t rows = 0;
    for (auto _ : state) {
        auto listed = g_catalog->daily_playlists().media_file_list(std::string_view("RAD"));
        if (!listed) {
            state.SkipWithError(listed.error().message().c_str());
            return;
        }
        rows = listed->size();
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// The cursors of the pages the check reads, in order.
std::vector<nuv::catalog::MediaFileCursor> page_cursors() {
    std::vector<nuv::catalog::MediaFileCursor> cursors = {{}};
    while (true) {
        auto page = g_catalog->daily_playlists().media_file_page(std::string_view("RAD"), cursors.back(), nuv::engine::kMediaListPage);
        if (!page || !page->next) return cursors;
        cursors.push_back(*page->next);
    }
}

void BM_EngineTurnListPage(benchmark::State& state) {
    static const std::vector<nuv::catalog::MediaFileCursor> cursors = page_cursors();
    const std::size_t at = state.range(0) == 0 ? 0 : state.range(0) == 1 ? cursors.size() / 2 : cursors.size() - 1;
    std::size_t rows = 0;
    for (auto _ : state) {
        auto page = g_catalog->daily_playlists().media_file_page(std::string_view("RAD"), cursors[at], nuv::engine::kMediaListPage);
        if (!page) {
            state.SkipWithError(page.error().message().c_str());
            return;
        }
        rows = page->rows.size();
    }
    state.counters["pages"] = static_cast<double>(cursors.size());
    state.counters["rows"] = static_cast<double>(rows);
}

// Song ids from `first`, `count` of them, every tenth missing.
void song_flags(std::int64_t first, std::int64_t count, std::vector<std::int64_t>& ids,
                std::vector<std::int64_t>& missing) {
    for (std::int64_t n = first; n < first + count; ++n) {
        ids.push_back(n);
        if (n % 10 == 0) missing.push_back(n);
    }
}

void BM_EngineStepSongFlags(benchmark::State& state) {
    std::vector<std::int64_t> ids;
    std::vector<std::int64_t> missing;
    song_flags(1, kSongs, ids, missing);
    for (auto _ : state) {
        auto set = g_catalog->daily_playlists().set_media_exist("zn_songs", ids, missing);
        if (!set) {
            state.SkipWithError(set.error().message().c_str());
            return;
        }
    }
    state.counters["ids"] = kSongs;
}

void BM_EngineTurnFlagChunk(benchmark::State& state) {
    std::vector<std::int64_t> ids;
    std::vector<std::int64_t> missing;
    song_flags(50'001, 2'000, ids, missing);
    for (auto _ : state) {
        auto set = g_catalog->daily_playlists().set_media_exist("zn_songs", ids, missing);
        if (!set) {
            state.SkipWithError(set.error().message().c_str());
            return;
        }
    }
    state.counters["ids"] = static_cast<double>(ids.size());
}

// A check runs while another client's request goes round and round; the figures are that
// client's round trips during the check.
void run_others_during(benchmark::State& state, const char* check) {
    std::vector<double> trips;
    for (auto _ : state) {
        auto held = nuv::protocol::read_held_command(check);
        if (!held) {
            state.SkipWithError("the check does not read");
            return;
        }
        nuv::engine::OneShotReceiver<nuv::engine::EngineReply> checking;
        std::atomic<bool> done = false;
        g_host->handle.request(nuv::engine::EngineRequest{std::move(*held), std::nullopt, 1},
                               nuv::engine::ReplySender([&done, sender = std::make_shared<nuv::engine::ReplySender>(
                                                                    checking.sender())](auto reply) {
                                   done = true;
                                   if (reply) sender->send(std::move(*reply));
                               }));
        while (!done) {
            const Clock::time_point sent = Clock::now();
            if (!ask(R"({"cmd": "tools_options"})")) break;
            trips.push_back(ms(Clock::now() - sent));
        }
        checking.wait();
    }
    std::sort(trips.begin(), trips.end());
    state.counters["round_trips"] = static_cast<double>(trips.size());
    if (!trips.empty()) {
        state.counters["trip_median_ms"] = trips[trips.size() / 2];
        state.counters["trip_p999_ms"] = trips[trips.size() * 999 / 1000];
        state.counters["trip_max_ms"] = trips.back();
        state.counters["trips_over_50ms"] =
            static_cast<double>(trips.end() - std::upper_bound(trips.begin(), trips.end(), 50.0));
    }
}

void BM_OthersDuringCheck(benchmark::State& state) { run_others_during(state, R"({"cmd": "check_files"})"); }
void BM_OthersDuringUnlistedReport(benchmark::State& state) {
    run_others_during(state, R"({"cmd": "check_files", "unlisted": true})");
}

BENCHMARK(BM_CheckMissingFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(nuv::bench::runs(3))->Repetitions(nuv::bench::runs(3))
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_UnlistedFilesReport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(nuv::bench::runs(3))->Repetitions(nuv::bench::runs(3))
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EngineStepListRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(nuv::bench::runs(3))->Repetitions(nuv::bench::runs(3))
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EngineStepSongFlags)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(nuv::bench::runs(3))->Repetitions(nuv::bench::runs(3))
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EngineTurnListPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(nuv::bench::runs(5))->Repetitions(nuv::bench::runs(3))
    ->ReportAggregatesOnly(true)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_EngineTurnFlagChunk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(nuv::bench::runs(5))->Repetitions(nuv::bench::runs(3))
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OthersDuringCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(nuv::bench::runs(3));
BENCHMARK(BM_OthersDuringUnlistedReport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(nuv::bench::runs(3));

}  // namespace

// The benchmark's own main: it fills the database and the folder before the runs and drops
// them after.
int main(int argc, char** argv) { return nuv::bench::run_with_database(argc, argv, prepare, finish); }
