#include "LineClasses.h"

#include "HashUnit.h"

#include <bit>
#include <cstdint>
#include <stdexcept>

namespace textdiff {

namespace {
// spreads CRC bits for the table index (CRCs of near-equal lines differ well, but cheaply mixed anyway)
inline std::size_t mix(std::uint32_t h)
{
    return static_cast<std::size_t>(h * 0x9E3779B1u);
}
} // namespace

TLineClasses::TLineClasses(bool ignoreCase, bool ignoreWhitespace)
    : FIgnoreCase(ignoreCase), FIgnoreWhitespace(ignoreWhitespace), FSlots(1024, Slot{0, 0})
{
}

void TLineClasses::Reserve(std::size_t lines)
{
    // the table itself grows with the distinct lines, which are often far fewer
    FReps.reserve(lines);
}

std::u16string_view TLineClasses::RepText(const Rep& rep) const
{
    if (rep.text)
        return {rep.text, rep.size};
    return std::u16string_view(FArena).substr(rep.arenaOffset, rep.size);
}

void TLineClasses::Grow()
{
    std::vector<Slot> old(FSlots.size() * 2, Slot{0, 0});
    old.swap(FSlots);
    const std::size_t mask = FSlots.size() - 1;
    for (const Slot& s : old) {
        if (!s.classPlusOne)
            continue;
        std::size_t i = mix(s.hash) & mask;
        while (FSlots[i].classPlusOne)
            i = (i + 1) & mask;
        FSlots[i] = s;
    }
}

std::uint32_t TLineClasses::Add(std::u16string_view line)
{
    const std::u16string_view text = NormalizeLine(line, FIgnoreCase, FIgnoreWhitespace, FScratch);
    const std::uint32_t hash = Crc32OfChars(text, static_cast<std::ptrdiff_t>(text.size()));
    const std::size_t mask = FSlots.size() - 1;
    std::size_t i = mix(hash) & mask;
    for (; FSlots[i].classPlusOne; i = (i + 1) & mask) {
        const Slot& s = FSlots[i];
        if (s.hash == hash && RepText(FReps[s.classPlusOne - 1]) == text)
            return s.classPlusOne - 1;
    }
    const auto cls = static_cast<std::uint32_t>(FReps.size());
    if (text.size() > UINT32_MAX || FArena.size() + text.size() > UINT32_MAX)
        throw std::length_error("a text too large to compare");
    if (text.data() == line.data()) {
        FReps.push_back({line.data(), static_cast<std::uint32_t>(line.size()), 0});
    } else {
        FReps.push_back({nullptr, static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(FArena.size())});
        FArena.append(text);
    }
    FSlots[i] = Slot{hash, cls + 1};
    if (FReps.size() * 2 > FSlots.size())
        Grow();
    return cls;
}

} // namespace textdiff
