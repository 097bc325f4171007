// The external-data exchange of a channel of 100,000 songs, with the engine on its own thread
// as the server runs it: the import of 10,000 song record files (half of them update songs of
// the catalog, half are new) from "external_import" to the status that says it ended, and the
// export of the 100,000 songs changed since the last export, from "external_export" to its
// reply. Measured meanwhile: the round trips of another client's request ("tools_options",
// sent again as soon as answered, from before the command is sent) and, for the import, of
// the importer's "import_status" (asked every 50 ms): their median, 99th percentile and
// longest. The goal is another client's round trips under 50 ms throughout.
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
#include "protocol/commands/command_handle.hpp"
#include "protocol/json/json_writer.hpp"
#include "protocol/replies/result_handle.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nuv::bench::BenchServer;
using nuv::engine::Clock;

constexpr const char* kSchema = "nuv_bench_external_data";
constexpr int kSongs = 100'000;
constexpr int kFiles = 10'000;

std::optional<BenchServer> g_server;
std::optional<nuv::db::Connection> g_admin;
std::optional<fs::path> g_folder;
std::optional<nuv::engine::EngineThread> g_host;

fs::path shared() { return *g_folder / "shared"; }
fs::path data() { return *g_folder / "data"; }
fs::path out() { return *g_folder / "out"; }

bool write_file(const fs::path& file, const std::string& bytes) {
    std::ofstream stream(file, std::ios::binary);
    stream << bytes;
    return static_cast<bool>(stream);
}

// The record files of one import: odd numbers update the song S{n}, even ones are new.
bool make_record_files() {
    std::error_code error;
    fs::remove_all(data(), error);
    fs::create_directories(data(), error);
    if (error) return false;
    for (int n = 1; n <= kFiles; ++n) {
        const std::string code = n % 2 == 1 ? fmt::format("S{}", n) : fmt::format("N{}", n);
        if (!write_file(data() / fmt::format("SONG-{:05}.DAT", n),
                        fmt::format("[CANZONE]Titolo {}[AUTORE]Autore {}[CODICEDISC]{}\r\n", n, n, code)))
            return false;
    }
    return true;
}

