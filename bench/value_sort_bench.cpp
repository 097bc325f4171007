// Sorting a grid column of 100,000 mixed cells in the order of Value::compare: with keys
// computed once per cell (what the grids do) against calling Value::compare directly.

#include "bench_support.hpp"

#include "domain/value.hpp"
#include "domain/value_sort.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using nuv::domain::Value;

// The seed is fixed and std::mt19937 gives the same sequence everywhere, so each run sorts the
// same column. Each cell takes two draws, first the number, then the kind.
std::vector<Value> mixed_cells(std::size_t count) {
    std::mt19937 random(12345);
    std::vector<Value> cells;
    cells.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto n = static_cast<std::int64_t>(random() % 100000);
        switch (random() % 6) {
        case 0: cells.push_back(Value::text("Artist " + std::to_string(n))); break;
        case 1: cells.push_back(Value::integer(n)); break;
        case 2: cells.push_back(Value::real(static_cast<double>(n) / 7)); break;
        // std::stable_sort needs a strict weak ordering, so Value::compare has to give NaN a
        // consistent place among the other cells.
        case 3: cells.push_back(Value::real(std::numeric_limits<double>::quiet_NaN())); break;
        // Text that looks like a number with a decimal comma: n = 42 gives "42,5".
        case 4: cells.push_back(Value::text(std::to_string(n) + ",5")); break;
        default: cells.push_back(Value::text("\xc3\x84rger " + std::to_string(n))); break;
        }
    }
    return cells;
}

const std::vector<Value>& cells() {
    // Built once, on the first call; both benchmarks then read the same cells and order only
    // indices, so neither changes the other's input.
    static const std::vector<Value> data = mixed_cells(100'000);
    return data;
}

void BM_SortWithPrecomputedKeys(benchmark::State& state) {
    nuv::bench::AllocationReport report(state);
    for (auto _ : state) {
        auto order = nuv::domain::stable_sorted_order(cells());
        benchmark::DoNotOptimize(order.data());
    }
}

void BM_SortComparingValuesDirectly(benchmark::State& state) {
    nuv::bench::AllocationReport report(state);
    const auto& data = cells();
    for (auto _ : state) {
        std::vector<std::size_t> order(data.size());
        // Starts again from 0, 1, 2, ... in every iteration, since sorting an already sorted order
        // would cost a different amount.
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&data](std::size_t a, std::size_t b) {
            // Strictly less: equal cells give false both ways and so stay in ascending index
            // order.
            return Value::compare(data[a], data[b]) < 0;
        });
        benchmark::DoNotOptimize(order.data());
    }
}

BENCHMARK(BM_SortWithPrecomputedKeys)->Unit(benchmark::kMillisecond)->Repetitions(nuv::bench::runs(5))->ReportAggregatesOnly(true);
BENCHMARK(BM_SortComparingValuesDirectly)->Unit(benchmark::kMillisecond)->Repetitions(nuv::bench::runs(5))->ReportAggregatesOnly(true);

}  // namespace
