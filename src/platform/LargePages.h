#pragma once

#include <cstddef>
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

} // namespace platform
