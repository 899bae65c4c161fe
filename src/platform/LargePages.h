#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace platform {

// Asks the system to back a large block (a few MiB or more) with large pages where it can:
// one page fault for 2 MiB instead of 512, which is most of the cost of filling fresh memory
// on a virtual machine. Small blocks are left alone; the content is never changed. Best called
// before the block is first written.
void AdviseLargePages(void* p, std::size_t bytes);

// The same for a block that is about to be written whole: its pages are also made ready in one
// call instead of one page fault each. Small blocks too.
void PrepareBlock(void* p, std::size_t bytes);

// reserve(n) on a vector whose elements are then written in order, with the advice above
template <class T> void ReserveLarge(std::vector<T>& v, std::size_t n)
{
    v.reserve(n);
    AdviseLargePages(v.data(), v.capacity() * sizeof(T));
}

// Memory for buffers of many megabytes (whole texts). It comes in large pages where the
// system offers them, which makes the first touch of each part of it many times cheaper than
// with ordinary pages; it is not cleared for the caller. Throws std::bad_alloc.
void* AllocateLarge(std::size_t bytes);
// The same, cleared as calloc clears: a block from 2 MiB on comes from the system, whose pages
// are made (zeros) only where first touched, so a table that is looked up at random costs only
// the pages it uses, in large pages. For tables that are read before they are written.
void* AllocateLargeZeroed(std::size_t bytes);
// frees a block of AllocateLarge or AllocateLargeZeroed
void FreeLarge(void* memory, std::size_t bytes) noexcept;

struct LargeMemoryDeleter {
    std::size_t bytes = 0;
    void operator()(void* memory) const noexcept { FreeLarge(memory, bytes); }
};

// count elements of a trivial type T, uninitialised
template <class T> using LargeArray = std::unique_ptr<T[], LargeMemoryDeleter>;

template <class T> LargeArray<T> AllocateLargeArray(std::size_t count)
{
    const std::size_t bytes = count * sizeof(T);
    return LargeArray<T>(static_cast<T*>(AllocateLarge(bytes)), LargeMemoryDeleter{bytes});
}

// count elements of a trivial type T whose bytes are all zero
template <class T> LargeArray<T> AllocateLargeZeroedArray(std::size_t count)
{
    if (count > SIZE_MAX / sizeof(T))
        throw std::bad_alloc();
    const std::size_t bytes = count * sizeof(T);
    return LargeArray<T>(static_cast<T*>(AllocateLargeZeroed(bytes)), LargeMemoryDeleter{bytes});
}

// A table of zeros that is looked up at random and may be mostly unused (per value of a
// text): from 128 KiB on it gets pages of its own from the system, made only where first
// touched, where the C library's heap could hand out used memory that calloc then clears
// whole. Throws std::bad_alloc.
void* AllocateSparseZeroed(std::size_t bytes);
// frees a block of AllocateSparseZeroed
void FreeSparse(void* memory, std::size_t bytes) noexcept;

struct SparseMemoryDeleter {
    std::size_t bytes = 0;
    void operator()(void* memory) const noexcept { FreeSparse(memory, bytes); }
};

template <class T> using SparseArray = std::unique_ptr<T[], SparseMemoryDeleter>;

// count elements of a trivial type T whose bytes are all zero
template <class T> SparseArray<T> AllocateSparseZeroedArray(std::size_t count)
{
    if (count > SIZE_MAX / sizeof(T))
        throw std::bad_alloc();
    const std::size_t bytes = count * sizeof(T);
    return SparseArray<T>(static_cast<T*>(AllocateSparseZeroed(bytes)), SparseMemoryDeleter{bytes});
}

// The first bytes bytes of the regular file open as fd, mapped read-only: its pages are the
// system's cache of the file, so nothing is copied and no fresh memory is cleared. Null when it
// cannot be mapped (the caller reads it instead). Should the file shrink while it is mapped, or
// a part of it fail to read, the pages that are lost read as zeros instead of ending the program
// (SIGBUS), and MappedBytesLost tells. The file may be closed once it is mapped.
std::shared_ptr<const char[]> MapFileBytes(int fd, std::size_t bytes);
// Whether a mapping of MapFileBytes (its start) has lost pages so far.
bool MappedBytesLost(const void* start);

} // namespace platform
