#include "core/compare/LineChanges.h"

#include "textdiff/HashUnit.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <string>

namespace core {

namespace {

constexpr int MaxSequenceLooks = 1;
constexpr int MaxDifferenceLooks = 5;

// The code units of a line that the comparison looks at, and where each lies in the line.
struct ComparedUnits {
    std::u16string_view line;
    bool filtered = false;              // white space left out
    std::u16string kept;                // the line without its white space
    std::vector<std::size_t> lineIndex; // position in the line of each kept code unit

    std::u16string_view Text() const { return filtered ? std::u16string_view(kept) : line; }
    std::size_t LineIndex(std::size_t i) const { return filtered ? lineIndex[i] : i; }
};

ComparedUnits Prepare(std::u16string_view line, bool ignoreWhitespace)
{
    ComparedUnits units;
    units.line = line;
    units.filtered = ignoreWhitespace;
    if (!ignoreWhitespace)
        return units;
    units.kept.reserve(line.size());
    units.lineIndex.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i)
        if (!textdiff::IsHashWhitespace(line[i])) {
            units.kept.push_back(line[i]);
            units.lineIndex.push_back(i);
        }
    return units;
}

// Widens the marks to whole characters: a surrogate pair, a letter with its combining marks.
void MarkWholeCharacters(std::u16string_view line, std::vector<char>& marked)
{
    // below U+0300 every code unit is a character of its own (lines hold no CR LF)
    if (std::all_of(line.begin(), line.end(), [](char16_t c) { return c < 0x300; }))
        return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, reinterpret_cast<const QChar*>(line.data()),
                               static_cast<qsizetype>(line.size()));
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; start = end, end = finder.toNextBoundary()) {
        const auto first = marked.begin() + start, last = marked.begin() + end;
        if (end - start > 1 && std::find(first, last, 1) != last)
            std::fill(first, last, 1);
    }
}

std::vector<CharRange> Ranges(const std::vector<char>& marked)
{
    std::vector<CharRange> ranges;
    for (std::size_t i = 0; i < marked.size();) {
        if (!marked[i]) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < marked.size() && marked[i])
            ++i;
        ranges.push_back({start, i - start});
    }
    return ranges;
}

} // namespace

LineChanges FindLineChanges(std::u16string_view line1, std::u16string_view line2, const CompareOptions& options)
{
    LineChanges changes;
    if (line1.size() > MaxLineChangesLength || line2.size() > MaxLineChangesLength) {
        changes.skipped = true;
        return changes;
    }
    const std::u16string_view lines[2] = {line1, line2};
    const ComparedUnits units[2] = {Prepare(line1, options.ignoreWhitespace), Prepare(line2, options.ignoreWhitespace)};
    textdiff::TDiff diff;
    // The engines look in now and then (the sequence comparison every 1024 sweeps, the difference
    // algorithm every 200 edit steps); past a few looks the lines have hundreds of changes and
    // marking them would cost more than it shows.
    int looks = 0;
    const int allowed = options.algorithm == textdiff::algNP ? MaxSequenceLooks : MaxDifferenceLooks;
    diff.SetProcessMessages([&] {
        if (++looks >= allowed)
            diff.Cancel();
    });
    diff.Execute(units[0].Text(), units[1].Text(), options.algorithm, options.ignoreCase);
    if (diff.Cancelled()) {
        changes.skipped = true;
        return changes;
    }

    std::vector<char> marked[2] = {std::vector<char>(line1.size()), std::vector<char>(line2.size())};
    auto mark = [&](int side, std::int32_t position) { // 1-based position among the compared units
        marked[side][units[side].LineIndex(static_cast<std::size_t>(position - 1))] = 1;
    };
    for (const textdiff::TCompareRec& r : diff.CompareList()) {
        if (r.Kind == textdiff::ckDelete || r.Kind == textdiff::ckModify)
            mark(0, r.oldIndex1);
        if (r.Kind == textdiff::ckAdd || r.Kind == textdiff::ckModify)
            mark(1, r.oldIndex2);
    }
    for (int side = 0; side < 2; ++side) {
        MarkWholeCharacters(lines[side], marked[side]);
        if (options.ignoreWhitespace) // a blank inside a widened character stays unmarked too
            for (std::size_t i = 0; i < lines[side].size(); ++i)
                if (textdiff::IsHashWhitespace(lines[side][i]))
                    marked[side][i] = 0;
        changes.ranges[static_cast<std::size_t>(side)] = Ranges(marked[side]);
    }
    return changes;
}

} // namespace core
