// The media import of 1,000 generated MP3 files of 3 seconds (one in ten with a cover
// picture), copied into the songs of a channel of 100,000, with the engine on its own thread
// as the server runs it and Debian's ffmpeg and ffprobe. Measured in the same run: the wall
// time of the import (from "import" to the status that says it ended) beside what the same
// files cost without the engine (the built probe, which runs ffprobe, and a plain copy of
// each), their ratio; the round trips of the importer's "import_status" (asked every 50 ms)
// and of another client's request ("tools_options", sent again 1 ms after each answer) while
// the import runs: their median, 99th percentile and longest. The other client pauses
// between requests: sent again at once, it and the engine thread answering it would keep
// two processors busy and take from ffprobe the time the ratio is about.
//
// Needs a MariaDB server: scripts/bench starts a throw-away one (tests/db/mariadb.sh) and
// passes it in the NUV_TEST_DB_* variables. The benchmark fills a schema of its own and
// drops it at the end, and makes the folders of files and removes them.

#include "bench_catalog.hpp"
#include "bench_database.hpp"
#include "bench_engine.hpp"
#include "bench_support.hpp"

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "engine/host/engine_thread.hpp"
#include "engine/site/media_probe.hpp"
#include "engine/site/media_tools.hpp"
#include "engine/site/process_runner.hpp"
#include "protocol/commands/command_handle.hpp"
#include "protocol/json/json_writer.hpp"
#include "protocol/replies/result_handle.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nuv::bench::BenchServer;
using nuv::engine::Clock;

constexpr const char* kSchema = "nuv_bench_media_import";
constexpr int kSongs = 100'000;
constexpr int kFiles = 1'000;

std::optional<BenchServer> g_server;
std::optional<nuv::db::Connection> g_admin;
std::optional<fs::path> g_folder;
std::optional<nuv::engine::EngineThread> g_host;
nuv::engine::MediaTools g_tools{"ffmpeg", "ffprobe"};
std::vector<std::string> g_files;
// The time of the probe and the copy of every file without the engine, for the ratio.
std::optional<double> g_plain_ms;
int g_run = 0;

// Inside the shared folder, one of the folders an import may read from.
fs::path incoming() { return *g_folder / "shared" / "in"; }
fs::path media() { return *g_folder / "media"; }
fs::path shared() { return *g_folder / "shared"; }

bool ffmpeg(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"ffmpeg", "-v", "error", "-y"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return nuv::engine::run_program(command).succeeded();
}

// Two MP3 files of 3 seconds, one with a cover picture, copied under 1,000 names.
bool make_files() {
    std::error_code error;
    for (const fs::path& folder : {incoming(), media(), shared(), *g_folder / "plain"}) fs::create_directories(folder, error);
    if (error) return false;
    const fs::path plain = *g_folder / "tone.mp3";
    const fs::path covered = *g_folder / "cover.mp3";
    if (!ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:a", "libmp3lame", plain.string()}) ||
        !ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-f", "lavfi", "-i",
                 "color=c=red:s=64x64:d=1", "-map", "0:a", "-map", "1:v", "-frames:v", "1", "-c:a", "libmp3lame",
                 "-c:v", "mjpeg", "-disposition:v", "attached_pic", covered.string()}))
        return false;
    for (int n = 1; n <= kFiles; ++n) {
        const fs::path file = incoming() / fmt::format("brano{:04}.mp3", n);
        fs::copy_file(n % 10 == 0 ? covered : plain, file, fs::copy_options::overwrite_existing, error);
        if (error) return false;
        g_files.push_back(file.string());
    }
    return true;
}

bool prepare() {
    g_server = BenchServer::from_environment("media_import");
    if (!g_server) return false;
    char pattern[] = "/tmp/nuv-bench-media-import-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    g_folder = fs::path(pattern);
    if (!make_files()) return false;
    g_admin = nuv::bench::create_bench_schema(*g_server, kSchema);
    if (!g_admin) return false;
    const auto run = [&](const std::string& sql) { return nuv::bench::run_statement(*g_admin, sql); };
    const bool filled =
        run("INSERT INTO zn_channel (ID, Acronym, Name) VALUES (1, 'RAD', 'Radio')") &&
        run(fmt::format("INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Archivio', 0, '{}')",
                        media().string())) &&
        run(fmt::format("INSERT INTO zn_songs (ID, Channel, Code, Title, Source, Filename) SELECT seq, 'RAD', "
                        "CONCAT('S', seq), CONCAT('Canzone ', seq), '1', CONCAT('old\\\\s', seq, '.mp3') "
                        "FROM seq_1_to_{}",
                        kSongs));
    if (!filled) return false;
    auto catalog = nuv::bench::open_bench_catalog(*g_server, kSchema);
    if (!catalog) return false;
    nuv::engine::StartConfig config;
    config.catalog = std::move(catalog);
    config.site = nuv::engine::Site{shared(), "bench", std::nullopt, "0123456789ABCDEF0123456789ABCDEF", "", std::nullopt};
    config.media_tools = g_tools;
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
    if (g_folder) {
        std::error_code error;
        fs::remove_all(*g_folder, error);
    }
}

