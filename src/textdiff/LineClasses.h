#pragma once

#include "HashUnit.h"
#include "platform/LargePages.h"
#include "platform/Prefetch.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace textdiff {

// Gives every line a small class number: two lines get the same number exactly when
// their texts are equal after the ignore options. Hashes alone are not enough: two
// different lines with the same CRC-32 would show as unchanged. The engines compare
// these numbers instead of the hashes.
class TLineClasses {
public:
    TLineClasses(bool ignoreCase, bool ignoreWhitespace);
    explicit TLineClasses(const TLineOptions& options);

    // Without ignore options the class keeps a view of the line, which must outlive this object.
    std::uint32_t Add(std::u16string_view line) { return AddHashed(line, HashOf(line)); }
    // The same in two steps, so that a caller can hash ahead and Prefetch the table slot.
    std::uint32_t HashOf(std::u16string_view line) const;
    std::uint32_t AddHashed(std::u16string_view line, std::uint32_t hash);
    // Lines as UTF-8 bytes, without ignore options (valid UTF-8 is equal exactly when its
    // characters are): the same class numbers as their UTF-16 forms get. One table takes lines
    // of one kind only. The class keeps a view of the line, which must outlive this object.
    static std::uint32_t HashOf(std::string_view utf8Line);
    std::uint32_t AddHashed(std::string_view utf8Line, std::uint32_t hash);
    void Prefetch(std::uint32_t hash) const { platform::Prefetch(&FSlots[mix(hash) & (FSlotCount - 1)]); }

    // Turns the hashes (HashOf) of lines 0..n-1 into their class numbers, in place; lineAt(i)
    // gives line i. The table slot of a line a few lines ahead is fetched meanwhile, so the
    // lookups do not wait on memory one after the other.
    template <class LineAt> void NumberLines(std::vector<std::uint32_t>& hashesThenClasses, LineAt lineAt)
    {
        constexpr std::size_t Ahead = 16;
        const std::size_t n = hashesThenClasses.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (i + Ahead < n)
                Prefetch(hashesThenClasses[i + Ahead]);
            hashesThenClasses[i] = AddHashed(lineAt(i), hashesThenClasses[i]);
        }
    }
    std::uint32_t ClassCount() const { return static_cast<std::uint32_t>(FReps.size()); }
    void Reserve(std::size_t lines);

    // Numbers the lines of two texts compared without ignore options, with the numbers that Add
    // would give them one after the other (the first text first): hashes[side][i] holds the
    // hash of line i of that side (HashOf) and becomes its class. lineAt(side, i) gives that
    // line (bytes or UTF-16; lines are equal exactly when these are). Nothing is kept for a
    // class but a table slot: a line is compared with the first line of its class, and the slot
    // of a line a few lines ahead is fetched meanwhile. Gives the number of classes; false
    // (nothing done) for more lines than it can number.
    template <class LineAt>
    static bool NumberPlainLines(std::span<std::uint32_t> first, std::span<std::uint32_t> second, LineAt lineAt,
                                 std::uint32_t& classes);

private:
    struct Slot {
        std::uint32_t hash;
        std::uint32_t classPlusOne; // 0: empty
    };
    struct Rep {          // 16 bytes: there is one for every distinct line
        const void* text; // null: the text lies in the arena; UTF-8 bytes for the byte lines
        std::uint32_t size;
        std::uint32_t arenaOffset;
    };
    // spreads CRC bits over the table index
    static std::size_t mix(std::uint32_t h) { return static_cast<std::size_t>(h * 0x9E3779B1u); }
    std::u16string_view RepText(const Rep& rep) const;
    static std::string_view RepBytes(const Rep& rep) { return {static_cast<const char*>(rep.text), rep.size}; }
    // The class of a line met before that same(rep) accepts, or NoClass and the empty slot
    // where a new class goes (AddClass).
    static constexpr std::uint32_t NoClass = UINT32_MAX;
    template <class Same> std::uint32_t Find(std::uint32_t hash, Same same, std::size_t& slot) const;
    std::uint32_t AddClass(std::size_t slot, std::uint32_t hash, const Rep& rep);
    void Grow();

    TLineOptions FOptions;
    // zeroed as calloc does: fresh pages come zeroed from the system, with no pass over them
    platform::LargeArray<Slot> FSlots;
    std::size_t FSlotCount = 0;
    std::vector<Rep> FReps;
    std::u16string FArena; // normalized texts, only with an ignore option
    std::u16string FScratch;
};

