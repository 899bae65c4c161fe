#include "LargePages.h"

#include <signal.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace platform {

namespace {

constexpr std::uintptr_t Page = 4096;
constexpr std::size_t HugePage = std::size_t{2} << 20;
// A block the caller may fill only in part (a vector's reserve) is advised from this size on:
// its last large page, where the filling stops, costs up to 2 MiB that nobody writes, which
// matters less the larger the block.
constexpr std::size_t AdviseFrom = std::size_t{8} << 20;
// AllocateLarge maps blocks of this size on: they are written whole, so their large pages are
// all used; below it no large page fits, and the ordinary allocator serves.
constexpr std::size_t MapFrom = HugePage;

// madvise takes whole pages: calls it on the ones that lie entirely inside the block
void AdviseWholePages(void* p, std::size_t bytes, int advice)
{
    const auto start = (reinterpret_cast<std::uintptr_t>(p) + Page - 1) & ~(Page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(Page - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, advice); // advice only: errors do not matter
}

// The part of a block of AllocateLarge in large pages: those it fills, and the last one too
// when the block fills at least seven eighths of it (the rest then goes in ordinary pages).
std::size_t LargePart(std::size_t bytes)
{
    return (bytes + HugePage / 8) / HugePage * HugePage;
}

// What AllocateLarge maps for a block: whole pages, and whole large pages where LargePart
// reaches past the block's end.
std::size_t MappedSize(std::size_t bytes)
{
    return std::max((bytes + Page - 1) & ~(Page - 1), LargePart(bytes));
}

} // namespace

void AdviseLargePages(void* p, std::size_t bytes)
{
    if (p && bytes >= AdviseFrom)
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

namespace {

// a block of MapFrom bytes or more in pages of its own, from a large page's start on
void* MapLarge(std::size_t bytes)
{
    // a large page more than needed, so that the start can be aligned to one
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
    // a hint: ordinary pages still work
    if (const std::size_t large = LargePart(bytes))
        ::madvise(reinterpret_cast<void*>(aligned), large, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

} // namespace

namespace {

constexpr std::size_t SparseMapFrom = std::size_t{128} << 10;

// a small block from the C library's heap, cleared or not
void* HeapBlock(std::size_t bytes, bool zeroed)
{
    const std::size_t size = bytes == 0 ? 1 : bytes;
    void* memory = zeroed ? std::calloc(size, 1) : std::malloc(size);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

} // namespace

void* AllocateLarge(std::size_t bytes)
{
    return bytes >= MapFrom ? MapLarge(bytes) : HeapBlock(bytes, false);
}

void* AllocateLargeZeroed(std::size_t bytes)
{
    // the system's fresh pages are zeros
    return bytes >= MapFrom ? MapLarge(bytes) : HeapBlock(bytes, true);
}

void* AllocateSparseZeroed(std::size_t bytes)
{
    if (bytes < SparseMapFrom)
        return HeapBlock(bytes, true);
    void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    return mapped;
}

void FreeSparse(void* memory, std::size_t bytes) noexcept
{
    if (!memory)
        return;
    if (bytes < SparseMapFrom)
        std::free(memory);
    else
        ::munmap(memory, bytes);
}

void FreeLarge(void* memory, std::size_t bytes) noexcept
{
    if (!memory)
        return;
    if (bytes < MapFrom)
        std::free(memory);
    else
        ::munmap(memory, MappedSize(bytes));
}

namespace {

// The mappings of files that are in use, for the handler of SIGBUS: a page of a file that
// shrank under its mapping (or could not be read) is replaced by a page of zeros.
struct MappedRange {
    std::atomic<std::uintptr_t> start{0}; // 0: a free entry
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> lost{false};
};
constexpr std::size_t MaxMappings = 64;
MappedRange mappedRanges[MaxMappings];
struct sigaction previousBusAction;

void onBusError(int signal, siginfo_t* info, void* context)
{
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (MappedRange& range : mappedRanges) {
        if (info->si_code <= 0) // sent by a process, not a fault
            break;
        const std::uintptr_t start = range.start.load(std::memory_order_acquire);
        const std::uintptr_t end = range.end.load(std::memory_order_relaxed);
        if (start == 0 || at < start || at >= end)
            continue;
        // zeros from that page to the end of the mapping: the file has no more bytes there
        const std::uintptr_t page = at & ~(Page - 1);
        if (::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                   0) != MAP_FAILED) {
            range.lost.store(true, std::memory_order_relaxed);
            return; // the read is made again, and finds zeros
        }
        break;
    }
    // not one of these mappings: as the program would have had it without this handler
    if (previousBusAction.sa_flags & SA_SIGINFO) {
        previousBusAction.sa_sigaction(signal, info, context);
    } else if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN) {
        previousBusAction.sa_handler(signal);
    } else {
        ::signal(SIGBUS, SIG_DFL); // the fault comes again and takes the default action
    }
}

bool installBusHandler()
{
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, &previousBusAction) == 0;
}

MappedRange* findRange(const void* start)
{
    const auto at = reinterpret_cast<std::uintptr_t>(start);
    for (MappedRange& range : mappedRanges)
        if (range.start.load(std::memory_order_acquire) == at)
            return &range;
    return nullptr;
}

} // namespace

std::shared_ptr<const char[]> MapFileBytes(int fd, std::size_t bytes)
{
    static const bool handled = installBusHandler();
    if (!handled || fd < 0 || bytes == 0)
        return nullptr;
    // an entry for it first: no mapping goes unguarded
    static std::mutex entries;
    MappedRange* range = nullptr;
    {
        const std::lock_guard lock(entries);
        for (MappedRange& r : mappedRanges)
            if (r.end.load(std::memory_order_relaxed) == 0) {
                range = &r;
                range->end.store(1, std::memory_order_relaxed); // taken
                break;
            }
    }
    if (!range)
        return nullptr;
    const std::size_t length = (bytes + Page - 1) & ~(Page - 1);
    // the pages that the cache holds are entered at once, not one fault at a time
    void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapped == MAP_FAILED) {
        range->end.store(0, std::memory_order_release);
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    range->lost.store(false, std::memory_order_relaxed);
    range->end.store(start + length, std::memory_order_relaxed);
    range->start.store(start, std::memory_order_release);
    return std::shared_ptr<const char[]>(static_cast<const char*>(mapped), [range, length](const char* p) {
        range->start.store(0, std::memory_order_release);
        ::munmap(const_cast<char*>(p), length);
        range->end.store(0, std::memory_order_release); // free again
    });
}

bool MappedBytesLost(const void* start)
{
    const MappedRange* range = findRange(start);
    return range && range->lost.load(std::memory_order_relaxed);
}

} // namespace platform
