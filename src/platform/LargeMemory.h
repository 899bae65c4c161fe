#pragma once

#include <cstddef>
#include <memory>

namespace platform {

// Memory for buffers of many megabytes (whole texts). It comes in large pages where the
// system offers them, which makes the first touch of each part of it many times cheaper than
// with ordinary pages; it is not cleared for the caller. Throws std::bad_alloc.
void* AllocateLarge(std::size_t bytes);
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

} // namespace platform
