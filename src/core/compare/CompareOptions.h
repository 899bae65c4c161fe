#pragma once

#include "textdiff/DiffTypes.h"
#include "textdiff/HashUnit.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace core {

// A line filter: a block of changes whose lines all match one of the enabled filters is
// ignored (GNU diff's -I). The pattern is a regular expression in RE2's syntax, as UTF-8.
struct LineFilter {
    std::string pattern;
    bool enabled = true;
    bool operator==(const LineFilter&) const = default;
};

// A substitution filter: every match of the pattern in a line is replaced before the line is
// compared (the line is still shown as it is). In the replacement \1 to \9 are the pattern's
// groups, \0 the whole match and \\ a backslash.
struct SubstitutionFilter {
    std::string pattern;
    std::string replacement;
    bool enabled = true;
    bool operator==(const SubstitutionFilter&) const = default;
};

// How two texts are compared.
struct CompareOptions {
    bool ignoreCase = false;
    bool ignoreWhitespace = false; // all white space (-w)
    textdiff::TDiffAlgorithm algorithm = textdiff::algNP;
    bool ignoreSpaceChange = false;   // changes in the amount of white space (-b)
    bool ignoreTrailingSpace = false; // white space at line end (-Z)
    bool expandTabs = false;          // changes due to tab expansion (-E)
    bool ignoreBlankLines = false;    // blocks of changes whose lines are all blank (-B)
    bool compareLineEnds = false;     // lines that differ only in their line end are modified
    bool stripTrailingCr = false;     // a CR before a line feed is not part of the line end
    std::vector<LineFilter> lineFilters{};
    std::vector<SubstitutionFilter> substitutions{};
    bool operator==(const CompareOptions&) const = default;
};

// The options that decide whether two lines are equal, as the engine's line hash takes them.
inline textdiff::TLineOptions LineOptionsOf(const CompareOptions& o)
{
    textdiff::TLineOptions l;
    l.ignoreCase = o.ignoreCase;
    l.ignoreAllSpace = o.ignoreWhitespace;
    l.ignoreSpaceChange = o.ignoreSpaceChange;
    l.ignoreTrailingSpace = o.ignoreTrailingSpace;
    l.expandTabs = o.expandTabs;
    return l;
}

inline bool HasLineFilters(const CompareOptions& o)
{
    return std::any_of(o.lineFilters.begin(), o.lineFilters.end(), [](const LineFilter& f) { return f.enabled; });
}
inline bool HasSubstitutions(const CompareOptions& o)
{
    return std::any_of(o.substitutions.begin(), o.substitutions.end(),
                       [](const SubstitutionFilter& f) { return f.enabled; });
}
// Whether some blocks of changes may be ignored (-B, -I).
inline bool IgnoresBlocks(const CompareOptions& o)
{
    return o.ignoreBlankLines || HasLineFilters(o);
}
// Whether lines equal byte for byte may still differ under the options, or lines that differ
// be equal: anything beyond comparing the lines as they are.
inline bool ChangesLineEquality(const CompareOptions& o)
{
    return LineOptionsOf(o).Any() || HasSubstitutions(o);
}

// The blocks of changes of a comparison that the options ignore (-B, -I): still shown, in a
// quiet style, but not counted, not stopped at by Previous/Next and not in a patch.
struct IgnoredChanges {
    struct Block {
        std::size_t firstRecord = 0, endRecord = 0; // records [firstRecord, endRecord)
        bool operator==(const Block&) const = default;
    };
    std::vector<Block> blocks;      // in order
    textdiff::TDiffStats records{}; // the ignored records by kind (matches stays 0)

    bool Empty() const { return blocks.empty(); }
    std::size_t RecordCount() const
    {
        return static_cast<std::size_t>(records.adds) + static_cast<std::size_t>(records.deletes) +
               static_cast<std::size_t>(records.modifies);
    }
    // whether record k lies in an ignored block
    bool Contains(std::size_t k) const
    {
        const auto it = std::upper_bound(blocks.begin(), blocks.end(), k,
                                         [](std::size_t v, const Block& b) { return v < b.firstRecord; });
        return it != blocks.begin() && k < std::prev(it)->endRecord;
    }
};

} // namespace core
