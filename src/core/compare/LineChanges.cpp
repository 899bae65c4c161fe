#include "core/compare/LineChanges.h"

#include "platform/TextBoundaries.h"
#include "textdiff/HashUnit.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace core {

namespace {

// Calls mark(side, position) for every unit that the records show as changed on that side.
template <class Mark> void MarkChanged(const textdiff::TDiff& diff, Mark mark)
{
    for (const textdiff::TCompareRec& r : diff.CompareList()) {
        if (r.Kind == textdiff::ckDelete || r.Kind == textdiff::ckModify)
            mark(0, r.oldIndex1);
        if (r.Kind == textdiff::ckAdd || r.Kind == textdiff::ckModify)
            mark(1, r.oldIndex2);
    }
}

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
    std::size_t start = 0;
    for (const std::size_t end : platform::GraphemeEnds(line)) {
        const auto first = marked.begin() + static_cast<std::ptrdiff_t>(start);
        const auto last = marked.begin() + static_cast<std::ptrdiff_t>(end);
        if (end - start > 1 && std::find(first, last, 1) != last)
            std::fill(first, last, 1);
        start = end;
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

// The words of a line as Unicode's word boundaries cut it, each a number equal for equal words
// of either line (after case folding when case is ignored). White space left out is in no word.
struct Words {
    std::vector<std::uint32_t> ids;
    std::vector<CharRange> ranges; // where each word lies in the line
};

bool AllWhitespace(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return textdiff::IsHashWhitespace(c); });
}

Words SplitWords(std::u16string_view line, const CompareOptions& options,
                 std::unordered_map<std::u16string, std::uint32_t>& numbers)
{
    Words words;
    if (line.empty())
        return words;
    std::size_t start = 0;
    for (const std::size_t end : platform::WordEnds(line)) {
        const std::u16string_view word = line.substr(start, end - start);
        const std::size_t wordStart = start;
        start = end;
        if (options.ignoreWhitespace && AllWhitespace(word))
            continue;
        std::u16string key(word);
        if (options.ignoreCase)
            key = platform::CaseFolded(key);
        if (options.ignoreWhitespace)
            std::erase_if(key, [](char16_t c) { return textdiff::IsHashWhitespace(c); });
        const auto [it, added] = numbers.try_emplace(std::move(key), static_cast<std::uint32_t>(numbers.size()));
        words.ids.push_back(it->second);
        words.ranges.push_back({wordStart, end - wordStart});
    }
    return words;
}

// Lets the engine give up on lines with hundreds of changes: they would cost more than they show.
void LimitLooks(textdiff::TDiff& diff, textdiff::TDiffAlgorithm algorithm, int& looks)
{
    // The engines look in now and then (the sequence comparison every 1024 sweeps, the difference
    // algorithm every 200 edit steps).
    const int allowed = algorithm == textdiff::algNP ? MaxSequenceLooks : MaxDifferenceLooks;
    diff.SetProcessMessages([&diff, &looks, allowed] {
        if (++looks >= allowed)
            diff.Cancel();
    });
}

void Finish(const std::u16string_view (&lines)[2], std::vector<char> (&marked)[2], const CompareOptions& options,
            LineChanges& changes)
{
    for (int side = 0; side < 2; ++side) {
        MarkWholeCharacters(lines[side], marked[side]);
        if (options.ignoreWhitespace) // a blank inside a widened character stays unmarked too
            for (std::size_t i = 0; i < lines[side].size(); ++i)
                if (textdiff::IsHashWhitespace(lines[side][i]))
                    marked[side][i] = 0;
        changes.ranges[static_cast<std::size_t>(side)] = Ranges(marked[side]);
    }
}

LineChanges FindWordChanges(const std::u16string_view (&lines)[2], const CompareOptions& options)
{
    LineChanges changes;
    std::unordered_map<std::u16string, std::uint32_t> numbers;
    const Words words[2] = {SplitWords(lines[0], options, numbers), SplitWords(lines[1], options, numbers)};
    textdiff::TDiff diff;
    int looks = 0;
    LimitLooks(diff, options.algorithm, looks);
    diff.Execute(words[0].ids, words[1].ids, options.algorithm);
    if (diff.Cancelled()) {
        changes.skipped = true;
        return changes;
    }
    std::vector<char> marked[2] = {std::vector<char>(lines[0].size()), std::vector<char>(lines[1].size())};
    auto mark = [&](int side, std::int32_t position) { // 0-based position among the words
        const CharRange& r = words[side].ranges[static_cast<std::size_t>(position)];
        std::fill_n(marked[side].begin() + static_cast<std::ptrdiff_t>(r.start), r.length, 1);
    };
    MarkChanged(diff, mark);
    Finish(lines, marked, options, changes);
    return changes;
}

} // namespace

LineChanges FindLineChanges(std::u16string_view line1, std::u16string_view line2, const CompareOptions& options,
                            LineChangeUnit unit)
{
    LineChanges changes;
    if (line1.size() > MaxLineChangesLength || line2.size() > MaxLineChangesLength) {
        changes.skipped = true;
        return changes;
    }
    const std::u16string_view lines[2] = {line1, line2};
    if (unit == LineChangeUnit::Words)
        return FindWordChanges(lines, options);
    const ComparedUnits units[2] = {Prepare(line1, options.ignoreWhitespace), Prepare(line2, options.ignoreWhitespace)};
    textdiff::TDiff diff;
    int looks = 0;
    LimitLooks(diff, options.algorithm, looks);
    diff.Execute(units[0].Text(), units[1].Text(), options.algorithm, options.ignoreCase);
    if (diff.Cancelled()) {
        changes.skipped = true;
        return changes;
    }

    std::vector<char> marked[2] = {std::vector<char>(line1.size()), std::vector<char>(line2.size())};
    auto mark = [&](int side, std::int32_t position) { // 1-based position among the compared units
        marked[side][units[side].LineIndex(static_cast<std::size_t>(position - 1))] = 1;
    };
    MarkChanged(diff, mark);
    Finish(lines, marked, options, changes);
    return changes;
}

} // namespace core