bool prepare() {
    g_server = BenchServer::from_environment("external_data");
    if (!g_server) return false;
    char pattern[] = "/tmp/nuv-bench-external-data-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    g_folder = fs::path(pattern);
    const fs::path definitions = shared() / "Data" / "RAD";
    std::error_code error;
    fs::create_directories(definitions, error);
    if (error) return false;
    if (!write_file(definitions / "ImportDAT.txt",
                    "[Song INS]\r\nTitle=CANZONE\r\nArtist=AUTORE\r\nCode=CODICEDISC\r\n[Song UPD]\r\nTitle=CANZONE\r\n") ||
        !write_file(definitions / "ExportDAT.txt",
                    fmt::format("[Folder]\r\nSong={}\r\nClip={}\r\n[Song]\r\nCode=\r\nTitle=|\r\nArtist=|\r\n",
                                out().string(), out().string())))
        return false;
    g_admin = nuv::bench::create_bench_schema(*g_server, kSchema);
    if (!g_admin) return false;
    const auto run = [&](const std::string& sql) { return nuv::bench::run_statement(*g_admin, sql); };
    const bool filled =
        run(fmt::format("INSERT INTO zn_channel (ID, Acronym, Name, PathImportData) VALUES (1, 'RAD', 'Radio', '{}')",
                        data().string())) &&
        run(fmt::format("INSERT INTO zn_songs (ID, Channel, Code, Track, Title, Artist, CreationDate, ImportDate) "
                        "SELECT seq, 'RAD', CONCAT('S', seq), 0, CONCAT('Canzone ', seq), 'Autore', NOW(), "
                        "'2000-01-01' FROM seq_1_to_{}",
                        kSongs));
    if (!filled) return false;
    // The requests without a session are the channel RAD's.
    auto catalog = nuv::bench::open_bench_catalog(*g_server, kSchema, nuv::catalog::ChannelScope::channel("RAD"));
    if (!catalog) return false;
    nuv::engine::StartConfig config;
    config.catalog = std::move(catalog);
    config.site = nuv::engine::Site{shared(), "bench", std::nullopt, "0123456789ABCDEF0123456789ABCDEF", "", std::nullopt};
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

// Sends a command on the channel RAD without a session (the catalog has no users) and gives
// its reply's text; none when it did not read or no reply came.
std::optional<std::string> ask(const std::string& text) {
    return nuv::bench::ask_engine_thread(g_host->handle, text);
}

double ms(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// Another client asking again as soon as answered, until stopped.
class OtherClient {
public:
    OtherClient()
        : thread_([this] {
              while (!done_) {
                  const Clock::time_point sent = Clock::now();
                  if (!ask(R"({"cmd": "tools_options"})")) break;
                  trips_.push_back(ms(Clock::now() - sent));
              }
          }) {}
    std::vector<double> stop() {
        done_ = true;
        thread_.join();
        return std::move(trips_);
    }

private:
    std::atomic<bool> done_ = false;
    std::vector<double> trips_;
    std::thread thread_;
};

void BM_Import(benchmark::State& state) {
    std::vector<double> statuses;
    std::vector<double> others;
    for (auto _ : state) {
        state.PauseTiming();
        if (!make_record_files()) {
            state.SkipWithError("record files not written");
            return;
        }
        state.ResumeTiming();
        OtherClient other;
        const Clock::time_point started = Clock::now();
        const std::optional<std::string> reply = ask(R"({"cmd": "external_import"})");
        state.counters["command_ms"] = ms(Clock::now() - started);
        std::string status = reply.value_or("");
        while (status.find("\"running\":true") != std::string::npos) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const Clock::time_point sent = Clock::now();
            status = ask(R"({"cmd": "import_status"})").value_or("");
            statuses.push_back(ms(Clock::now() - sent));
        }
        state.counters["import_ms"] = ms(Clock::now() - started);
        others = other.stop();
        state.counters["imported"] = static_cast<double>(nuv::bench::number_in(status, "imported"));
        state.counters["failed"] = static_cast<double>(nuv::bench::number_in(status, "failed"));
        if (nuv::bench::number_in(status, "imported") == 0) {
            state.SkipWithError(fmt::format("nothing imported: {}", status.substr(0, 400)).c_str());
            return;
        }
    }
    nuv::bench::report_round_trips(state, statuses, "status");
    nuv::bench::report_round_trips(state, others, "other");
}

void BM_Export(benchmark::State& state) {
    std::vector<double> others;
    for (auto _ : state) {
        state.PauseTiming();
        // Every song counts as changed again: the stored time of the last export goes.
        std::error_code error;
        fs::remove(shared() / "Config" / "Zentaro_Configuration.xml", error);
        fs::remove_all(out(), error);
        state.ResumeTiming();
        OtherClient other;
        const Clock::time_point started = Clock::now();
        const std::string reply = ask(R"({"cmd": "external_export"})").value_or("");
        state.counters["export_ms"] = ms(Clock::now() - started);
        others = other.stop();
        state.counters["exported"] = static_cast<double>(nuv::bench::number_in(reply, "imported"));
        state.counters["failed"] = static_cast<double>(nuv::bench::number_in(reply, "failed"));
        if (nuv::bench::number_in(reply, "imported") == 0) {
            state.SkipWithError(fmt::format("nothing exported: {}", reply.substr(0, 400)).c_str());
            return;
        }
    }
    nuv::bench::report_round_trips(state, others, "other");
}

BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(1);
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(1);

}  // namespace

// The benchmark's own main: it fills the database and the folders before the runs and drops
// them after.
int main(int argc, char** argv) { return nuv::bench::run_with_database(argc, argv, prepare, finish); }
