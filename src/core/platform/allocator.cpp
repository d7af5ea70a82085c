#include "core/platform/allocator.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#endif

void UseHugePagesForTheHeap()
{
    // A sanitizer's allocator is not the C library's: nothing to tune.
#if defined(__GLIBC__) && defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
    // Address space at the start of the heap that the allocations of a large
    // build fit in; what lies beyond it is served in small pages as before.
    constexpr std::size_t kReserve = std::size_t(512) << 20;
    // The largest the C library takes (32 MiB on 64-bit systems).
    constexpr int kMmapThreshold = 32 << 20;
    // For memory profilers, which count the reserve as used.
    if (std::getenv("QF_NO_HUGE_PAGES"))
        return;
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    // One block from the heap itself (not a mapping of its own), given back
    // at once: the heap then spans it, untouched, and keeps it.
    mallopt(M_TRIM_THRESHOLD, int(2 * kReserve));
    mallopt(M_MMAP_MAX, 0);
    void *block = std::malloc(kReserve);
    mallopt(M_MMAP_MAX, 65536); // the C library's default
    // Setting the trim threshold fixes the mapping threshold at its small
    // default: every buffer of a document's size would be a mapping of its
    // own, faulted in afresh each time and, with a batch's threads, fought
    // over in the kernel. Such buffers come from the heap instead.
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    if (!block)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to = (start + kReserve) & ~(kHugePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
    std::free(block);
#endif
}
