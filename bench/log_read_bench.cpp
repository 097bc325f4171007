// "log_read" of a busy day's engine log: 200,000 lines as the engine writes them (a time, the
// channel and kind tags, the user, the message; one entry in fifty spans three lines, as a
// message with line breaks from an older writer does), read from a temporary shared folder.
// Measured: the time from the command's text to the reply's text, as the HTTP endpoint
// writes it, and the sizes of the file and of the reply. Goal: under 300 ms.

#include "bench_engine.hpp"
#include "bench_support.hpp"

#include "catalog/memory/memory_catalog.hpp"
#include "engine/core/engine.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kLines = 200'000;

// The day's file under {shared}/Log/Application/Zentaro/2024/bench; its size in bytes.
std::uint64_t write_day_log(const fs::path& shared) {
    const fs::path folder = shared / "Log" / "Application" / "Zentaro" / "2024" / "bench";
    fs::create_directories(folder);
    std::string text;
    constexpr int kinds[] = {0, 1, 2, 4, 5, 7, 8};
    for (int line = 0; line < kLines; ++line) {
        const int ms = line * 400;
        text += fmt::format("{:02}:{:02}:{:02}.{:03} (Channel:RDX)(Type:{})(User=user{}) Saved element {} of table "
                            "zn_songs: title \"Song number {}\"",
                            ms / 3'600'000 % 24, ms / 60'000 % 60, ms / 1000 % 60, ms % 1000, kinds[line % 7], line % 9,
                            line, line);
        text += line % 50 == 0 ? "\r\nfirst continued line\r\nsecond continued line\r\n" : "\r\n";
    }
    std::ofstream(folder / "20240131.txt", std::ios::binary) << text;
    return text.size();
}

void LogRead(benchmark::State& state) {
    const fs::path shared = nuv::bench::bench_shared_folder("log-read");
    const std::uint64_t file_bytes = write_day_log(shared);
    auto engine = nuv::bench::make_bench_engine(std::make_unique<nuv::catalog::memory::MemoryCatalog>(), shared);
    std::uint64_t request = 0;
    std::uint64_t reply_bytes = 0;
    {
        const nuv::bench::AllocationReport allocations(state);
        for (auto _ : state) {
            const std::string reply = nuv::bench::run_engine_command(
                *engine, request, R"({"cmd": "log_read", "source": "velmo", "date": "2024-01-31", "machine": "bench"})");
            reply_bytes = reply.size();
            benchmark::DoNotOptimize(reply.data());
        }
    }
    state.counters["file_MB"] = static_cast<double>(file_bytes) / 1e6;
    state.counters["reply_MB"] = static_cast<double>(reply_bytes) / 1e6;
    engine.reset();
    std::error_code error;
    fs::remove_all(shared, error);
}

BENCHMARK(LogRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(nuv::bench::quick() ? 0.01 : 2.0);

}  // namespace
