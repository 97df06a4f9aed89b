#pragma once

#include <cstddef>
#include <vector>

namespace corvane {

// Memory for large arrays built in one go, such as the rows of a library of
// 100,000 games: on virtual machines the first touch of each fresh 4 KiB
// page can cost more than filling it. Blocks of 256 KiB or more are kept
// when given back, for the next asker of about their size; from 2 MiB they
// are mapped on their own, on huge pages where the system grants them.
namespace largeblocks {
void* allocate(std::size_t bytes);
void release(void* block, std::size_t bytes) noexcept;
// Zeroed memory for sparse use: a large block is mapped without touching
// it, so only the pages written ever cost anything.
void* allocateZeroed(std::size_t bytes);
void releaseZeroed(void* block, std::size_t bytes) noexcept;
} // namespace largeblocks

template <class T> struct LargeBlockAllocator {
    using value_type = T;

    LargeBlockAllocator() = default;
    template <class U> LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(largeblocks::allocate(n * sizeof(T))); }
    void deallocate(T* block, std::size_t n) noexcept { largeblocks::release(block, n * sizeof(T)); }

    template <class U> bool operator==(const LargeBlockAllocator<U>&) const noexcept { return true; }
};

// Reserve what it will hold: the reserve is only address space until written.
template <class T> using LargeVector = std::vector<T, LargeBlockAllocator<T>>;

} // namespace corvane
