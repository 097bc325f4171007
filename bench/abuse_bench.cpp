// What the costliest request of each kind that the grid bounds still allow costs the server:
// the time the engine thread is held by it (no other client is served meanwhile) and the
// process's resident memory and live heap right after it, against their levels before the
// first request (the resident figure also holds what the allocator and the grid's scratch
// cache keep of freed blocks for the next request), on
// the demonstration catalog of 100,000 songs. Beside them, what the refused requests of the
// same kinds cost (30,000 sort keys, a 40 MB filter, 900,000 ids), to show that a refusal
// comes before the work. The heap is set up as program start sets it (mallopt), so that
// memory goes back to the kernel as it does in the server. Figures only: median of three
// runs of each request; a program of its own (scripts/bench abuse).

#include "bench_support.hpp"

#include "catalog/memory/demo_catalog.hpp"
#include "engine/host/gate.hpp"
#include "protocol/commands/command_handle.hpp"
#include "protocol/json/json_writer.hpp"
#include "protocol/replies/result_handle.hpp"

#include <fmt/format.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using nuv::engine::Engine;

struct Outcome {
    double milliseconds = 0;
    std::string result;  // the start of the reply
};

Outcome run(Engine& engine, const std::string& command, std::optional<std::string> session = std::nullopt) {
    const auto started = std::chrono::steady_clock::now();
    auto held = nuv::protocol::read_held_command(command);
    if (!held) return {0, "unreadable: " + held.error().message()};
    engine.now = nuv::engine::Clock::now();
    auto handled = nuv::engine::handle_request(engine, nuv::engine::EngineRequest{std::move(*held), std::move(session), 1});
    nuv::protocol::JsonWriter writer(nuv::protocol::OutputForm::Text);
    nuv::protocol::write_held_result(writer, *handled.reply.result);
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    std::string text = writer.text();
    text.resize(std::min<std::size_t>(text.size(), 70));
    return {elapsed, text};
}

std::string list(std::size_t count, const std::function<std::string(std::size_t)>& item) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += ',';
        out += item(i);
    }
    return out;
}

// Bytes the allocator holds for live blocks: unlike the resident size, not what it keeps of
// freed ones for the next request.
double heap_mib() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

}  // namespace

