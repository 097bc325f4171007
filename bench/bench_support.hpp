#pragma once
// What every benchmark reports besides time: the allocations made while it ran and the
// process's memory.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace nuv::bench {

struct AllocationCount {
    std::uint64_t count = 0;
    std::uint64_t bytes = 0;
};

// A memory figure of a process in KiB from its status file: "VmRSS" (held now) or "VmHWM"
// (its peak); this process's without a pid. 0 when the process or the figure is gone.
long memory_kib(std::string_view field, pid_t pid = 0);

// Allocations through operator new since the program started.
AllocationCount allocations();

// Counts the allocations of one benchmark's timed loop and reports them per iteration,
// with the peak resident memory in KiB, as the benchmark's counters.
class AllocationReport {
public:
    explicit AllocationReport(benchmark::State& state);
    ~AllocationReport();

private:
    benchmark::State& state_;
    AllocationCount start_;
};

// Whether the benchmarks run in quick mode (scripts/bench --quick sets NUV_BENCH_QUICK=1):
// each benchmark once, at its smallest size, so that one that no longer runs shows itself.
// Its figures mean nothing.
bool quick();

// `count` repetitions or iterations of a benchmark; one in quick mode.
int runs(int count);

// The sizes of a benchmark that runs at several (its Args), for Apply: all of them, or the
// smallest alone in quick mode.
template <std::int64_t... Sizes>
void sizes(benchmark::internal::Benchmark* benchmark) {
    if (quick()) {
        benchmark->Arg(std::min({Sizes...}));
        return;
    }
    (benchmark->Arg(Sizes), ...);
}

// Round trips in milliseconds as the counters "{name}_count", "{name}_median_ms",
// "{name}_p99_ms" and "{name}_max_ms" (only the count when there are none).
void report_round_trips(benchmark::State& state, std::vector<double> trips, const std::string& name);

}  // namespace nuv::bench
