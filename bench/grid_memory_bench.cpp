// What open grids cost in memory: the demonstration catalog of 100,000 songs opened as a
// "songs" grid by one session, then by ten sessions, each with its own query (a filter and
// a sort). The grids of one table share its rows, so ten should cost little more than one.
// Reports the heap the grids add and the whole heap in use after them (mallinfo2: bytes the
// allocator holds for live blocks, which, unlike the resident size, does not depend on what
// an earlier case freed without returning to the kernel), and the time to open and query
// them.

#include "bench_support.hpp"

#include "catalog/memory/demo_catalog.hpp"
#include "engine/host/gate.hpp"
#include "protocol/commands/command_handle.hpp"

#include <malloc.h>

#include <set>
#include <string>

namespace {

double heap_in_use_mib() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

void run(nuv::engine::Engine& engine, std::string_view command, const std::string& session) {
    auto held = nuv::protocol::read_held_command(command);
    auto handled = nuv::engine::handle_request(engine, nuv::engine::EngineRequest{std::move(*held), session, 1});
    benchmark::DoNotOptimize(handled.reply.result);
}

// A catalog without users admits anyone: the new session is the one the map did not hold.
std::string open_session(nuv::engine::Engine& engine) {
    std::set<std::string> known;
    for (const auto& [id, session] : engine.sessions) known.insert(id);
    auto held = nuv::protocol::read_held_command(R"({"cmd": "set_channel", "channel": "RDX"})");
    (void)nuv::engine::handle_request(engine, nuv::engine::EngineRequest{std::move(*held), std::nullopt, 1});
    for (const auto& [id, session] : engine.sessions)
        if (!known.contains(id)) return id;
    return {};
}

void GridsOfOneTable(benchmark::State& state) {
    const int sessions = static_cast<int>(state.range(0));
    double added = 0;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto catalog = nuv::catalog::memory::build_demo_catalog(100'000);
        nuv::engine::StartConfig config;
        config.catalog = std::make_unique<nuv::catalog::memory::MemoryCatalog>(std::move(*catalog));
        nuv::engine::Engine engine(std::move(config), nuv::engine::Clock::now());
        std::vector<std::string> ids;
        for (int i = 0; i < sessions; ++i) ids.push_back(open_session(engine));
        const double before = heap_in_use_mib();
        state.ResumeTiming();
        for (int i = 0; i < sessions; ++i) {
            run(engine, R"({"cmd": "open_grid", "table": "songs"})", ids[static_cast<std::size_t>(i)]);
            run(engine,
                R"({"cmd": "query", "grid": )" + std::to_string(i + 1) +
                    R"(, "query": {"sort": [{"column": "TITLE"}], "filter": "a"}})",
                ids[static_cast<std::size_t>(i)]);
        }
        state.PauseTiming();
        total = heap_in_use_mib();
        added = total - before;
        state.ResumeTiming();
    }
    state.counters["grids_heap_mib"] = added;
    state.counters["heap_in_use_mib"] = total;
}
BENCHMARK(GridsOfOneTable)->Apply(nuv::bench::sizes<1, 10>)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
