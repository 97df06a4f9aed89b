#include "core/util/LargeBlocks.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace corvane::largeblocks {

namespace {

constexpr std::size_t keptFrom = std::size_t(256) << 10;
// From a huge page on, a block is mapped on huge pages. Below, it is
// malloc's, which may hand back memory the process has touched already:
// rounding it up to a huge page would make the system zero, and a virtual
// machine's host back, memory never used.
constexpr std::size_t hugePage = std::size_t(2) << 20;
constexpr std::size_t smallPage = std::size_t(4) << 10;
// malloc may hand back a used block, which calloc must then clear.
constexpr std::size_t zeroedMappedFrom = std::size_t(64) << 10;
// Given-back blocks kept for the next asker: the same large arrays are made
// again on each new merge of a list, and memory already touched costs
// nothing to reuse, where fresh pages cost a fault each.
constexpr std::size_t keptAtMost = std::size_t(64) << 20;

std::size_t blockSize(std::size_t bytes) {
    const std::size_t page = bytes >= hugePage ? hugePage : smallPage;
    return (bytes + page - 1) & ~(page - 1);
}

void* fromMalloc(std::size_t bytes) {
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (!block)
        throw std::bad_alloc();
    return block;
}

#ifdef __linux__

// A block's size as it was made: a huge page's multiple when mapped.
struct Block {
    void* start = nullptr;
    std::size_t size = 0;
    bool mapped = false;
};

struct Pool {
    std::mutex mutex;
    // Every block of the pool handed out, by its start.
    std::unordered_map<void*, Block> live;
    std::vector<Block> kept;
    std::size_t keptBytes = 0;
};

void dispose(const Block& block) noexcept {
    if (block.mapped)
        munmap(block.start, block.size);
    else
        std::free(block.start);
}

Pool& pool() {
    // Never destroyed: blocks may be given back during the exit.
    static Pool* const made = new Pool;
    return *made;
}

void* mapped(std::size_t size) {
    // One huge page more than needed, so that the block can start on a huge page's boundary.
    void* raw = mmap(nullptr, size + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto rawStart = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = (rawStart + hugePage - 1) & ~std::uintptr_t(hugePage - 1);
    if (start > rawStart)
        munmap(raw, start - rawStart);
    const std::uintptr_t end = start + size;
    if (const std::uintptr_t rawEnd = rawStart + size + hugePage; rawEnd > end)
        munmap(reinterpret_cast<void*>(end), rawEnd - end);
    // Only advice: without huge pages the block works the same.
    madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}

#endif

} // namespace

void* allocate(std::size_t bytes) {
#ifdef __linux__
    if (bytes >= keptFrom) {
        const std::size_t size = blockSize(bytes);
        Pool& p = pool();
        {
            const std::lock_guard lock(p.mutex);
            // The smallest kept block that fits without wasting a quarter of itself.
            auto best = p.kept.end();
            for (auto it = p.kept.begin(); it != p.kept.end(); ++it)
                if (it->size >= size && it->size - size <= it->size / 4 &&
                    (best == p.kept.end() || it->size < best->size))
                    best = it;
            if (best != p.kept.end()) {
                const Block block = *best;
                p.live.emplace(block.start, block);
                p.keptBytes -= block.size;
                p.kept.erase(best);
                return block.start;
            }
        }
        const bool huge = size >= hugePage;
        const Block block{huge ? mapped(size) : fromMalloc(size), size, huge};
        try {
            const std::lock_guard lock(p.mutex);
            p.live.emplace(block.start, block);
        } catch (...) {
            dispose(block);
            throw;
        }
        return block.start;
    }
#endif
    return fromMalloc(bytes);
}

void release(void* block, std::size_t bytes) noexcept {
    if (!block)
        return;
#ifdef __linux__
    if (bytes >= keptFrom) {
        Pool& p = pool();
        Block given{block, blockSize(bytes), blockSize(bytes) >= hugePage};
        {
            const std::lock_guard lock(p.mutex);
            if (const auto found = p.live.find(block); found != p.live.end()) {
                given = found->second;
                p.live.erase(found);
            }
            if (p.keptBytes + given.size <= keptAtMost) {
                try {
                    p.kept.push_back(given);
                    p.keptBytes += given.size;
                    return;
                } catch (...) {
                    // Without room to keep it, the block goes back.
                }
            }
        }
        dispose(given);
        return;
    }
#endif
    std::free(block);
}

void* allocateZeroed(std::size_t bytes) {
#ifdef __linux__
    if (bytes >= zeroedMappedFrom) {
        void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
        return block;
    }
#endif
    void* block = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void releaseZeroed(void* block, std::size_t bytes) noexcept {
    if (!block)
        return;
#ifdef __linux__
    if (bytes >= zeroedMappedFrom) {
        munmap(block, bytes);
        return;
    }
#endif
    std::free(block);
}

} // namespace corvane::largeblocks
