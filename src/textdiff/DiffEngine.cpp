#include "DiffEngine.h"

#include "ClassNumbers.h"

#include "platform/Unicode.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace textdiff {

void TDiffEngine::Clear()
{
    FCompareList.clear();
    FRunStart = 0;
    R = TCompareRec{};
    R.Kind = ckNone;
    R.oldIndex1 = -1;
    R.oldIndex2 = -1;
    FDiffStats = TDiffStats{};
    FWork = TWorkEstimate{};
    FProgress = 0;
}

TCompareRec TDiffEngine::GetCompare(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return FCompareList[static_cast<std::size_t>(index)];
}

bool TCharAccess::LowerEqual(char16_t c1, char16_t c2)
{
    return platform::LowerCase(c1) == platform::LowerCase(c2);
}

void TDiffEngine::CheckSize(std::size_t m, std::size_t n)
{
    constexpr std::size_t limit = std::numeric_limits<std::int32_t>::max() - 3;
    if (m > limit || n > limit || m + n > limit)
        throw EDiffTooLarge("the inputs are too large to compare (" + std::to_string(m) + " and " + std::to_string(n) +
                            " elements)");
}

void TCommonValues::AllocateStamps(std::size_t classes)
{
    // the pages of classes that no check meets are never touched
    FStamps = platform::AllocateSparseZeroedArray<std::uint32_t>(2 * classes);
    FClassCount = classes;
    FStamp = 0;
}

template <class Access> void TCommonValues::Prepare(const Access& acc)
{
    TClassNumbers classes;
    if constexpr (Access::CharacterMode) {
        // with ignore case, characters that are equal have the same lower-case form
        FOwn1.resize(static_cast<std::size_t>(acc.size1));
        FOwn2.resize(static_cast<std::size_t>(acc.size2));
        auto key = [&acc](char16_t c) -> std::uint32_t {
            return acc.FIgnoreCase ? static_cast<std::uint32_t>(platform::LowerCase(c)) : c;
        };
        for (std::size_t i = 0; i < FOwn1.size(); ++i)
            FOwn1[i] = key(acc.s1[i]);
        for (std::size_t j = 0; j < FOwn2.size(); ++j)
            FOwn2[j] = key(acc.s2[j]);
        classes = NumberClasses(FOwn1.data(), FOwn1.size(), FOwn2.data(), FOwn2.size(), FOwn1, FOwn2);
    } else {
        classes = NumberClasses(acc.a, static_cast<std::size_t>(acc.size1), acc.b, static_cast<std::size_t>(acc.size2),
                                FOwn1, FOwn2);
    }
    AllocateStamps(classes.count);
    FClass1 = classes.class1 - Access::First;
    FClass2 = classes.class2 - Access::First;
}

template void TCommonValues::Prepare(const TListAccess&);
template void TCommonValues::Prepare(const TCharAccess&);

bool TCommonValues::Share(std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N)
{
    if (++FStamp == 0) { // after 2^32 checks: start the stamps afresh
        std::memset(FStamps.get(), 0, 2 * FClassCount * sizeof(std::uint32_t));
        FStamp = 1;
    }
    const std::uint32_t stamp = FStamp;
    // a class's two stamps side by side (2c: side 1, 2c + 1: side 2), and each element writes
    // its own before it reads the other's: a fresh page is then first met by a write, not by a
    // read that maps the zero page and a write that copies it
    std::uint32_t* const seen = FStamps.get();
    // one element of a side: mark its value, and has the other side shown it already?
    auto take1 = [&](std::int32_t i) {
        std::uint32_t* const e = seen + 2 * static_cast<std::size_t>(FClass1[i]);
        e[0] = stamp;
        return e[1] == stamp;
    };
    auto take2 = [&](std::int32_t j) {
        std::uint32_t* const e = seen + 2 * static_cast<std::size_t>(FClass2[j]);
        e[1] = stamp;
        return e[0] == stamp;
    };
    std::int32_t lo1 = o1, hi1 = o1 + M - 1, lo2 = o2, hi2 = o2 + N - 1;
    while (lo1 <= hi1 && lo2 <= hi2) {
        if (take1(lo1++) || take2(lo2++))
            return true;
        if (lo1 <= hi1 && take1(hi1--))
            return true;
        if (lo2 <= hi2 && take2(hi2--))
            return true;
    }
    // one side is used up: the rest of the other is looked up (and marked, for the reason above)
    for (; lo1 <= hi1; ++lo1)
        if (take1(lo1))
            return true;
    for (; lo2 <= hi2; ++lo2)
        if (take2(lo2))
            return true;
    return false;
}

