#include "core/compare/MovedBlocks.h"

#include "core/compare/TextComparison.h"

#include "platform/Unicode.h"

#include <algorithm>
#include <queue>
#include <tuple>
#include <unordered_map>

namespace core {

using textdiff::ckAdd;
using textdiff::ckDelete;
using textdiff::ckModify;
using textdiff::TCompareRec;

MovedBlocks::MovedBlocks(std::vector<MovedBlock> blocks) : FBlocks(std::move(blocks))
{
    std::sort(FBlocks.begin(), FBlocks.end(),
              [](const MovedBlock& a, const MovedBlock& b) { return a.line1 < b.line1; });
    FByLine2.resize(FBlocks.size());
    for (std::size_t i = 0; i < FBlocks.size(); ++i) {
        FByLine2[i] = static_cast<std::int32_t>(i);
        FMovedLines += FBlocks[i].count;
        FMoves = std::max(FMoves, FBlocks[i].move + 1);
    }
    std::sort(FByLine2.begin(), FByLine2.end(),
              [this](std::int32_t a, std::int32_t b) { return FBlocks[a].line2 < FBlocks[b].line2; });
}

std::int32_t MovedBlocks::BlockAt(int side, std::int32_t line) const
{
    if (side == 0) {
        auto it = std::upper_bound(FBlocks.begin(), FBlocks.end(), line,
                                   [](std::int32_t l, const MovedBlock& b) { return l < b.line1; });
        if (it == FBlocks.begin() || line >= (it - 1)->line1 + (it - 1)->count)
            return -1;
        return static_cast<std::int32_t>(it - 1 - FBlocks.begin());
    }
    auto it = std::upper_bound(FByLine2.begin(), FByLine2.end(), line,
                               [this](std::int32_t l, std::int32_t b) { return l < FBlocks[b].line2; });
    if (it == FByLine2.begin())
        return -1;
    const MovedBlock& b = FBlocks[*(it - 1)];
    return line < b.line2 + b.count ? *(it - 1) : -1;
}

std::int32_t MovedBlocks::MovedTo(std::int32_t line1) const
{
    const std::int32_t b = BlockAt(0, line1);
    return b < 0 ? -1 : FBlocks[b].line2 + (line1 - FBlocks[b].line1);
}

std::int32_t MovedBlocks::MovedFrom(std::int32_t line2) const
{
    const std::int32_t b = BlockAt(1, line2);
    return b < 0 ? -1 : FBlocks[b].line1 + (line2 - FBlocks[b].line2);
}

std::int32_t MovedBlocks::OtherEnd(std::span<const TCompareRec> records, std::int32_t record, int side) const
{
    if (record < 0 || static_cast<std::size_t>(record) >= records.size())
        return -1;
    const TCompareRec& r = records[record];
    if (side == 0 ? r.Kind != ckDelete && r.Kind != ckModify : r.Kind != ckAdd && r.Kind != ckModify)
        return -1;
    const std::int32_t b = BlockAt(side, side == 0 ? r.oldIndex1 : r.oldIndex2);
    if (b < 0)
        return -1;
    const MovedBlock& block = FBlocks[b];
    // walk from the other end's first record to its line: the block's lines are in one run of
    // that text, but records of the other text may stand between them
    const std::int32_t offset = side == 0 ? r.oldIndex1 - block.line1 : r.oldIndex2 - block.line2;
    const std::int32_t target = (side == 0 ? block.line2 : block.line1) + offset;
    for (std::size_t i = static_cast<std::size_t>(side == 0 ? block.record2 : block.record1); i < records.size(); ++i) {
        const TCompareRec& o = records[i];
        if (side == 0 ? o.Kind != textdiff::ckNone && o.Kind != ckDelete && o.oldIndex2 == target
                      : o.Kind != textdiff::ckNone && o.Kind != ckAdd && o.oldIndex1 == target)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t LettersAndDigits(std::u16string_view line)
{
    std::int32_t n = 0;
    for (char16_t c : line)
        if (platform::IsLetterOrNumber(c))
            ++n;
    return n;
}

namespace {

// A line that was deleted (or added): its class, its line number, its record.
struct Changed {
    std::uint32_t cls;
    std::int32_t line;
    std::int32_t record;
};

// A moved block may run over a few lines that the engine matched elsewhere: a "{", a "}" or a
// blank line of a moved function is often paired with one at the old place. Such lines must be
// the same at both ends; they are not marked as moved.
constexpr std::int32_t MaxGap = 4;

// The changed lines of one side in record order, and where the run that each belongs to ends: a
// run goes on over gaps of at most MaxGap unchanged lines.
struct ChangedLines {
    std::vector<Changed> lines;
    std::vector<std::uint32_t> runEnd;
    std::span<const std::uint32_t> classes; // of every line of the text

    void Close()
    {
        runEnd.resize(lines.size());
        for (std::size_t i = lines.size(); i-- > 0;)
            runEnd[i] =
                i + 1 < lines.size() && Gap(i + 1) <= MaxGap ? runEnd[i + 1] : static_cast<std::uint32_t>(i + 1);
    }
    // the unchanged lines between changed line i - 1 and changed line i
    std::int32_t Gap(std::size_t i) const { return lines[i].line - lines[i - 1].line - 1; }
    bool SameRun(std::size_t a, std::size_t b) const { return runEnd[a] == runEnd[b]; }
};

// Whether added line a + 1 and deleted line d + 1 go on a pairing of a with d: each in the run
// of the one before, the same line, after the same unchanged lines.
bool GoesOn(const ChangedLines& add, std::size_t a, const ChangedLines& del, std::size_t d)
{
    if (a + 1 >= add.runEnd[a] || d + 1 >= del.runEnd[d] || add.lines[a + 1].cls != del.lines[d + 1].cls)
        return false;
    const std::int32_t gap = add.Gap(a + 1);
    if (gap != del.Gap(d + 1))
        return false;
    for (std::int32_t j = 1; j <= gap; ++j)
        if (add.classes[static_cast<std::size_t>(add.lines[a].line + j)] !=
            del.classes[static_cast<std::size_t>(del.lines[d].line + j)])
            return false;
    return true;
}

std::uint64_t WindowHash(const ChangedLines& side, std::size_t at, std::size_t k)
{
    std::uint64_t h = 0x243F6A8885A308D3ULL;
    for (std::size_t i = 0; i < k; ++i) {
        h = (h ^ side.lines[at + i].cls) * 0x9E3779B97F4A7C15ULL;
        if (i > 0)
            h = (h ^ static_cast<std::uint32_t>(side.Gap(at + i))) * 0xC2B2AE3D27D4EB4FULL;
    }
    return h ^ (h >> 29);
}

// A pairing of added lines [a, a + length) with deleted lines [d, d + length) (positions in the
// changed lines).
struct Pairing {
    std::uint32_t length, a, d;
    // the longest first; among equals, the first in Text #1, then in Text #2
    bool operator<(const Pairing& o) const { return std::tie(length, o.d, o.a) < std::tie(o.length, d, a); }
};

// A window that stands more often than this on the deleted side starts no pairing.
constexpr std::size_t MaxWindowUses = 8;

} // namespace

MovedBlocks FindMovedBlocks(std::span<const TCompareRec> records, std::span<const std::uint32_t> classes1,
                            std::span<const std::uint32_t> classes2, const MoveRules& rules, const LineWeight& weight)
{
    ChangedLines del, add;
    del.classes = classes1;
    add.classes = classes2;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TCompareRec& r = records[i];
        const auto record = static_cast<std::int32_t>(i);
        if (r.Kind == ckDelete || r.Kind == ckModify)
            del.lines.push_back({r.int1, r.oldIndex1, record});
        if (r.Kind == ckAdd || r.Kind == ckModify)
            add.lines.push_back({r.int2, r.oldIndex2, record});
    }
    if (del.lines.empty() || add.lines.empty())
        return {};
    del.Close();
    add.Close();
    const std::size_t k = static_cast<std::size_t>(std::max<std::int32_t>(1, rules.minLines));
    auto windowFits = [k](const ChangedLines& side, std::size_t p) { return side.runEnd[p] - p >= k; };
    auto sameWindow = [&](std::size_t a, std::size_t d) {
        if (add.lines[a].cls != del.lines[d].cls)
            return false;
        for (std::size_t i = 0; i + 1 < k; ++i)
            if (!GoesOn(add, a + i, del, d + i))
                return false;
        return true;
    };

    // every window of k changed lines inside a deleted run, by its hash
    std::vector<std::pair<std::uint64_t, std::uint32_t>> windows;
    windows.reserve(del.lines.size());
    for (std::size_t p = 0; p < del.lines.size(); ++p)
        if (windowFits(del, p))
            windows.emplace_back(WindowHash(del, p, k), static_cast<std::uint32_t>(p));
    std::sort(windows.begin(), windows.end());

    // the longest pairing through each pair of equal windows, each found once: a diagonal
    // (d - a) remembers where the last pairing found on it ended
    std::vector<Pairing> found;
    std::unordered_map<std::int64_t, std::uint32_t> diagonalEnd;
    for (std::size_t a = 0; a < add.lines.size(); ++a) {
        if (!windowFits(add, a))
            continue;
        const std::uint64_t h = WindowHash(add, a, k);
        auto [first, last] = std::equal_range(windows.begin(), windows.end(), std::make_pair(h, 0u),
                                              [](const auto& x, const auto& y) { return x.first < y.first; });
        if (static_cast<std::size_t>(last - first) > MaxWindowUses)
            continue;
        for (auto it = first; it != last; ++it) {
            const std::size_t d = it->second;
            const std::int64_t diagonal = static_cast<std::int64_t>(d) - static_cast<std::int64_t>(a);
            auto end = diagonalEnd.find(diagonal);
            if (end != diagonalEnd.end() && a < end->second)
                continue; // inside a pairing already found
            if (!sameWindow(a, d))
                continue; // another window with the same hash
            std::size_t a0 = a, d0 = d;
            while (a0 > 0 && d0 > 0 && GoesOn(add, a0 - 1, del, d0 - 1))
                --a0, --d0;
            std::size_t a1 = a + k - 1, d1 = d + k - 1; // the last pair
            while (GoesOn(add, a1, del, d1))
                ++a1, ++d1;
            found.push_back({static_cast<std::uint32_t>(a1 + 1 - a0), static_cast<std::uint32_t>(a0),
                             static_cast<std::uint32_t>(d0)});
            diagonalEnd[diagonal] = static_cast<std::uint32_t>(a1 + 1);
        }
    }

    // longest first; a pairing that meets lines already taken goes back as its free parts
    std::priority_queue<Pairing> queue(std::less<Pairing>(), std::move(found));
    std::vector<char> takenA(add.lines.size()), takenD(del.lines.size());
    std::vector<std::int32_t> weights(del.lines.size(), -1);
    auto weightOf = [&](std::size_t d) {
        if (weights[d] < 0)
            weights[d] = weight ? std::max(0, weight(del.lines[d].line)) : 1;
        return weights[d];
    };
    std::vector<MovedBlock> blocks;
    std::int32_t group = 0;
    while (!queue.empty()) {
        const Pairing p = queue.top();
        queue.pop();
        bool free = true;
        for (std::uint32_t i = 0; i < p.length && free; ++i)
            free = !takenA[p.a + i] && !takenD[p.d + i];
        if (!free) {
            std::uint32_t start = 0;
            for (std::uint32_t i = 0; i <= p.length; ++i) {
                if (i < p.length && !takenA[p.a + i] && !takenD[p.d + i])
                    continue;
                if (i - start >= k)
                    queue.push({i - start, p.a + start, p.d + start});
                start = i + 1;
            }
            continue;
        }
        std::int64_t chars = 0;
        for (std::uint32_t i = 0; i < p.length && chars < rules.minChars; ++i)
            chars += weightOf(p.d + i);
        if (chars < rules.minChars)
            continue; // and so is every part of it
        // one block for each stretch without unchanged lines between
        for (std::uint32_t i = 0; i < p.length; ++i) {
            takenA[p.a + i] = takenD[p.d + i] = 1;
            const Changed& d = del.lines[p.d + i];
            const Changed& a = add.lines[p.a + i];
            if (i > 0 && del.Gap(p.d + i) == 0)
                ++blocks.back().count;
            else
                blocks.push_back({d.line, a.line, 1, d.record, a.record, group});
        }
        ++group;
    }
    return MovedBlocks(std::move(blocks));
}

MovedBlocks FindMovedBlocks(const TextComparison& comparison, const MoveRules& rules)
{
    if (!comparison.Compared())
        return {};
    const LinedText& text = comparison.Text(0);
    return FindMovedBlocks(
        comparison.Records(), comparison.Classes(0), comparison.Classes(1), rules,
        [&text](std::int32_t line) { return LettersAndDigits(text.LineText(static_cast<std::size_t>(line))); });
}

} // namespace core
