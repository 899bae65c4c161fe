#pragma once

#include "core/compare/TextComparison.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// A distinct line of a list and how often it stands in a group: `line` is where it first stands
// (in Text #1 for the groups onlyIn1 and inBoth, in Text #2 for onlyIn2).
struct ListEntry {
    std::uint32_t line = 0;
    std::uint32_t count = 0;
    bool operator==(const ListEntry&) const = default;
};

// Two texts as lists in any order: each text is a multiset of lines, equal under the options
// (the line classes). A line that stands three times in Text #1 and once in Text #2 is once in
// both and twice only in Text #1. Each group is in the order of its lines' first places (the
// groups of Text #1 in its order, the lines only in Text #2 in that text's order).
struct ListComparison {
    std::vector<ListEntry> onlyIn1, onlyIn2, inBoth;
    // lines counted with their repeats
    std::uint64_t linesOnlyIn1 = 0, linesOnlyIn2 = 0, linesInBoth = 0;
    bool Same() const { return onlyIn1.empty() && onlyIn2.empty(); }
};

// From the class numbers of every line of each text (TextComparison::Classes: small numbers, below
// the number of lines of both texts together). One pass over each text and a count per class: no
// string is sorted or compared.
ListComparison CompareAsLists(std::span<const std::uint32_t> classes1, std::span<const std::uint32_t> classes2);
// The same for a comparison, numbering its lines first when needed (not during a run).
ListComparison CompareAsLists(TextComparison& comparison);

// The lists as one self-contained HTML page (inline style sheet, no scripts): the two names (as
// UTF-8) and the three groups under their headings with their counts, each line escaped as the
// comparison report escapes it, on the colours of the result window (only in Text #1 as deleted,
// only in Text #2 as added).
std::string MakeListsReport(const TextComparison& comparison, const ListComparison& lists, std::string_view name1,
                            std::string_view name2);

// The lines of a group as plain text, each followed by LF and written as often as it stands in
// the group, so that the text is the group's list.
std::u16string ListGroupText(const LinedText& text, std::span<const ListEntry> group);

} // namespace core
