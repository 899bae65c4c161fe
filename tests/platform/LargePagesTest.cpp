// Blocks for large tables: all of a block can be written, and a cleared block reads as zeros
// whatever was freed before it.

#include "platform/LargePages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

TEST(LargePages, BlocksAreWholeAndClearedBlocksAreZeros)
{
    constexpr std::size_t MiB = std::size_t{1} << 20;
    const std::size_t sizes[] = {
        1,
        4096,
        2 * MiB - 1,
        2 * MiB,
        2 * MiB + 1,           // around the first large page
        4'000'004,             // most of two large pages: both are used
        2 * MiB + MiB / 4 + 1, // just past one and an eighth
        2 * MiB + MiB / 4 - 1, // just short of it
        9 * MiB + 12345,
    };
    for (const std::size_t size : sizes) {
        char* used = static_cast<char*>(platform::AllocateLarge(size));
        std::memset(used, 0xAB, size); // every byte is the caller's
        platform::FreeLarge(used, size);
        const platform::LargeArray<unsigned char> zeroed = platform::AllocateLargeZeroedArray<unsigned char>(size);
        EXPECT_TRUE(std::all_of(zeroed.get(), zeroed.get() + size, [](unsigned char b) { return b == 0; })) << size;
        zeroed[size - 1] = 1;
        zeroed[0] = 1;
    }
    EXPECT_THROW(platform::AllocateLargeZeroedArray<std::uint64_t>(SIZE_MAX / 4), std::bad_alloc);
}
