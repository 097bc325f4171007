#include "grid/scratch.hpp"

#include <new>

namespace nuv::grid {

namespace {

// Blocks from this size on carry a header with their capacity and may be kept.
constexpr std::size_t kCachedFrom = std::size_t{64} << 10;
// A kept block serves a request of at least a quarter of its size, so that one large block
// is not tied up by a small buffer while the large one it could serve is allocated afresh.
constexpr std::size_t kLargestFit = 4;

struct alignas(std::max_align_t) Header {
    std::size_t capacity;  // the bytes after the header
};

Header* header_of(void* block) { return static_cast<Header*>(block) - 1; }

class BlockCache {
public:
    BlockCache() = default;
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;
    ~BlockCache() {
        for (Header* header : blocks_) ::operator delete(header);
    }

    void* take(std::size_t bytes) {
        auto best = blocks_.end();
        for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
            const std::size_t capacity = (*it)->capacity;
            if (capacity >= bytes && capacity / kLargestFit <= bytes &&
                (best == blocks_.end() || capacity < (*best)->capacity))
                best = it;
        }
        if (best == blocks_.end()) {
            auto* header = static_cast<Header*>(::operator new(sizeof(Header) + bytes));
            header->capacity = bytes;
            return header + 1;
        }
        Header* header = *best;
        blocks_.erase(best);
        held_ -= header->capacity;
        return header + 1;
    }

    void give(Header* header) noexcept {
        if (held_ + header->capacity <= kScratchCacheBytes && blocks_.size() < blocks_.capacity()) {
            blocks_.push_back(header);
            held_ += header->capacity;
            return;
        }
        ::operator delete(header);
    }

    std::size_t held() const { return held_; }

    // Room for the block list made once, so that keeping a block never allocates.
    void reserve() {
        if (blocks_.capacity() == 0) blocks_.reserve(kScratchCacheBytes / kCachedFrom);
    }

private:
    std::vector<Header*> blocks_;
    std::size_t held_ = 0;
};

BlockCache& cache() {
    thread_local BlockCache blocks;
    return blocks;
}

}  // namespace

void* scratch_allocate(std::size_t bytes) {
    if (bytes < kCachedFrom) return ::operator new(bytes);
    BlockCache& blocks = cache();
    blocks.reserve();
    return blocks.take(bytes);
}

void scratch_free(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (bytes < kCachedFrom) {
        ::operator delete(block);
        return;
    }
    cache().give(header_of(block));
}

std::size_t scratch_cached_bytes() { return cache().held(); }

}  // namespace nuv::grid