int main() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    constexpr std::size_t kSongs = 100'000;
    auto demo = nuv::catalog::memory::build_demo_catalog(kSongs);
    if (!demo) {
        std::fprintf(stderr, "demo catalog: %s\n", demo.error().message().c_str());
        return 1;
    }
    nuv::engine::StartConfig config;
    config.catalog = std::make_unique<nuv::catalog::memory::MemoryCatalog>(std::move(*demo));
    Engine engine(std::move(config), nuv::engine::Clock::now());
    const Outcome opened = run(engine, R"({"cmd": "open_grid", "table": "songs"})");
    if (!engine.open_grids.contains(1)) {
        std::fprintf(stderr, "open_grid: %s\n", opened.result.c_str());
        return 1;
    }
    std::vector<std::string> columns;
    for (const auto& column : engine.open_grids.at(1).data->schema.columns) columns.push_back(column.name);
    const std::string every_column = list(columns.size(), [&](std::size_t i) {
        return fmt::format(R"({{"column": "{}", "descending": {}}})", columns[i], i % 2 ? "true" : "false");
    });
    const std::string view_columns = list(columns.size(), [&](std::size_t i) {
        return fmt::format(R"({{"name": "{}", "display_index": {}, "width": 0, "visible": true}})", columns[i], i);
    });
    // Wildcard patterns at their longest, each star a new run to match.
    std::string pattern;
    while (pattern.size() < 1000) pattern += "*e";
    const std::string ids = list(kSongs, [](std::size_t i) { return std::to_string(i + 1); });
    const std::string short_pattern = pattern.substr(0, 100);
    const std::string like_terms =
        list(99, [&](std::size_t) { return R"(["like", "Title", ")" + short_pattern + R"("])"; });

    struct Request {
        const char* kind;
        std::string command;
    };
    const std::vector<Request> requests = {
        {"query: sort by every column", R"({"cmd": "query", "grid": 1, "query": {"sort": [)" + every_column + "]}}"},
        {"query: filter of 1,000 characters, 500 stars",
         R"({"cmd": "query", "grid": 1, "query": {"sort": [{"column": "Title"}], "filter": ")" + pattern + R"("}})"},
        {"query: search of 1,000 characters, 500 stars",
         R"({"cmd": "query", "grid": 1, "query": {"sort": [{"column": "Title"}], "search": ")" + pattern + R"("}})"},
        {"query: 99 patterns of 100 characters, 50 stars, in one Or",
         R"({"cmd": "query", "grid": 1, "query": {"extra": {"op": "or", "any": [)" + like_terms + "]}}}"},
        {"query: 10 patterns of 1,000 characters, 500 stars, in one Or",
         R"({"cmd": "query", "grid": 1, "query": {"extra": {"op": "or", "any": [)" +
             list(10, [&](std::size_t) { return R"(["like", "Title", ")" + pattern + R"("])"; }) + "]}}}"},
        {"query: In of 100,000 values",
         R"({"cmd": "query", "grid": 1, "query": {"fixed": [["in", "ID", [)" + ids + "]]]}}"},
        {"query: 100,000 kept ids", R"({"cmd": "query", "grid": 1, "query": {"keep_ids": [)" + ids + "]}}"},
        {"query: 100,000 selected ids", R"({"cmd": "query", "grid": 1, "query": {}, "selected": [)" + ids + "]}"},
        {"ids: every row", R"(["ids", 1])"},
        {"rows: 2,000", R"(["rows", 1, 0, 2000])"},
        {"export: every row, every column",
         R"({"cmd": "export", "grid": 1, "view": {"columns": [)" + view_columns + "]}}"},
        {"delete: 100,000 ids (matched, then refused by the read-only catalog)",
         R"({"cmd": "delete", "grid": 1, "ids": [)" + ids + "]}"},
        {"refused: 30,000 sort keys",
         R"({"cmd": "query", "grid": 1, "query": {"sort": [)" +
             list(30'000, [](std::size_t) { return std::string(R"({"column": "Title"})"); }) + "]}}"},
        {"refused: filter of 40 MB",
         R"({"cmd": "query", "grid": 1, "query": {"filter": ")" + std::string(40u << 20, 'a') + R"("}})"},
        {"refused: delete of 900,000 ids",
         R"({"cmd": "delete", "grid": 1, "ids": [)" + list(900'000, [](std::size_t i) { return std::to_string(i); }) +
             "]}"},
    };

    malloc_trim(0);
    const long base = nuv::bench::memory_kib("VmRSS");
    const double base_heap = heap_mib();
    std::printf("demonstration catalog of %zu songs, one grid open: %.0f MiB resident\n\n", kSongs, base / 1024.0);
    std::printf("%-66s %9s %9s %10s %10s  %s\n", "request", "message", "engine", "resident", "heap", "reply");
    std::printf("%-66s %9s %9s %10s %10s\n", "", "(KiB)", "(ms)", "(MiB, +)", "(MiB, +)");
    for (const Request& request : requests) {
        std::vector<double> times;
        Outcome last;
        for (int i = 0; i < 3; ++i) {
            last = run(engine, request.command);
            times.push_back(last.milliseconds);
        }
        std::sort(times.begin(), times.end());
        const long resident = nuv::bench::memory_kib("VmRSS");
        std::printf("%-66s %9.0f %9.1f %+10.1f %+10.1f  %s\n", request.kind, request.command.size() / 1024.0, times[1],
                    (resident - base) / 1024.0, heap_mib() - base_heap, last.result.c_str());
    }
    // A client that opens grid after grid in one session: the session keeps its bound. On a
    // catalog without users a change of channel gives a session.
    run(engine, R"({"cmd": "set_channel", "channel": "RDX"})");
    const std::string session = engine.sessions.empty() ? std::string() : engine.sessions.begin()->first;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 20'000; ++i) run(engine, R"({"cmd": "open_grid", "table": "songs"})", session);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("\n20,000 open_grid in one session: %.1f s, %zu grids kept, resident %+.1f MiB\n", seconds,
                engine.open_grids.size(), (nuv::bench::memory_kib("VmRSS") - base) / 1024.0);
    std::printf("peak resident: %.0f MiB\n", nuv::bench::memory_kib("VmHWM") / 1024.0);
    return 0;
}
