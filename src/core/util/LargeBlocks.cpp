#include "core/util/LargeBlocks.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace corvane::largeblocks {

namespace {

// Below a huge page a block is malloc's: rounding it up would make the
// system zero, and a virtual machine's host back, memory never used.
constexpr std::size_t mappedFrom = std::size_t(2) << 20;
// malloc may hand back a used block, which calloc must then clear.
constexpr std::size_t zeroedMappedFrom = std::size_t(64) << 10;
constexpr std::size_t hugePage = std::size_t(2) << 20;

std::size_t mappedSize(std::size_t bytes) {
    return (bytes + hugePage - 1) & ~(hugePage - 1);
}

void* fromMalloc(std::size_t bytes) {
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (!block)
        throw std::bad_alloc();
    return block;
}

} // namespace

void* allocate(std::size_t bytes) {
#ifdef __linux__
    if (bytes >= mappedFrom) {
        const std::size_t size = mappedSize(bytes);
        // One huge page more than needed, so that the block can start on a huge page's boundary.
        void* raw =
            mmap(nullptr, size + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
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
    return fromMalloc(bytes);
}

void release(void* block, std::size_t bytes) noexcept {
    if (!block)
        return;
#ifdef __linux__
    if (bytes >= mappedFrom) {
        munmap(block, mappedSize(bytes));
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
