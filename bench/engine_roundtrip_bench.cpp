// A trivial command ("tools_options" on a catalog without users) through the engine thread:
// read from its text, queued, run, written, answered. Alone, and while eight other threads
// submit the same command as fast as they can; next to the floor, a plain mutex and
// condition-variable ping-pong between two threads in the same run. Each reports the median
// and the 99th percentile of one round trip in microseconds.

#include "bench_support.hpp"

#include "catalog/memory/memory_catalog.hpp"
#include "engine/host/engine_thread.hpp"
#include "protocol/commands/command_handle.hpp"
#include "protocol/replies/result_handle.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void report(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

nuv::engine::EngineThread start_engine() {
    nuv::engine::StartConfig config;
    config.catalog = std::make_unique<nuv::catalog::memory::MemoryCatalog>();
    return nuv::engine::start_engine_thread(std::move(config));
}

// One round trip, as the HTTP endpoint makes it: read, request, wait, write.
void round_trip(const nuv::engine::EngineHandle& engine, std::uint64_t id) {
    auto command = nuv::protocol::read_held_command(R"({"cmd": "tools_options"})");
    auto reply = engine.request(nuv::engine::EngineRequest{std::move(*command), std::nullopt, id}).wait();
    nuv::protocol::JsonWriter writer(nuv::protocol::OutputForm::Text);
    nuv::protocol::write_held_result(writer, *reply->result);
    benchmark::DoNotOptimize(writer.text());
}

void EngineRoundTrip(benchmark::State& state) {
    const int others = static_cast<int>(state.range(0));
    auto engine = start_engine();
    std::atomic<bool> running{true};
    std::vector<std::thread> load;
    for (int i = 0; i < others; ++i)
        load.emplace_back([&, i] {
            std::uint64_t id = 1'000'000ull * static_cast<std::uint64_t>(i + 1);
            while (running.load(std::memory_order_relaxed)) round_trip(engine.handle, ++id);
        });
    std::vector<double> micros;
    std::uint64_t id = 0;
    for (auto _ : state) {
        const auto started = Clock::now();
        round_trip(engine.handle, ++id);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
    }
    running = false;
    for (std::thread& thread : load) thread.join();
    engine.handle.stop();
    engine.thread.join();
    report(state, micros);
}
BENCHMARK(EngineRoundTrip)->Arg(0)->Arg(8)->UseRealTime();

// The floor: a request handed to another thread and its answer handed back, with nothing
// done in between.
void MutexPingPong(benchmark::State& state) {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t asked = 0, answered = 0;
    bool stop = false;
    std::thread server([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stop || asked > answered; });
            if (stop) return;
            answered = asked;
            changed.notify_all();
        }
    });
    std::vector<double> micros;
    for (auto _ : state) {
        const auto started = Clock::now();
        std::unique_lock lock(mutex);
        ++asked;
        changed.notify_all();
        changed.wait(lock, [&] { return answered == asked; });
        lock.unlock();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
    }
    {
        const std::lock_guard lock(mutex);
        stop = true;
    }
    changed.notify_all();
    server.join();
    report(state, micros);
}
BENCHMARK(MutexPingPong)->UseRealTime();

}  // namespace
