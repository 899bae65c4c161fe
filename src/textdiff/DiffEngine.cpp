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

bool TDiffEngine::CharsEqual(char16_t c1, char16_t c2) const
{
    if (c1 == c2)
        return true;
    if (!FIgnoreCase)
        return false;
    // each code unit on its own, as a single-character lower-casing does
    return u_tolower(c1) == u_tolower(c2);
}

void TDiffEngine::CheckSize(std::size_t m, std::size_t n)
{
    constexpr std::size_t limit = std::numeric_limits<std::int32_t>::max() - 3;
    if (m > limit || n > limit || m + n > limit)
        throw EDiffTooLarge("the inputs are too large to compare (" + std::to_string(m) + " and " +
                            std::to_string(n) + " elements)");
}

void TDiffEngine::MatchStep()
{
    R.Kind = ckNone;
    ++R.oldIndex1;
    ++R.oldIndex2;
    if (In1(R.oldIndex1))
        R.int1 = Value1(R.oldIndex1);
    if (In2(R.oldIndex2))
        R.int2 = Value2(R.oldIndex2);
    FCompareList.push_back(R);
    ++FDiffStats.matches;
}

void TDiffEngine::MatchStepChr()
{
    R.Kind = ckNone;
    ++R.oldIndex1;
    ++R.oldIndex2;
    R.chr1 = 0;
    R.chr2 = 0;
    if (InStr1(R.oldIndex1))
        R.chr1 = Chr1(R.oldIndex1);
    if (InStr2(R.oldIndex2))
        R.chr2 = Chr2(R.oldIndex2);
    FCompareList.push_back(R);
    ++FDiffStats.matches;
}

void TDiffEngine::PairWithTrailingRun(TChangeKind runKind, bool chrMode)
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
        if (chrMode) {
            if (InStr2(R.oldIndex2))
                rec.chr2 = Chr2(R.oldIndex2);
        } else if (In2(R.oldIndex2)) {
            rec.int2 = Value2(R.oldIndex2);
        }
    } else {
        --FDiffStats.adds;
        rec.oldIndex1 = ++R.oldIndex1;
        if (chrMode) {
            if (InStr1(R.oldIndex1))
                rec.chr1 = Chr1(R.oldIndex1);
        } else if (In1(R.oldIndex1)) {
            rec.int1 = Value1(R.oldIndex1);
        }
    }
    if (first == last)
        R.Kind = ckModify;
}

void TDiffEngine::AppendChangeInt(std::int32_t o1, std::int32_t count, TChangeKind kind, bool noneAppendsCount)
{
    while (R.oldIndex1 < o1 - 1)
        MatchStep();
    switch (kind) {
    case ckNone:
        if (noneAppendsCount)
            for (std::int32_t c = 0; c < count; ++c)
                MatchStep();
        break;
    case ckAdd:
        for (std::int32_t c = 0; c < count; ++c) {
            if (R.Kind == ckDelete) {
                PairWithTrailingRun(ckDelete, false);
            } else {
                R.Kind = ckAdd;
                R.int1 = 0;
                ++R.oldIndex2;
                if (In2(R.oldIndex2))
                    R.int2 = Value2(R.oldIndex2);
                FCompareList.push_back(R);
                ++FDiffStats.adds;
            }
        }
        break;
    case ckDelete:
        for (std::int32_t c = 0; c < count; ++c) {
            if (R.Kind == ckAdd) {
                PairWithTrailingRun(ckAdd, false);
            } else {
                R.Kind = ckDelete;
                R.int2 = 0;
                ++R.oldIndex1;
                if (In1(R.oldIndex1))
                    R.int1 = Value1(R.oldIndex1);
                FCompareList.push_back(R);
                ++FDiffStats.deletes;
            }
        }
        break;
    case ckModify:
        break;
    }
}

void TDiffEngine::AppendChangeChr(std::int32_t o1, std::int32_t count, TChangeKind kind)
{
    // 0 means "before the first character"
    if (R.oldIndex1 < 0)
        R.oldIndex1 = 0;
    if (R.oldIndex2 < 0)
        R.oldIndex2 = 0;
    while (R.oldIndex1 < o1 - 1)
        MatchStepChr();
    switch (kind) {
    case ckNone:
        for (std::int32_t c = 0; c < count; ++c)
            MatchStepChr();
        break;
    case ckAdd:
        for (std::int32_t c = 0; c < count; ++c) {
            if (R.Kind == ckDelete) {
                PairWithTrailingRun(ckDelete, true);
            } else {
                R.Kind = ckAdd;
                R.chr1 = 0;
                ++R.oldIndex2;
                if (InStr2(R.oldIndex2))
                    R.chr2 = Chr2(R.oldIndex2);
                FCompareList.push_back(R);
                ++FDiffStats.adds;
            }
        }
        break;
    case ckDelete:
        for (std::int32_t c = 0; c < count; ++c) {
            if (R.Kind == ckAdd) {
                PairWithTrailingRun(ckAdd, true);
            } else {
                R.Kind = ckDelete;
                R.chr2 = 0;
                ++R.oldIndex1;
                if (InStr1(R.oldIndex1))
                    R.chr1 = Chr1(R.oldIndex1);
                FCompareList.push_back(R);
                ++FDiffStats.deletes;
            }
        }
        break;
    case ckModify:
        break;
    }
}

} // namespace textdiff
