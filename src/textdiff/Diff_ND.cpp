#include "Diff_ND.h"

#include <algorithm>
#include <cassert>

namespace textdiff {

namespace {

constexpr const char* UnitName = "textdiff\\Diff_ND";

} // namespace

void TNDDiff::AllocateBuffers(std::int32_t M, std::int32_t N)
{
    const std::int32_t larger = std::max(M, N);
    if (larger > MaxDiagonal)
        throw EDiffTooLarge("the difference algorithm cannot compare more than " + std::to_string(MaxDiagonal) +
                            " differing elements (" + std::to_string(larger) + " given)");
    const std::size_t size = 2 * static_cast<std::size_t>(larger) + 3;
    FCompareList.reserve(static_cast<std::size_t>(M) + static_cast<std::size_t>(N));
    FDiagBuffer.Allocate(size);
    bDiagBuffer.Allocate(size);
}

void TNDDiff::InitDiagonals(std::int32_t maxD, std::int32_t M, std::int32_t N)
{
    // diagonals -(maxD+1) .. maxD+1 laid over the start of the buffers
    const std::size_t used = 2 * static_cast<std::size_t>(maxD) + 3;
    std::fill_n(FDiagBuffer.data(), used, NotReachedForward);
    std::fill_n(bDiagBuffer.data(), used, NotReachedBackward);
    fDiag = FDiagBuffer.data() + (maxD + 1);
    bDiag = bDiagBuffer.data() + (maxD + 1);
    fDiag[0] = -1;
    bDiag[M - N] = M - 1;
}

template <class Eq>
bool TNDDiff::MiddleSnake(Eq eq, std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N, bool chr)
{
    const std::int32_t maxD = std::min(std::max(M, N), MaxDiagonal);
    InitDiagonals(maxD, M, N);
    std::int32_t* const f = fDiag;
    std::int32_t* const b = bDiag;
    const std::int32_t delta = M - N;
    const bool oddDelta = (delta & 1) != 0;
    auto recurse = [&](std::int32_t a1, std::int32_t a2, std::int32_t m, std::int32_t n) {
        if (chr)
            RecursiveDiffChr(a1, a2, m, n);
        else
            RecursiveDiffInt(a1, a2, m, n);
    };

    // A[x] = first input at o1 + x, B[y] = second input at o2 + y; diagonal k: x - y = k
    for (std::int32_t D = 1; D <= maxD; ++D) {
        if (D % 200 == 0) {
            ProcessMessages();
            if (FCancelled)
                return true;
        }
        std::int32_t k = D;
        while (k > M)
            k -= 2;
        for (const std::int32_t low = std::max(-D, -N); k >= low; k -= 2) {
            // max/min give the same picks as the comparisons (ties step from k-1), without a branch
            std::int32_t x = std::max(f[k + 1], f[k - 1] + 1);
            std::int32_t y = x - k;
            assert(x >= -1 && y >= -1);
            while (x < M - 1 && y < N - 1 && eq(o1 + x + 1, o2 + y + 1)) {
                ++x;
                ++y;
            }
            f[k] = x;
            if (oddDelta && f[k] >= b[k]) [[unlikely]] {
                const std::int32_t xe = x + 1;
                const std::int32_t ye = y + 1;
                x = xe;
                y = ye;
                while (x > 0 && y > 0 && eq(o1 + x - 1, o2 + y - 1)) {
                    --x;
                    --y;
                }
                recurse(o1, o2, x, y);
                recurse(o1 + xe, o2 + ye, M - xe, N - ye);
                return true;
            }
        }
        k = delta + D;
        while (k > M)
            k -= 2;
        for (const std::int32_t low = std::max(delta - D, -N); k >= low; k -= 2) {
            std::int32_t x = std::min(b[k - 1], b[k + 1] - 1);
            std::int32_t y = x - k;
            assert(x < M && y < N);
            while (x > -1 && y > -1 && eq(o1 + x, o2 + y)) {
                --x;
                --y;
            }
            b[k] = x;
            if (b[k] <= f[k]) [[unlikely]] {
                ++x;
                ++y;
                recurse(o1, o2, x, y);
                while (x < M && y < N && eq(o1 + x, o2 + y)) {
                    ++x;
                    ++y;
                }
                recurse(o1 + x, o2 + y, M - x, N - y);
                return true;
            }
        }
    }
    return false;
}

void TNDDiff::RecursiveDiffInt(std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N)
{
    if (FCancelled)
        return;
    if (M == 0) {
        if (!(N > 0))
            throw EAssertionFailed("oops!", UnitName, 501);
        AppendChangeInt(o1, N, ckAdd, false);
        return;
    }
    if (N == 0) {
        AppendChangeInt(o1, M, ckDelete, false);
        return;
    }
    const std::uint32_t* a = FList1.data();
    const std::uint32_t* b = FList2.data();
    if (M == 1 && N == 1) {
        if (a[o1] == b[o2])
            throw EAssertionFailed("oops!", UnitName, 512);
        AppendChangeInt(o1, 1, ckDelete, false);
        AppendChangeInt(o1, 1, ckAdd, false);
        return;
    }
    if (!MiddleSnake([a, b](std::int32_t i, std::int32_t j) { return a[i] == b[j]; }, o1, o2, M, N, false))
        throw EDiffError("oops - error in RecursiveDiffInt()");
}

void TNDDiff::RecursiveDiffChr(std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N)
{
    if (FCancelled)
        return;
    if (M == 0) {
        AppendChangeChr(o1, N, ckAdd);
        return;
    }
    if (N == 0) {
        AppendChangeChr(o1, M, ckDelete);
        return;
    }
    if (M == 1 && N == 1) {
        AppendChangeChr(o1, 1, ckDelete);
        AppendChangeChr(o1, 1, ckAdd);
        return;
    }
    if (M < 0 || N < 0)
        return;
    auto eq = [this](std::int32_t i, std::int32_t j) {
        return InStr1(i) && InStr2(j) && CharsEqual(Chr1(i), Chr2(j));
    };
    if (!MiddleSnake(eq, o1, o2, M, N, true))
        throw EDiffError("oops - error in RecursiveDiffChr()");
}

bool TNDDiff::Execute(std::span<const std::uint32_t> alist1, std::span<const std::uint32_t> alist2)
{
    if (FExecuting)
        return false;
    FlagGuard executing(FExecuting);
    FCancelled = false;
    Clear();
    CheckSize(alist1.size(), alist2.size());
    FList1 = alist1;
    FList2 = alist2;
    auto M = static_cast<std::int32_t>(alist1.size());
    auto N = static_cast<std::int32_t>(alist2.size());
    const std::int32_t last = M - 1;
    std::int32_t i = 0, j = 0;
    const std::uint32_t* a = alist1.data();
    const std::uint32_t* b = alist2.data();

    while (M > 0 && N > 0 && a[M - 1] == b[N - 1]) {
        --M;
        --N;
    }
    if (M != 0 || N != 0) {
        while (M > 0 && N > 0 && a[i] == b[j]) {
            --M;
            --N;
            ++i;
            ++j;
        }
        TDiagBuffersRelease release{FDiagBuffer, bDiagBuffer};
        AllocateBuffers(M, N);
        RecursiveDiffInt(i, j, M, N);
    }
    if (FCancelled) {
        Clear();
        return false;
    }
    while (R.oldIndex1 < last) {
        R.Kind = ckNone;
        ++R.oldIndex1;
        ++R.oldIndex2;
        R.int1 = a[R.oldIndex1];
        if (In2(R.oldIndex2))
            R.int2 = b[R.oldIndex2];
        FCompareList.push_back(R);
        ++FDiffStats.matches;
    }
    return true;
}

bool TNDDiff::Execute(std::u16string_view s1, std::u16string_view s2, bool bIgnoreCase)
{
    if (FExecuting)
        return false;
    FlagGuard executing(FExecuting);
    FCancelled = false;
    FIgnoreCase = bIgnoreCase;
    Clear();
    CheckSize(s1.size(), s2.size());
    auto M = static_cast<std::int32_t>(s1.size());
    auto N = static_cast<std::int32_t>(s2.size());
    const std::int32_t L1 = M;
    const std::int32_t L2 = N;
    FStr1 = s1;
    FStr2 = s2;
    std::int32_t i = 1, j = 1;
    auto same = [this](char16_t c1, char16_t c2) { return CharsEqual(c1, c2); };

    while (M > 0 && N > 0 && same(Chr1(M), Chr2(N))) {
        --M;
        --N;
    }
    if (M != 0 || N != 0) {
        const std::int32_t keptM = M, keptN = N;
        while (M > 0 && N > 0 && same(Chr1(i), Chr2(j))) {
            // a repeated character at the edge of the change: keep the whole range
            if (i < L1 && j < L2 && !same(Chr1(i + 1), Chr2(j + 1)) &&
                (same(Chr1(i), Chr1(i + 1)) || same(Chr1(i), Chr2(j + 1)))) {
                i = 1;
                j = 1;
                M = keptM;
                N = keptN;
                break;
            }
            --M;
            --N;
            ++i;
            ++j;
        }
        TDiagBuffersRelease release{FDiagBuffer, bDiagBuffer};
        AllocateBuffers(M, N);
        RecursiveDiffChr(i, j, M, N);
    }
    if (FCancelled) {
        Clear();
        return false;
    }
    if (R.oldIndex1 < 0)
        R.oldIndex1 = 0;
    if (R.oldIndex2 < 0)
        R.oldIndex2 = 0;
    while (R.oldIndex1 < L1) {
        R.Kind = ckNone;
        ++R.oldIndex1;
        ++R.oldIndex2;
        if (InStr1(R.oldIndex1))
            R.chr1 = Chr1(R.oldIndex1);
        if (InStr2(R.oldIndex2))
            R.chr2 = Chr2(R.oldIndex2);
        FCompareList.push_back(R);
        ++FDiffStats.matches;
    }
    return true;
}

} // namespace textdiff
