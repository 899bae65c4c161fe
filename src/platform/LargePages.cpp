#include "LargePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

void AdviseLargePages(void* p, std::size_t bytes)
{
    constexpr std::size_t From = std::size_t(4) << 20; // below this, a few faults more do not matter
    constexpr std::uintptr_t Page = 4096;
    if (!p || bytes < From)
        return;
    // madvise takes whole pages: the ones that lie entirely inside the block
    const auto start = (reinterpret_cast<std::uintptr_t>(p) + Page - 1) & ~(Page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(Page - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE); // advice only: errors do not matter
}

void PrepareBlock(void* p, std::size_t bytes)
{
    constexpr std::size_t From = std::size_t(64) << 10;
    constexpr std::uintptr_t Page = 4096;
    if (!p || bytes < From)
        return;
    AdviseLargePages(p, bytes);
    const auto start = (reinterpret_cast<std::uintptr_t>(p) + Page - 1) & ~(Page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(Page - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start,
                  MADV_POPULATE_WRITE); // fails harmlessly before Linux 5.14
}

} // namespace platform