// Sends a command without a session (the catalog has no users) and gives its reply's text;
// none when it did not read or no reply came.
std::optional<std::string> ask(const std::string& text) {
    return nuv::bench::ask_engine_thread(g_host->handle, text);
}

double ms(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// What the files cost without the engine: the built probe of each (ffprobe) and a copy.
void BM_ProbeAndCopy(benchmark::State& state) {
    for (auto _ : state) {
        const Clock::time_point started = Clock::now();
        for (const std::string& file : g_files) {
            const fs::path copy = *g_folder / "plain" / fs::path(file).filename();
            std::error_code error;
            fs::copy_file(file, copy, fs::copy_options::overwrite_existing, error);
            if (error || !nuv::engine::media::probe_media(g_tools, copy.string())) {
                state.SkipWithError("probe or copy failed");
                return;
            }
        }
        const double elapsed = ms(Clock::now() - started);
        g_plain_ms = g_plain_ms ? std::min(*g_plain_ms, elapsed) : elapsed;
    }
    state.counters["files"] = kFiles;
}

void BM_Import(benchmark::State& state) {
    const std::optional<std::string> opened = ask(R"({"cmd": "open_grid", "table": "songs"})");
    const std::uint64_t grid = opened ? nuv::bench::number_in(*opened, "grid") : 0;
    if (grid == 0) {
        state.SkipWithError(fmt::format("no grid: {}", opened.value_or("no reply")).c_str());
        return;
    }
    std::string files = "[";
    for (const std::string& file : g_files) files += (files.size() > 1 ? ",\"" : "\"") + file + "\"";
    files += "]";
    std::vector<double> statuses;
    std::vector<double> others;
    double wall = 0;
    for (auto _ : state) {
        const std::string command = fmt::format(
            R"({{"cmd": "import", "grid": {}, "files": {}, "source": 1, "subfolder": "run{}", "operation": "COPY"}})",
            grid, files, ++g_run);
        const Clock::time_point started = Clock::now();
        const std::optional<std::string> reply = ask(command);
        if (!reply || reply->find("\"running\":true") == std::string::npos) {
            state.SkipWithError(fmt::format("no import: {}", reply.value_or("no reply")).c_str());
            return;
        }
        std::atomic<bool> done = false;
        std::thread other([&] {
            while (!done) {
                const Clock::time_point sent = Clock::now();
                if (!ask(R"({"cmd": "tools_options"})")) break;
                others.push_back(ms(Clock::now() - sent));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        std::string status;
        while (true) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const Clock::time_point sent = Clock::now();
            status = ask(R"({"cmd": "import_status"})").value_or("");
            statuses.push_back(ms(Clock::now() - sent));
            if (status.find("\"running\":false") != std::string::npos || status.find("\"Err\"") != std::string::npos) break;
        }
        wall = ms(Clock::now() - started);
        done = true;
        other.join();
        state.counters["imported"] = static_cast<double>(nuv::bench::number_in(status, "imported"));
        state.counters["failed"] = static_cast<double>(nuv::bench::number_in(status, "failed"));
    }
    state.counters["import_ms"] = wall;
    if (g_plain_ms) {
        state.counters["probe_copy_ms"] = *g_plain_ms;
        state.counters["ratio"] = wall / *g_plain_ms;
    }
    nuv::bench::report_round_trips(state, statuses, "status");
    nuv::bench::report_round_trips(state, others, "other");
}

BENCHMARK(BM_ProbeAndCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(2));
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(2));

}  // namespace

// The benchmark's own main: it fills the database and the folders before the runs and drops
// them after.
int main(int argc, char** argv) { return nuv::bench::run_with_database(argc, argv, prepare, finish); }
