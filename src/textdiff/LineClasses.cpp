#include "LineClasses.h"

#include "HashUnit.h"

#include "platform/LargePages.h"

#include <libdeflate.h>

#include <bit>
#include <cstdint>
#include <stdexcept>

namespace textdiff {

TLineClasses::TLineClasses(bool ignoreCase, bool ignoreWhitespace)
    : TLineClasses(TLineOptions{.ignoreCase = ignoreCase, .ignoreAllSpace = ignoreWhitespace})
{
}

TLineClasses::TLineClasses(const TLineOptions& options)
    : FOptions(options), FSlots(platform::AllocateLargeZeroedArray<Slot>(1024)), FSlotCount(1024)
{
}

void TLineClasses::Reserve(std::size_t lines)
{
    platform::ReserveLarge(FReps, lines);
    // A table for as many lines as there are (it grows once more only when more than half of
    // them are distinct) instead of doubling from a small one: no rehashing, and fewer fresh
    // pages. Its pages are zeroed by the system when first touched, so a text with few
    // distinct lines touches few of them.
    if (lines > FSlotCount / 2 && FReps.empty()) {
        const std::size_t count = std::bit_ceil(lines);
        FSlots = platform::AllocateLargeZeroedArray<Slot>(count);
        FSlotCount = count;
    }
}

std::u16string_view TLineClasses::RepText(const Rep& rep) const
{
    if (rep.text)
        return {static_cast<const char16_t*>(rep.text), rep.size};
    return std::u16string_view(FArena).substr(rep.arenaOffset, rep.size);
}

void TLineClasses::Grow()
{
    const std::size_t oldCount = FSlotCount;
    platform::LargeArray<Slot> old = platform::AllocateLargeZeroedArray<Slot>(oldCount * 2);
    old.swap(FSlots);
    FSlotCount = oldCount * 2;
    const std::size_t mask = FSlotCount - 1;
    for (std::size_t k = 0; k < oldCount; ++k) {
        const Slot& s = old[k];
        if (!s.classPlusOne)
            continue;
        std::size_t i = mix(s.hash) & mask;
        while (FSlots[i].classPlusOne)
            i = (i + 1) & mask;
        FSlots[i] = s;
    }
}

std::uint32_t TLineClasses::HashOf(std::u16string_view line) const
{
    return LineHash(line, FOptions);
}

template <class Same> std::uint32_t TLineClasses::Find(std::uint32_t hash, Same same, std::size_t& slot) const
{
    const std::size_t mask = FSlotCount - 1;
    std::size_t i = mix(hash) & mask;
    for (; FSlots[i].classPlusOne; i = (i + 1) & mask) {
        const Slot& s = FSlots[i];
        if (s.hash == hash && same(FReps[s.classPlusOne - 1]))
            return s.classPlusOne - 1;
    }
    slot = i;
    return NoClass;
}

std::uint32_t TLineClasses::AddClass(std::size_t slot, std::uint32_t hash, const Rep& rep)
{
    const auto cls = static_cast<std::uint32_t>(FReps.size());
    FReps.push_back(rep);
    FSlots[slot] = Slot{hash, cls + 1};
    if (FReps.size() * 2 > FSlotCount)
        Grow();
    return cls;
}

std::uint32_t TLineClasses::AddHashed(std::u16string_view line, std::uint32_t hash)
{
    const std::u16string_view text = NormalizeLine(line, FOptions, FScratch);
    std::size_t slot = 0;
    if (const std::uint32_t cls = Find(
            hash, [&](const Rep& r) { return RepText(r) == text; }, slot);
        cls != NoClass)
        return cls;
    if (text.size() > UINT32_MAX || FArena.size() + text.size() > UINT32_MAX)
        throw std::length_error("a text too large to compare");
    if (text.data() == line.data())
        return AddClass(slot, hash, {line.data(), static_cast<std::uint32_t>(line.size()), 0});
    const Rep rep{nullptr, static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(FArena.size())};
    FArena.append(text);
    return AddClass(slot, hash, rep);
}

namespace lineclasses_detail {

TFirstLines::TFirstLines(std::size_t lines) : FCount(std::max<std::size_t>(lines / 4 * 3, 1024))
{
    // three slots for every four lines: it grows only when more than 56 % of the lines are
    // distinct (two texts that are mostly the same have half of them); its slots fill up to
    // three quarters, as a probe mostly stays in one cache line
    // slots looked up at random: in large pages, as a page walk for each would cost more than
    // the lookup; made at once, as lines spread over all of them (one fault each instead of
    // two, the read of an empty slot and then its write)
    FSlots = platform::AllocateLargeZeroedArray<Slot>(FCount);
    platform::PrepareBlock(FSlots.get(), FCount * sizeof(Slot));
}

void TFirstLines::Grow()
{
    const std::size_t oldCount = FCount;
    platform::LargeArray<Slot> old = platform::AllocateLargeZeroedArray<Slot>(oldCount * 2);
    old.swap(FSlots);
    FCount = oldCount * 2;
    for (std::size_t k = 0; k < oldCount; ++k) {
        const Slot& s = old[k];
        if (!s.linePlusOne)
            continue;
        std::size_t i = Start(s.hash);
        while (FSlots[i].linePlusOne)
            i = Next(i);
        FSlots[i] = s;
    }
}

} // namespace lineclasses_detail

std::uint32_t TLineClasses::HashOf(std::string_view utf8Line)
{
    return libdeflate_crc32(0, utf8Line.data(), utf8Line.size());
}

std::uint32_t TLineClasses::AddHashed(std::string_view utf8Line, std::uint32_t hash)
{
    std::size_t slot = 0;
    if (const std::uint32_t cls = Find(
            hash, [&](const Rep& r) { return RepBytes(r) == utf8Line; }, slot);
        cls != NoClass)
        return cls;
    if (utf8Line.size() > UINT32_MAX)
        throw std::length_error("a text too large to compare");
    return AddClass(slot, hash, {utf8Line.data(), static_cast<std::uint32_t>(utf8Line.size()), 0});
}

} // namespace textdiff
