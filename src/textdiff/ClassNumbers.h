#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace textdiff {

// Dense class numbers for the values of two lists, for tables indexed by class: two positions
// have the same number exactly when their values are equal.
struct TClassNumbers {
    const std::uint32_t* class1 = nullptr; // by position of each list
    const std::uint32_t* class2 = nullptr;
    std::size_t count = 0; // the numbers are below this
};

// Whether values up to largest, on total positions, can serve as class numbers as they stand:
// a table indexed by them is not much larger than one per position. The line classes of
// TLineClasses always can (0 .. the number of distinct lines - 1).
inline bool ValuesAreClassNumbers(std::uint32_t largest, std::size_t total)
{
    return largest <= 2 * total + 1024;
}

// The values themselves where they can serve; otherwise numbers in order of first appearance,
// made in own1 and own2 (which may be the lists themselves: numbered in place).
TClassNumbers NumberClasses(const std::uint32_t* a, std::size_t size1, const std::uint32_t* b, std::size_t size2,
                            std::vector<std::uint32_t>& own1, std::vector<std::uint32_t>& own2);

} // namespace textdiff
