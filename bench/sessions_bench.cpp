// A logged-in command ("tools_options") through the session gate and the dispatcher, on the
// engine's own thread as the engine thread runs it, with one session and with the most the
// engine keeps (kMaxSessions: 64 users at their 64 sessions each): the command's cost must
// not grow with the sessions. Beside them, a login with the sessions at their bound, where
// the session used least recently gives way (a login walks the sessions; a command does
// not). Each reports the median and the 99th percentile in microseconds.

#include "bench_support.hpp"

#include "catalog/memory/memory_catalog.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"
#include "engine/host/gate.hpp"
#include "protocol/commands/command_handle.hpp"
#include "protocol/json/json_writer.hpp"
#include "protocol/replies/result_handle.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using nuv::engine::Clock;
using nuv::engine::Engine;

constexpr std::size_t kUsers = nuv::engine::kMaxSessions / nuv::engine::kMaxSessionsPerUser;

void report(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

// The reply's text, as the endpoint writes it.
std::string run(Engine& engine, std::string_view text, std::optional<std::string> session) {
    auto held = nuv::protocol::read_held_command(text);
    engine.now = Clock::now();
    auto handled = nuv::engine::handle_request(engine, nuv::engine::EngineRequest{std::move(*held), std::move(session), 1});
    nuv::protocol::JsonWriter writer(nuv::protocol::OutputForm::Text);
    nuv::protocol::write_held_result(writer, *handled.reply.result);
    return writer.text();
}

std::string login(Engine& engine, std::size_t user) {
    const std::string reply =
        run(engine, R"({"cmd": "login", "user": "u)" + std::to_string(user) + R"(", "password": "pw"})", std::nullopt);
    const std::string marker = R"("session":")";
    const auto at = reply.find(marker);
    return at == std::string::npos ? std::string() : reply.substr(at + marker.size(), 32);
}

// An engine on the in-memory catalog with kUsers users, and `sessions` sessions spread over
// them; the identifier of one in the middle.
std::pair<std::unique_ptr<Engine>, std::string> engine_with_sessions(std::size_t sessions) {
    std::vector<nuv::catalog::UserAccount> users;
    for (std::size_t i = 0; i < kUsers; ++i) users.push_back({"u" + std::to_string(i), "pw", "M"});
    nuv::engine::StartConfig config;
    config.catalog = std::make_unique<nuv::catalog::memory::MemoryCatalog>(
        std::vector<nuv::catalog::memory::MemoryTable>{}, std::move(users));
    auto engine = std::make_unique<Engine>(std::move(config), Clock::now());
    std::string middle;
    for (std::size_t i = 0; i < sessions; ++i) {
        std::string id = login(*engine, i % kUsers);
        if (i == sessions / 2) middle = std::move(id);
    }
    return {std::move(engine), std::move(middle)};
}

void LoggedInCommand(benchmark::State& state) {
    auto [engine, session] = engine_with_sessions(static_cast<std::size_t>(state.range(0)));
    std::vector<double> micros;
    for (auto _ : state) {
        const auto started = Clock::now();
        benchmark::DoNotOptimize(run(*engine, R"({"cmd": "tools_options"})", session));
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
    }
    state.counters["sessions"] = static_cast<double>(engine->sessions.size());
    report(state, micros);
}
BENCHMARK(LoggedInCommand)->Apply(nuv::bench::sizes<1, nuv::engine::kMaxSessions>)->UseRealTime();

void LoginAtTheBound(benchmark::State& state) {
    std::unique_ptr<Engine> engine = engine_with_sessions(nuv::engine::kMaxSessions).first;
    std::vector<double> micros;
    std::size_t user = 0;
    for (auto _ : state) {
        const auto started = Clock::now();
        benchmark::DoNotOptimize(login(*engine, user++ % kUsers));
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
    }
    state.counters["sessions"] = static_cast<double>(engine->sessions.size());
    report(state, micros);
}
BENCHMARK(LoginAtTheBound)->UseRealTime();

}  // namespace
