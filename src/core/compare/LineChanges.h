#pragma once

#include "core/compare/TextComparison.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace core {

// A run of UTF-16 code units of a line: [start, start + length).
struct CharRange {
    std::size_t start = 0;
    std::size_t length = 0;
    bool operator==(const CharRange&) const = default;
};

// The characters that differ between the two lines of a modified row.
struct LineChanges {
    std::array<std::vector<CharRange>, 2> ranges; // [0]: the line of Text #1, [1]: of Text #2
    // nothing marked: a line is past MaxLineChangesLength, or the lines differ in so many places
    // that the engine gave up (it stops early, so that a row never holds up the painting)
    bool skipped = false;
};

// What a change inside a line is made of: single characters (the default), or whole words as
// Unicode's word boundaries cut a line (words, runs of blanks and each punctuation mark), so
// that a changed word is marked whole.
enum class LineChangeUnit { Characters, Words };

// Past this many code units a line is not compared character by character.
inline constexpr std::size_t MaxLineChangesLength = 10000;

// Compares two lines character by character with the engine options.algorithm names, letter
// case ignored as options.ignoreCase says. With options.ignoreWhitespace the white space of
// both lines is left out of the comparison and never marked. A character that is more than one
// code unit (a surrogate pair, a letter with combining marks) is marked whole. The ranges of
// each side are in order, do not touch each other and are empty when the lines are equal.
// With LineChangeUnit::Words the lines are compared word by word instead, and a word that
// differs is marked from its first to its last code unit.
LineChanges FindLineChanges(std::u16string_view line1, std::u16string_view line2, const CompareOptions& options,
                            LineChangeUnit unit = LineChangeUnit::Characters);

} // namespace core
