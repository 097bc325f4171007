/*
 * Replaces the global operator new and delete so that allocations add to two process-wide totals,
 * which become benchmark figures. An AllocationReport takes the totals when it is built and
 * subtracts them when it is destroyed, so its scope must enclose the timed loop, and allocations
 * by other threads in that span count too. The rest reads memory from /proc, cuts runs down in
 * quick mode and summarises round trips.
 */
#include "bench_support.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

namespace {
// Both totals only grow, as no delete subtracts from them: they tell what was requested, not what
// is held.
std::atomic<std::uint64_t> g_count{0};
std::atomic<std::uint64_t> g_bytes{0};

// Returns null on failure; the throwing forms of new pass the result through checked, the nothrow
// forms hand it on.
void* counted_allocation(std::size_t size, std::size_t alignment = 0) noexcept {
    g_count.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(size, std::memory_order_relaxed);
    // malloc(0) may return null, which checked would take for a lack of memory.
    if (size == 0) size = 1;
    if (alignment == 0) return std::malloc(size);
    // aligned_alloc wants a multiple of the alignment: 100 bytes at 64 become 128, while the total
    // above took 100.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* checked(void* p) {
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

// Every replaceable form of operator new and delete, so that no allocation escapes the
// count and every block is freed by the allocator that made it.
void* operator new(std::size_t n) { return checked(counted_allocation(n)); }
void* operator new[](std::size_t n) { return checked(counted_allocation(n)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted_allocation(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted_allocation(n); }
void* operator new(std::size_t n, std::align_val_t a) {
    return checked(counted_allocation(n, static_cast<std::size_t>(a)));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return checked(counted_allocation(n, static_cast<std::size_t>(a)));
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return counted_allocation(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return counted_allocation(n, static_cast<std::size_t>(a));
}
// free takes null and blocks from malloc and aligned_alloc alike, so the delete forms can ignore
// size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace nuv::bench {

long memory_kib(std::string_view field, pid_t pid) {
    std::ifstream status(pid == 0 ? std::string("/proc/self/status") : "/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // The colon must follow the name directly, so a longer field with the same start does not
    // match. A file that did not open ends the loop at once.
    while (std::getline(status, line))
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::atol(line.c_str() + field.size() + 1);
    return 0;
}

AllocationCount allocations() {
    return {g_count.load(std::memory_order_relaxed), g_bytes.load(std::memory_order_relaxed)};
}

AllocationReport::AllocationReport(benchmark::State& state) : state_(state), start_(allocations()) {}

AllocationReport::~AllocationReport() {
    // Read first, so that the counters added below do not count their own allocations.
    const AllocationCount end = allocations();
    // A loop that never ran divides by 1 instead of 0.
    const auto iterations = static_cast<double>(state_.iterations() ? state_.iterations() : 1);
    state_.counters["allocs"] = static_cast<double>(end.count - start_.count) / iterations;
    state_.counters["alloc_bytes"] = static_cast<double>(end.bytes - start_.bytes) / iterations;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The peak covers the process's whole life, so an earlier benchmark may have set it.
    state_.counters["peak_rss_kib"] = static_cast<double>(usage.ru_maxrss);
}

bool quick() {
    // Read once, at the first call; later changes to the environment have no effect.
    static const bool quick = [] {
        const char* set = std::getenv("NUV_BENCH_QUICK");
        return set && *set == '1';
    }();
    return quick;
}

int runs(int count) { return quick() ? 1 : count; }

void report_round_trips(benchmark::State& state, std::vector<double> trips, const std::string& name) {
    std::sort(trips.begin(), trips.end());
    state.counters[name + "_count"] = static_cast<double>(trips.size());
    if (trips.empty()) return;
    state.counters[name + "_median_ms"] = trips[trips.size() / 2];
    // Below 100 trips this is the last element, the same as the maximum: 20 trips give index 19,
    // 200 give 198.
    state.counters[name + "_p99_ms"] = trips[trips.size() * 99 / 100];
    state.counters[name + "_max_ms"] = trips.back();
}

}  // namespace nuv::bench
