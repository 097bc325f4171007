#pragma once
// Working buffers of a grid query (the rows that pass, the sort's keys, ranks and
// permutations) that come from a small per-thread cache of large blocks.
//
// A query over 100,000 rows needs some ten megabytes of such buffers and frees them when it
// ends. Fresh from the allocator they are fresh pages: every query would fault in and zero
// thousands of pages again, which costs more than the sort itself. A freed block of 64 KiB
// or more is kept instead, up to a bound per thread (kScratchCacheBytes), and the next query
// of that thread takes the smallest kept block that fits. Smaller blocks go straight to the
// allocator. The buffers never leave the functions that fill them, so the cache is
// per-thread and needs no lock; a block freed on another thread joins that thread's cache.

#include <cstddef>
#include <vector>

namespace nuv::grid {

// The most bytes of blocks one thread keeps between queries.
inline constexpr std::size_t kScratchCacheBytes = std::size_t{64} << 20;

void* scratch_allocate(std::size_t bytes);
void scratch_free(void* block, std::size_t bytes) noexcept;

// The bytes the calling thread's cache holds now.
std::size_t scratch_cached_bytes();

template <class T>
struct ScratchAllocator {
    using value_type = T;

    ScratchAllocator() = default;
    template <class U>
    ScratchAllocator(const ScratchAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) { return static_cast<T*>(scratch_allocate(count * sizeof(T))); }
    void deallocate(T* block, std::size_t count) noexcept { scratch_free(block, count * sizeof(T)); }

    template <class U>
    bool operator==(const ScratchAllocator<U>&) const noexcept {
        return true;
    }
};

template <class T>
using ScratchVector = std::vector<T, ScratchAllocator<T>>;

}  // namespace nuv::grid
