#include "LargePages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace platform {

namespace {

constexpr std::uintptr_t Page = 4096;
constexpr std::size_t HugePage = std::size_t{2} << 20;
// below this, a few faults more do not matter, and the ordinary allocator serves
constexpr std::size_t LargeFrom = std::size_t{4} << 20;

// madvise takes whole pages: calls it on the ones that lie entirely inside the block
void AdviseWholePages(void* p, std::size_t bytes, int advice)
{
    const auto start = (reinterpret_cast<std::uintptr_t>(p) + Page - 1) & ~(Page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(Page - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, advice); // advice only: errors do not matter
}

std::size_t MappedSize(std::size_t bytes)
{
    return (bytes + HugePage - 1) / HugePage * HugePage;
}

} // namespace

void AdviseLargePages(void* p, std::size_t bytes)
{
    if (p && bytes >= LargeFrom)
        AdviseWholePages(p, bytes, MADV_HUGEPAGE);
}

void PrepareBlock(void* p, std::size_t bytes)
{
    constexpr std::size_t From = std::size_t(64) << 10;
    if (!p || bytes < From)
        return;
    AdviseLargePages(p, bytes);
    AdviseWholePages(p, bytes, MADV_POPULATE_WRITE); // fails harmlessly before Linux 5.14
}

void* AllocateLarge(std::size_t bytes)
{
    if (bytes < LargeFrom) {
        void* memory = std::malloc(bytes == 0 ? 1 : bytes);
        if (!memory)
            throw std::bad_alloc();
        return memory;
    }
    // one huge page more than asked, so that the start can be aligned to a huge page
    const std::size_t size = MappedSize(bytes);
    void* mapped = ::mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + HugePage - 1) / HugePage * HugePage;
    if (aligned > start)
        ::munmap(mapped, aligned - start);
    if (const std::size_t tail = start + size + HugePage - (aligned + size))
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    AdviseLargePages(reinterpret_cast<void*>(aligned), size); // a hint: ordinary pages still work
    return reinterpret_cast<void*>(aligned);
}

void FreeLarge(void* memory, std::size_t bytes) noexcept
{
    if (!memory)
        return;
    if (bytes < LargeFrom)
        std::free(memory);
    else
        ::munmap(memory, MappedSize(bytes));
}

} // namespace platform
