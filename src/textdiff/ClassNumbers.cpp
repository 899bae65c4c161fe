#include "ClassNumbers.h"

#include <algorithm>
#include <unordered_map>

namespace textdiff {

TClassNumbers NumberClasses(const std::uint32_t* a, std::size_t size1, const std::uint32_t* b, std::size_t size2,
                            std::vector<std::uint32_t>& own1, std::vector<std::uint32_t>& own2)
{
    std::uint32_t largest = 0;
    for (std::size_t i = 0; i < size1; ++i)
        largest = std::max(largest, a[i]);
    for (std::size_t j = 0; j < size2; ++j)
        largest = std::max(largest, b[j]);
    const std::size_t total = size1 + size2;
    if (ValuesAreClassNumbers(largest, total)) {
        if (own1.data() != a)
            own1.clear();
        if (own2.data() != b)
            own2.clear();
        return {a, b, static_cast<std::size_t>(largest) + 1};
    }
    // sparse values: numbered in order of appearance, first list first
    std::unordered_map<std::uint32_t, std::uint32_t> numbers;
    numbers.reserve(total);
    const auto number = [&numbers](const std::uint32_t* values, std::size_t size, std::vector<std::uint32_t>& own) {
        if (own.data() != values)
            own.resize(size);
        for (std::size_t i = 0; i < size; ++i)
            own[i] = numbers.try_emplace(values[i], static_cast<std::uint32_t>(numbers.size())).first->second;
    };
    number(a, size1, own1);
    number(b, size2, own2);
    return {own1.data(), own2.data(), numbers.size()};
}

} // namespace textdiff
