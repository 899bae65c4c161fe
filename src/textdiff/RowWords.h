#pragma once

#include <cstdint>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace textdiff {

// One word of a bit-parallel row step of the edit graph, with the carry of the words before:
// the sum of a and b plus carry; carry becomes the carry out.
inline std::uint64_t AddWithCarry(std::uint64_t a, std::uint64_t b, unsigned char& carry)
{
#if defined(__x86_64__)
    unsigned long long sum;
    carry = _addcarry_u64(carry, a, b, &sum);
    return sum;
#else
    const std::uint64_t s1 = a + b;
    const std::uint64_t s = s1 + carry;
    carry = static_cast<unsigned char>((s1 < a) | (s < s1));
    return s;
#endif
}

} // namespace textdiff
