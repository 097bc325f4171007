// The start-time computation after an edit of a day: a 24-hour day of 400 rows with a stop set
// every hour, liners and chains; the worst stop set, late in correction mode 6 with 24
// suspended groups (16,777,216 subsets), against the plain walk of every subset; and a day
// with ten such stops.

#include "bench_support.hpp"

#include "domain/saturating.hpp"
#include "schedule/timing/best_combination.hpp"
#include "schedule/timing/start_times.hpp"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using nuv::schedule::TimeCorrection;
using nuv::schedule::TimingItem;

TimingItem song(std::int64_t length) {
    TimingItem item;
    item.table_element = "ch1_songs";
    item.title = "Canzone";
    item.duration = length;
    item.mark_out = length;
    item.intro = 8'000;
    item.outtro = length - 10'000;
    return item;
}

TimingItem note(std::string text) {
    TimingItem item;
    item.table_element = "NOTE";
    item.note = std::move(text);
    return item;
}

std::string stopset(int hour, int mode) {
    char text[64];
    std::snprintf(text, sizeof text, "STOPSET %02d:00:00 %02d:05:00 M%d", hour, hour, mode);
    return text;
}

// 24 hours of 16 or 20 rows (cut at 400): the stop set, a time signal, a liner over the next
// song's intro, a chained pair, suspended and adjustable songs; every third hour runs some 20
// minutes long, so that the next stop set is reached late and corrected.
std::vector<TimingItem> full_day() {
    std::mt19937 random(33);
    std::vector<TimingItem> items;
    for (int hour = 0; hour < 24; ++hour) {
        items.push_back(note(stopset(hour, hour % 6)));
        items.push_back(note("TIMESIGNAL "));
        TimingItem liner = song(6'000 + static_cast<std::int64_t>(random() % 8'000));
        liner.execution_mode = 1;
        items.push_back(liner);
        const bool long_hour = hour % 3 == 0;
        const int songs = long_hour ? 17 : 13;
        for (int k = 0; k < songs; ++k) {
            TimingItem row = song(180'000 + static_cast<std::int64_t>(random() % 100'000) + (long_hour ? 60'000 : 0));
            row.suspended = k % 3 == 1;
            row.adjustable = k % 4 == 2;
            row.chain = k == 5;
            items.push_back(row);
        }
    }
    items.resize(400, song(200'000));
    return items;
}

// Stops each reached late in mode 6 after 24 suspended songs: the songs of about 205 s take
// some 82 minutes and the stop set waits 30 (STOPSET hh:30:00 hh:35:00, one an hour).
std::vector<TimingItem> late_stops(int stops) {
    std::mt19937 random(6);
    std::vector<TimingItem> items;
    for (int stop = 0; stop < stops; ++stop) {
        for (int k = 0; k < 24; ++k) {
            TimingItem row = song(150'000 + static_cast<std::int64_t>(random() % 110'000));
            row.suspended = true;
            items.push_back(row);
        }
        char text[64];
        std::snprintf(text, sizeof text, "STOPSET %02d:30:00 %02d:35:00 M6", stop, stop);
        items.push_back(note(text));
    }
    return items;
}

void recompute(benchmark::State& state, const std::vector<TimingItem>& day, std::int64_t initial) {
    nuv::bench::AllocationReport report(state);
    const TimeCorrection correction{0, true};
    std::vector<TimingItem> items;
    for (auto _ : state) {
        items = day;
        nuv::schedule::runtime::compute_start_times(correction, items, 0, initial);
        benchmark::DoNotOptimize(items.data());
    }
    // What the corrections did: rows dropped and rows shortened.
    std::int64_t dropped = 0, shortened = 0;
    for (const TimingItem& item : items) {
        dropped += item.suspended && item.on_air_duration == 0;
        shortened += item.adjustable && item.on_air_duration > 0 && item.on_air_duration < item.mark_out - item.mark_in;
    }
    state.counters["dropped"] = static_cast<double>(dropped);
    state.counters["shortened"] = static_cast<double>(shortened);
}

void BM_DayOf400Rows(benchmark::State& state) {
    static const std::vector<TimingItem> day = full_day();
    recompute(state, day, 0);
}

void BM_OneLateStopMode6(benchmark::State& state) {
    static const std::vector<TimingItem> day = late_stops(1);
    recompute(state, day, 1);
}

void BM_TenLateStopsMode6(benchmark::State& state) {
    static const std::vector<TimingItem> day = late_stops(10);
    recompute(state, day, 1);
}

// What the search replaces: every subset summed again.
std::uint32_t plain_walk(const std::vector<std::int64_t>& lengths, std::int64_t late_start, std::int64_t late_end) {
    const std::uint32_t masks = std::uint32_t{1} << lengths.size();
    std::uint32_t best = masks - 1;
    std::int64_t best_r = late_start;
    bool landed = false;
    for (std::uint32_t mask = 0; mask < masks; ++mask) {
        std::int64_t dropped = 0;
        for (std::size_t g = 0; g < lengths.size(); ++g)
            if (((mask >> g) & 1U) == 0) dropped = nuv::domain::sat_add(dropped, lengths[g]);
        const std::int64_t r = late_start - dropped;
        const bool lands = r >= 0 && late_end - dropped <= 0;
        if (r >= 0 && ((lands && (!landed || r < best_r)) || (!landed && !lands && r < best_r))) {
            best = mask;
            best_r = r;
            landed = landed || lands;
        }
    }
    return best;
}

std::vector<std::int64_t> group_lengths() {
    std::mt19937 random(6);
    std::vector<std::int64_t> lengths;
    for (int k = 0; k < 24; ++k) lengths.push_back(150'000 + static_cast<std::int64_t>(random() % 110'000));
    return lengths;
}

void BM_Search24Groups(benchmark::State& state) {
    const auto lengths = group_lengths();
    for (auto _ : state)
        benchmark::DoNotOptimize(nuv::schedule::runtime::best_combination(lengths, 3'123'457, 2'823'457, 6));
}

void BM_PlainWalk24Groups(benchmark::State& state) {
    const auto lengths = group_lengths();
    for (auto _ : state) benchmark::DoNotOptimize(plain_walk(lengths, 3'123'457, 2'823'457));
}

BENCHMARK(BM_DayOf400Rows)->Unit(benchmark::kMicrosecond)->Repetitions(nuv::bench::runs(5))->ReportAggregatesOnly(true);
BENCHMARK(BM_OneLateStopMode6)->Unit(benchmark::kMicrosecond)->Repetitions(nuv::bench::runs(5))->ReportAggregatesOnly(true);
BENCHMARK(BM_TenLateStopsMode6)->Unit(benchmark::kMicrosecond)->Repetitions(nuv::bench::runs(5))->ReportAggregatesOnly(true);
BENCHMARK(BM_Search24Groups)->Unit(benchmark::kMicrosecond)->Repetitions(nuv::bench::runs(5))->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainWalk24Groups)->Unit(benchmark::kMillisecond)->Iterations(nuv::bench::runs(2))->Repetitions(nuv::bench::runs(3))->ReportAggregatesOnly(true);

}  // namespace
