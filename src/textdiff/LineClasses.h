#pragma once

#include <cstdint>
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

    // Without ignore options the class keeps a view of the line, which must outlive this object.
    std::uint32_t Add(std::u16string_view line);
    std::uint32_t ClassCount() const { return static_cast<std::uint32_t>(FReps.size()); }
    void Reserve(std::size_t lines);

private:
    struct Slot {
        std::uint32_t hash;
        std::uint32_t classPlusOne; // 0: empty
    };
    struct Rep { // 16 bytes: there is one for every distinct line
        const char16_t* text; // null: the text lies in the arena
        std::uint32_t size;
        std::uint32_t arenaOffset;
    };
    std::u16string_view RepText(const Rep& rep) const;
    void Grow();

    bool FIgnoreCase;
    bool FIgnoreWhitespace;
    std::vector<Slot> FSlots;
    std::vector<Rep> FReps;
    std::u16string FArena; // normalized texts, only with an ignore option
    std::u16string FScratch;
};

} // namespace textdiff
