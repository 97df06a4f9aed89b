#pragma once

#include <QtGlobal>

#include <cstdint>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace corvane {

namespace pages {

// The advice given for the whole pages of `page` bytes inside the range.
inline void adviseWhole(const void* data, qsizetype bytes, std::uintptr_t page, int advice) {
#if __has_include(<sys/mman.h>)
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t last = (start + std::uintptr_t(bytes)) & ~(page - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, advice);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
    Q_UNUSED(page);
    Q_UNUSED(advice);
#endif
}

} // namespace pages

// A large library's index runs to hundreds of megabytes, read at random: fresh
// memory touched a small page at a time, and addresses translated a small
// page at a time, cost more than the work done there. Large pages are asked
// for, where the system offers them, for the whole pages inside the range.
inline void adviseLargePages(const void* data, qsizetype bytes) {
#if defined(MADV_HUGEPAGE)
    pages::adviseWhole(data, bytes, std::uintptr_t(2) << 20, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

// Fresh memory is given its pages at first touch, each a wait on the system
// that can cost more than the work that fills it: a range about to be filled
// is given them at once, on a thread that has nothing better to do. Its
// contents are left as they are.
inline void populatePages(const void* data, qsizetype bytes) {
#if defined(MADV_POPULATE_WRITE)
    pages::adviseWhole(data, bytes, std::uintptr_t(sysconf(_SC_PAGESIZE)), MADV_POPULATE_WRITE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

} // namespace corvane