TCommonValues::TChangeBounds TCommonValues::FewestChangesBounds(std::int32_t o1, std::int32_t o2, std::int32_t M,
                                                                std::int32_t N)
{
    if (!FCounts) {
        // the pages of classes that no check meets are never touched; each check leaves the
        // entries it used cleared
        FCounts = platform::AllocateSparseZeroedArray<TClassCount>(FClassCount);
    }
    // the counts stop at their largest: a side 2 count there no longer says an element of side
    // 1 is beyond it, so the low bound stays one
    constexpr std::uint16_t Most = std::numeric_limits<std::uint16_t>::max();
    for (std::int32_t j = o2; j < o2 + N; ++j) {
        TClassCount& e = FCounts[FClass2[j]];
        e.count2 += e.count2 != Most;
        e.last2 = j;
    }
    // the elements of side 1 beyond their value's count on side 2 are in no common subsequence
    std::int32_t beyond = 0;
    for (std::int32_t i = o1; i < o1 + M; ++i) {
        TClassCount& e = FCounts[FClass1[i]];
        e.count1 += e.count1 != Most;
        beyond += e.count1 > e.count2;
    }
    const std::int32_t shorter = std::min(M, N);
    TChangeBounds bounds{std::max(0, shorter - (M - beyond)), shorter};

    // the values once on each side, by their position on side 1, and the longest chain of them
    // whose positions on side 2 rise too (FChainEnds[n]: the side 2 position where the best
    // chain of n + 1 ends, FChainLast[n]: which of them ends it)
    // (reserved whole: growing them would touch twice the fresh memory)
    FOnce1.clear();
    FOnce2.clear();
    FOnce1.reserve(static_cast<std::size_t>(std::min(M, N)));
    FOnce2.reserve(static_cast<std::size_t>(std::min(M, N)));
    for (std::int32_t i = o1; i < o1 + M; ++i) {
        const TClassCount& e = FCounts[FClass1[i]];
        if (e.count1 == 1 && e.count2 == 1) {
            FOnce1.push_back(i);
            FOnce2.push_back(e.last2);
        }
    }
    FChainEnds.clear();
    FChainLast.clear();
    FChainEnds.reserve(FOnce1.size());
    FChainLast.reserve(FOnce1.size());
    FBefore.resize(FOnce1.size());
    for (std::size_t k = 0; k < FOnce1.size(); ++k) {
        const std::int32_t j = FOnce2[k];
        const std::size_t n =
            static_cast<std::size_t>(std::lower_bound(FChainEnds.begin(), FChainEnds.end(), j) - FChainEnds.begin());
        FBefore[k] = n == 0 ? -1 : FChainLast[n - 1];
        if (n == FChainEnds.size()) {
            FChainEnds.push_back(j);
            FChainLast.push_back(static_cast<std::int32_t>(k));
        } else {
            FChainEnds[n] = j;
            FChainLast[n] = static_cast<std::int32_t>(k);
        }
    }
    // the chain from its end, each gap to the point after it filled from both of its ends with
    // equal neighbours: a common subsequence
    std::int32_t common = 0;
    std::int32_t nextI = o1 + M, nextJ = o2 + N; // the point after the gap
    std::int32_t k = FChainLast.empty() ? -1 : FChainLast.back();
    for (;;) {
        const std::int32_t i = k < 0 ? o1 - 1 : FOnce1[static_cast<std::size_t>(k)];
        const std::int32_t j = k < 0 ? o2 - 1 : FOnce2[static_cast<std::size_t>(k)];
        std::int32_t x = i + 1, y = j + 1;
        while (x < nextI && y < nextJ && FClass1[x] == FClass2[y]) {
            ++x;
            ++y;
            ++common;
        }
        std::int32_t u = nextI - 1, v = nextJ - 1;
        while (u >= x && v >= y && FClass1[u] == FClass2[v]) {
            --u;
            --v;
            ++common;
        }
        if (k < 0)
            break;
        ++common; // the value once on each side
        nextI = i;
        nextJ = j;
        k = FBefore[static_cast<std::size_t>(k)];
    }
    bounds.high = shorter - common;
    for (std::int32_t i = o1; i < o1 + M; ++i)
        FCounts[FClass1[i]] = {};
    for (std::int32_t j = o2; j < o2 + N; ++j)
        FCounts[FClass2[j]] = {};
    return bounds;
}

void TCommonValues::Release()
{
    FStamps.reset();
    FCounts.reset();
    FOnce1 = {};
    FOnce2 = {};
    FChainEnds = {};
    FChainLast = {};
    FBefore = {};
    FClassCount = 0;
    FClass1 = FClass2 = nullptr;
    FOwn1 = {};
    FOwn2 = {};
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
    AppendR();
    ++FDiffStats.matches;
}

template <class Access> void TDiffEngine::PairWithTrailingRun(const Access& acc, TChangeKind runKind)
{
    const std::size_t last = FCompareList.size() - 1;
    // the first record of the trailing run: kept up to date instead of searched for, which
    // would take the length of the run for every pairing
    const std::size_t first = FRunStart;
#ifndef NDEBUG
    std::size_t walked = last;
    while (walked > 0 && FCompareList[walked - 1].Kind == runKind)
        --walked;
    assert(first == walked);
#endif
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
    FRunStart = first + 1; // what is left of the run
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
                AppendR();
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
                AppendR();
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
