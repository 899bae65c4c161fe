#include "Diff_NP.h"

#include <algorithm>
#include <cassert>

namespace textdiff {

void TNPDiff::InitDiagonals(std::int32_t M, std::int32_t N)
{
    // diagonals -(M+1) .. N+1 laid over the start of the buffers
    const std::size_t used = static_cast<std::size_t>(M) + static_cast<std::size_t>(N) + 3;
    std::fill_n(DiagBufferF.data(), used, NotReachedForward);
    std::fill_n(DiagBufferB.data(), used, NotReachedBackward);
    DiagF = DiagBufferF.data() + (M + 1);
    DiagB = DiagBufferB.data() + (M + 1);
    DiagF[1] = -1;        // start point: nothing consumed
    DiagB[N - M + 1] = N; // end point: nothing consumed from the end
}

void TNPDiff::AppendChange(std::int32_t o1, std::int32_t count, TChangeKind kind)
{
    if (FCompareInts)
        AppendChangeInt(o1, count, kind, true);
    else
        AppendChangeChr(o1, count, kind);
}

template <class Eq>
void TNPDiff::DiffRange(Eq eq, std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N)
{
    if (FCompareInts) {
        const auto c1 = static_cast<std::int32_t>(FList1.size());
        const auto c2 = static_cast<std::int32_t>(FList2.size());
        if (o1 + M > c1)
            M = c1 - o1;
        if (o2 + N > c2)
            N = c2 - o2;
    }
    while (M > 0 && N > 0 && eq(o1, o2)) {
        ++o1;
        ++o2;
        --M;
        --N;
    }
    while (M > 0 && N > 0 && eq(o1 + M - 1, o2 + N - 1)) {
        --M;
        --N;
    }
    if (M <= 0) {
        AppendChange(o1, N, ckAdd);
        return;
    }
    if (N <= 0) {
        AppendChange(o1, M, ckDelete);
        return;
    }
    if (M == 1 && N == 1) {
        AppendChange(o1, 1, ckDelete);
        AppendChange(o1, 1, ckAdd);
        return;
    }

    const std::int32_t delta = N - M;
    InitDiagonals(M, N);
    std::int32_t* const F = DiagF;
    std::int32_t* const B = DiagB;

    // A[x] = first input at o1 + x, B[y] = second input at o2 + y; diagonal k: y - x = k.
    // A step on diagonal k starts from the better neighbour: forward, F[k+1] when it is ahead,
    // else F[k-1] + 1 (ties step from k-1): max(F[k+1], F[k-1] + 1). Backward, the mirror:
    // min(B[k-1], B[k+1] - 1). The sweeps below hand the neighbour that the previous step has
    // just written over in a register instead of reading it back.
    bool met = false;
    auto forwardFrom = [&](std::int32_t k, std::int32_t y) -> std::int32_t {
        assert(k - 1 >= -(M + 1) && k + 1 <= N + 1);
        std::int32_t x = y - k;
        assert(x >= -1 && y >= -1 && x < M && y < N);
        while (x < M - 1 && y < N - 1 && eq(o1 + x + 1, o2 + y + 1)) {
            ++x;
            ++y;
        }
        F[k] = y;
        if (y >= B[k]) [[unlikely]] { // the paths meet
            PushRange(o1 + x + 1, o2 + y + 1, M - x - 1, N - y - 1);
            PushRange(o1, o2, x + 1, y + 1);
            met = true;
        }
        return y;
    };
    auto backwardFrom = [&](std::int32_t k, std::int32_t y) -> std::int32_t {
        assert(k - 1 >= -(M + 1) && k + 1 <= N + 1);
        std::int32_t x = y - k;
        assert(x >= -1 && y >= -1 && x < M && y < N);
        while (x >= 0 && y >= 0 && eq(o1 + x, o2 + y)) {
            --x;
            --y;
        }
        B[k] = y;
        if (y <= F[k]) [[unlikely]] {
            PushRange(o1 + x + 1, o2 + y + 1, M - x - 1, N - y - 1);
            PushRange(o1, o2, x + 1, y + 1);
            met = true;
        }
        return y;
    };
    auto forwardUp = [&](std::int32_t lo, std::int32_t hi) {
        for (std::int32_t k = lo, prev = F[lo - 1]; k <= hi && !met; ++k)
            prev = forwardFrom(k, std::max(F[k + 1], prev + 1));
        return met;
    };
    auto forwardDown = [&](std::int32_t hi, std::int32_t lo) {
        for (std::int32_t k = hi, prev = F[hi + 1]; k >= lo && !met; --k)
            prev = forwardFrom(k, std::max(prev, F[k - 1] + 1));
        return met;
    };
    auto backwardUp = [&](std::int32_t lo, std::int32_t hi) {
        for (std::int32_t k = lo, prev = B[lo - 1]; k <= hi && !met; ++k)
            prev = backwardFrom(k, std::min(prev, B[k + 1] - 1));
        return met;
    };
    auto backwardDown = [&](std::int32_t hi, std::int32_t lo) {
        for (std::int32_t k = hi, prev = B[hi + 1]; k >= lo && !met; --k)
            prev = backwardFrom(k, std::min(B[k - 1], prev - 1));
        return met;
    };

    for (std::int32_t p = 0;; ++p) {
        if (p % 1024 == 1023) {
            ProcessMessages();
            if (FCancelled)
                return;
        }
        if (delta >= 0) {
            if (forwardUp(-p, delta - 1) || forwardDown(delta + p, delta + 1) || backwardDown(delta + p, 1) ||
                backwardUp(-p, -1))
                return;
        } else {
            if (forwardDown(p, delta + 1) || forwardUp(delta - p, delta - 1) || backwardUp(delta - p, -1) ||
                backwardDown(p, 1))
                return;
        }
        forwardFrom(delta, std::max(F[delta + 1], F[delta - 1] + 1));
        if (met)
            return;
        backwardFrom(0, std::min(B[-1], B[1] - 1));
        if (met)
            return;
    }
}

template <class Eq>
void TNPDiff::RunWorkList(Eq eq, std::int32_t o1, std::int32_t o2, std::int32_t m, std::int32_t n)
{
    PushRange(o1, o2, m, n);
    while (!FDiffList.empty()) {
        // the ranges a solve pushes stay behind the popped one: right part first, left part on top
        const TPendingRange r = FDiffList.back();
        FDiffList.pop_back();
        DiffRange(eq, r.offset1, r.offset2, r.len1, r.len2);
    }
}

bool TNPDiff::Execute(std::span<const std::uint32_t> alist1, std::span<const std::uint32_t> alist2)
{
    if (FExecuting)
        return false;
    FCancelled = false;
    FlagGuard executing(FExecuting);
    CheckSize(alist1.size(), alist2.size());

    FList1 = alist1;
    FList2 = alist2;
    const auto M = static_cast<std::int32_t>(alist1.size());
    const auto N = static_cast<std::int32_t>(alist2.size());
    Clear();
    FCompareList.reserve(static_cast<std::size_t>(M) + static_cast<std::size_t>(N));
    FCompareInts = true;
    {
        TDiagBuffersRelease release{DiagBufferF, DiagBufferB};
        FDiffList.clear();
        const std::size_t size = static_cast<std::size_t>(M) + static_cast<std::size_t>(N) + 3;
        DiagBufferF.Allocate(size);
        DiagBufferB.Allocate(size);
        const std::uint32_t* a = alist1.data();
        const std::uint32_t* b = alist2.data();
        RunWorkList([a, b](std::int32_t i, std::int32_t j) { return a[i] == b[j]; }, 0, 0, M, N);
    }
    if (FCancelled) {
        Clear();
        return false;
    }
    // a pair of equal values that the pairing step joined into one record is a match
    for (std::size_t i = 1; i < FCompareList.size(); ++i) {
        TCompareRec& rec = FCompareList[i];
        if (rec.Kind == ckModify && rec.int1 == rec.int2) {
            rec.Kind = ckNone;
            --FDiffStats.modifies;
            ++FDiffStats.matches;
        }
    }
    AppendChangeInt(R.oldIndex1, (M - 1) - R.oldIndex1, ckNone, true);
    return true;
}

bool TNPDiff::Execute(std::u16string_view s1, std::u16string_view s2, bool bIgnoreCase)
{
    if (FExecuting)
        return false;
    FCancelled = false;
    FlagGuard executing(FExecuting);
    CheckSize(s1.size(), s2.size());

    FIgnoreCase = bIgnoreCase;
    const auto M = static_cast<std::int32_t>(s1.size());
    const auto N = static_cast<std::int32_t>(s2.size());
    Clear();
    FCompareList.reserve(static_cast<std::size_t>(M) + static_cast<std::size_t>(N));
    FDiffList.reserve(1024);
    FCompareInts = false;
    FStr1 = s1;
    FStr2 = s2;
    {
        TDiagBuffersRelease release{DiagBufferF, DiagBufferB};
        FDiffList.clear();
        const std::size_t size = static_cast<std::size_t>(M) + static_cast<std::size_t>(N) + 3;
        DiagBufferF.Allocate(size);
        DiagBufferB.Allocate(size);
        RunWorkList([this](std::int32_t i, std::int32_t j) { return CharsEqual(Chr1(i), Chr2(j)); }, 1, 1, M, N);
    }
    if (FCancelled) {
        Clear();
        return false;
    }
    for (std::size_t i = 1; i < FCompareList.size(); ++i) {
        TCompareRec& rec = FCompareList[i];
        if (rec.Kind == ckModify && rec.chr1 == rec.chr2) {
            rec.Kind = ckNone;
            --FDiffStats.modifies;
            ++FDiffStats.matches;
        }
    }
    AppendChangeChr(R.oldIndex1, M - R.oldIndex1, ckNone);
    return true;
}

} // namespace textdiff