// ------------------------------------------------------------------------------------------

namespace lineclasses_detail {

// The table of NumberPlainLines: the first line of each class met so far, by hash.
class TFirstLines {
public:
    explicit TFirstLines(std::size_t lines);
    struct Slot {
        std::uint32_t hash;
        std::uint32_t linePlusOne; // 0: an empty slot
    };
    std::size_t Start(std::uint32_t hash) const
    {
        const std::uint64_t mixed = (static_cast<std::uint64_t>(hash) * 0x9E3779B97F4A7C15ull) >> 32;
        return static_cast<std::size_t>((mixed * FCount) >> 32);
    }
    std::size_t Next(std::size_t i) const { return i + 1 == FCount ? 0 : i + 1; }
    void Prefetch(std::uint32_t hash) const { platform::Prefetch(&FSlots[Start(hash)]); }
    const Slot& At(std::size_t i) const { return FSlots[i]; }
    // a new class in the empty slot i
    void Add(std::size_t i, std::uint32_t hash, std::uint32_t line)
    {
        FSlots[i] = {hash, line + 1};
        if (++FUsed * 4 > FCount * 3)
            Grow();
    }

private:
    void Grow();
    platform::LargeArray<Slot> FSlots; // zeroed, its pages made where first touched
    std::size_t FCount = 0;
    std::size_t FUsed = 0;
};

} // namespace lineclasses_detail

template <class LineAt>
bool TLineClasses::NumberPlainLines(std::span<std::uint32_t> first, std::span<std::uint32_t> second, LineAt lineAt,
                                    std::uint32_t& classes)
{
    const std::size_t n1 = first.size(), n = first.size() + second.size();
    if (n >= UINT32_MAX)
        return false;
    auto entry = [&](std::size_t g) -> std::uint32_t& { return g < n1 ? first[g] : second[g - n1]; };
    auto lineOf = [&](std::size_t g) { return g < n1 ? lineAt(0, g) : lineAt(1, g - n1); };
    lineclasses_detail::TFirstLines table(n);
    std::uint32_t count = 0;
    // line g's entry becomes the first line of its class, then that line's class (it comes
    // before g: numbered already); gives that first line
    auto number = [&](std::size_t g) -> std::size_t {
        std::uint32_t& e = entry(g);
        const std::uint32_t hash = e;
        for (std::size_t i = table.Start(hash);; i = table.Next(i)) {
            const auto& s = table.At(i);
            if (s.linePlusOne == 0) {
                table.Add(i, hash, static_cast<std::uint32_t>(g));
                e = count++;
                return g;
            }
            if (s.hash == hash && lineOf(s.linePlusOne - 1) == lineOf(g)) {
                e = entry(s.linePlusOne - 1);
                return s.linePlusOne - 1;
            }
        }
    };
    constexpr std::size_t Ahead = 16;
    for (std::size_t g = 0; g < n1; ++g) {
        if (g + Ahead < n)
            table.Prefetch(entry(g + Ahead));
        number(g);
    }
    // A line of the second text is first compared with the line of the first that follows the
    // one the line before it was found equal to (two versions of a text are mostly the same
    // lines in the same order), and looked up only when they differ: equal, it has that
    // line's class, as it would have from the table. While lines follow each other, no slot is
    // fetched ahead.
    std::size_t next = 0; // in the first text
    bool following = false;
    for (std::size_t j = 0; j < second.size(); ++j) {
        if (next < n1 && lineAt(1, j) == lineAt(0, next)) {
            second[j] = first[next++];
            following = true;
            continue;
        }
        if (!following && n1 + j + Ahead < n)
            table.Prefetch(entry(n1 + j + Ahead));
        following = false;
        if (const std::size_t found = number(n1 + j); found < n1)
            next = found + 1;
    }
    classes = count;
    return true;
}

} // namespace textdiff
