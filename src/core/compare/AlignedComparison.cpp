#include "core/compare/AlignedComparison.h"

#include <algorithm>

namespace core {

using textdiff::TCompareRec;

void AddAlignPoint(std::vector<AlignPoint>& points, AlignPoint point)
{
    std::erase_if(points, [point](const AlignPoint& p) {
        return (p.line1 <= point.line1) != (p.line2 <= point.line2) || p.line1 == point.line1 || p.line2 == point.line2;
    });
    points.insert(std::upper_bound(points.begin(), points.end(), point,
                                   [](const AlignPoint& a, const AlignPoint& b) { return a.line1 < b.line1; }),
                  point);
}

std::vector<AlignPoint> UsableAlignPoints(std::span<const AlignPoint> points, std::size_t lines1, std::size_t lines2)
{
    std::vector<AlignPoint> usable;
    for (const AlignPoint& p : points) {
        if (p.line1 < 0 || p.line2 < 0 || static_cast<std::size_t>(p.line1) >= lines1 ||
            static_cast<std::size_t>(p.line2) >= lines2)
            continue;
        if (!usable.empty() && (p.line1 <= usable.back().line1 || p.line2 <= usable.back().line2))
            continue;
        usable.push_back(p);
    }
    return usable;
}

bool ExecuteAligned(textdiff::TDiff& diff, std::span<const std::uint32_t> classes1,
                    std::span<const std::uint32_t> classes2, textdiff::TDiffAlgorithm algorithm,
                    std::span<const AlignPoint> points, std::vector<TCompareRec>& records, textdiff::TDiffStats& stats,
                    AlignedProgress* progress)
{
    records.clear();
    stats = {};
    const std::vector<AlignPoint> usable = UsableAlignPoints(points, classes1.size(), classes2.size());
    const double total = std::max<double>(1, static_cast<double>(classes1.size() + classes2.size()));
    std::size_t b1 = 0, b2 = 0; // where the part begins
    for (std::size_t i = 0; i <= usable.size(); ++i) {
        const std::size_t e1 = i < usable.size() ? static_cast<std::size_t>(usable[i].line1) : classes1.size();
        const std::size_t e2 = i < usable.size() ? static_cast<std::size_t>(usable[i].line2) : classes2.size();
        if (e1 > b1 || e2 > b2 || usable.empty()) {
            if (progress)
                *progress = {static_cast<double>(b1 + b2) / total, static_cast<double>(e1 - b1 + e2 - b2) / total};
            if (!diff.Execute(classes1.subspan(b1, e1 - b1), classes2.subspan(b2, e2 - b2), algorithm) ||
                diff.Cancelled()) {
                records.clear();
                stats = {};
                return false;
            }
            const std::vector<TCompareRec>& part = diff.CompareList();
            records.reserve(records.size() + part.size() + 1);
            for (TCompareRec r : part) {
                r.oldIndex1 += static_cast<std::int32_t>(b1);
                r.oldIndex2 += static_cast<std::int32_t>(b2);
                records.push_back(r);
            }
            const textdiff::TDiffStats s = diff.DiffStats();
            stats.matches += s.matches;
            stats.adds += s.adds;
            stats.deletes += s.deletes;
            stats.modifies += s.modifies;
        }
        if (i == usable.size())
            break;
        // the point's own row
        TCompareRec r;
        r.oldIndex1 = usable[i].line1;
        r.oldIndex2 = usable[i].line2;
        r.int1 = classes1[e1];
        r.int2 = classes2[e2];
        r.Kind = r.int1 == r.int2 ? textdiff::ckNone : textdiff::ckModify;
        ++(r.Kind == textdiff::ckNone ? stats.matches : stats.modifies);
        records.push_back(r);
        b1 = e1 + 1;
        b2 = e2 + 1;
    }
    if (progress)
        *progress = {1, 0};
    return true;
}

} // namespace core
