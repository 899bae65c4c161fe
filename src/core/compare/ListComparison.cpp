#include "core/compare/ListComparison.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace core {

ListComparison CompareAsLists(std::span<const std::uint32_t> classes1, std::span<const std::uint32_t> classes2)
{
    ListComparison lists;
    std::uint32_t top = 0;
    for (std::uint32_t c : classes1)
        top = std::max(top, c);
    for (std::uint32_t c : classes2)
        top = std::max(top, c);
    if (classes1.empty() && classes2.empty())
        return lists;
    if (top >= classes1.size() + classes2.size())
        throw std::invalid_argument("CompareAsLists: class numbers are not line classes");
    struct Counts {
        std::uint32_t in1 = 0, in2 = 0;
    };
    std::vector<Counts> counts(std::size_t(top) + 1);
    for (std::uint32_t c : classes1)
        ++counts[c].in1;
    for (std::uint32_t c : classes2)
        ++counts[c].in2;
    // a class is listed at its first line, and then marked done by clearing its counts
    for (std::size_t i = 0; i < classes1.size(); ++i) {
        Counts& n = counts[classes1[i]];
        if (n.in1 == 0)
            continue;
        const std::uint32_t both = std::min(n.in1, n.in2);
        const auto line = static_cast<std::uint32_t>(i);
        if (both) {
            lists.inBoth.push_back({line, both});
            lists.linesInBoth += both;
        }
        if (n.in1 > both) {
            lists.onlyIn1.push_back({line, n.in1 - both});
            lists.linesOnlyIn1 += n.in1 - both;
        }
        n.in2 -= both;
        n.in1 = 0;
    }
    for (std::size_t i = 0; i < classes2.size(); ++i) {
        Counts& n = counts[classes2[i]];
        if (n.in2 == 0)
            continue;
        lists.onlyIn2.push_back({static_cast<std::uint32_t>(i), n.in2});
        lists.linesOnlyIn2 += n.in2;
        n.in2 = 0;
    }
    return lists;
}

ListComparison CompareAsLists(TextComparison& comparison)
{
    comparison.PrepareClasses();
    return CompareAsLists(comparison.Classes(0), comparison.Classes(1));
}

} // namespace core
