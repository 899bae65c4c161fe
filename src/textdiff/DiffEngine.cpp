#include "DiffEngine.h"

#include <unicode/uchar.h>

#include <cassert>
#include <limits>

namespace textdiff {

void TDiffEngine::Clear()
{
    FCompareList.clear();
    R = TCompareRec{};
    R.Kind = ckNone;
    R.oldIndex1 = -1;
    R.oldIndex2 = -1;
    FDiffStats = TDiffStats{};
}

TCompareRec TDiffEngine::GetCompare(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return FCompareList[static_cast<std::size_t>(index)];
}

bool TCharAccess::LowerEqual(char16_t c1, char16_t c2)
{
    return u_tolower(c1) == u_tolower(c2);
}

void TDiffEngine::CheckSize(std::size_t m, std::size_t n)
{
    constexpr std::size_t limit = std::numeric_limits<std::int32_t>::max() - 3;
    if (m > limit || n > limit || m + n > limit)
        throw EDiffTooLarge("the inputs are too large to compare (" + std::to_string(m) + " and " + std::to_string(n) +
                            " elements)");
}

template <class Access> void TDiffEngine::MatchStep(const Access& acc)
{
    R.Kind = ckNone;
    ++R.oldIndex1;
    ++R.oldIndex2;
    if constexpr (Access::CharacterMode) {
        // a character beyond its string reads as #0
        Access::Zero1(R);
        Access::Zero2(R);
    }
    if (acc.In1(R.oldIndex1))
        acc.Set1(R, R.oldIndex1);
    if (acc.In2(R.oldIndex2))
        acc.Set2(R, R.oldIndex2);
    FCompareList.push_back(R);
    ++FDiffStats.matches;
}

template <class Access> void TDiffEngine::PairWithTrailingRun(const Access& acc, TChangeKind runKind)
{
    std::size_t last = FCompareList.size() - 1;
    std::size_t first = last;
    while (first > 0 && FCompareList[first - 1].Kind == runKind)
        --first;
    assert(FCompareList[first].Kind == runKind);
    TCompareRec& rec = FCompareList[first];
    rec.Kind = ckModify;
    ++FDiffStats.modifies;
    if (runKind == ckDelete) {
        --FDiffStats.deletes;
        rec.oldIndex2 = ++R.oldIndex2;
        if (acc.In2(R.oldIndex2))
            acc.Set2(rec, R.oldIndex2);
    } else {
        --FDiffStats.adds;
        rec.oldIndex1 = ++R.oldIndex1;
        if (acc.In1(R.oldIndex1))
            acc.Set1(rec, R.oldIndex1);
    }
    if (first == last)
        R.Kind = ckModify;
}

template <class Access>
void TDiffEngine::AppendChange(const Access& acc, std::int32_t o1, std::int32_t count, TChangeKind kind)
{
    // character mode: positions below 0 are raised to 0, "before the first character"
    constexpr std::int32_t before = Access::First - 1;
    if (R.oldIndex1 < before)
        R.oldIndex1 = before;
    if (R.oldIndex2 < before)
        R.oldIndex2 = before;
    while (R.oldIndex1 < o1 - 1)
        MatchStep(acc);
    switch (kind) {
    case ckNone:
        for (std::int32_t c = 0; c < count; ++c)
            MatchStep(acc);
        break;
    case ckAdd:
        for (std::int32_t c = 0; c < count; ++c) {
            if (R.Kind == ckDelete) {
                PairWithTrailingRun(acc, ckDelete);
            } else {
                R.Kind = ckAdd;
                Access::Zero1(R);
                ++R.oldIndex2;
                if (acc.In2(R.oldIndex2))
                    acc.Set2(R, R.oldIndex2);
                FCompareList.push_back(R);
                ++FDiffStats.adds;
            }
        }
        break;
    case ckDelete:
        for (std::int32_t c = 0; c < count; ++c) {
            if (R.Kind == ckAdd) {
                PairWithTrailingRun(acc, ckAdd);
            } else {
                R.Kind = ckDelete;
                Access::Zero2(R);
                ++R.oldIndex1;
                if (acc.In1(R.oldIndex1))
                    acc.Set1(R, R.oldIndex1);
                FCompareList.push_back(R);
                ++FDiffStats.deletes;
            }
        }
        break;
    case ckModify:
        break;
    }
}

template void TDiffEngine::AppendChange(const TListAccess&, std::int32_t, std::int32_t, TChangeKind);
template void TDiffEngine::AppendChange(const TCharAccess&, std::int32_t, std::int32_t, TChangeKind);

} // namespace textdiff
