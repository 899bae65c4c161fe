#include "Diff_ND.h"

#include "platform/LargePages.h"

#include <algorithm>
#include <cassert>

namespace textdiff {

namespace {

constexpr const char* UnitName = "textdiff\\Diff_ND";

// Step D of MiddleSnake reads both arrays on these diagonals: the forward paths lie within
// -D .. D, the backward ones within delta - D .. delta + D, and both stay within -N .. M; each
// looks at its neighbours on either side.
std::int32_t ReadFrom(std::int32_t D, std::int32_t M, std::int32_t N)
{
    return std::max(std::min(0, M - N) - D, -N) - 1;
}
std::int32_t ReadTo(std::int32_t D, std::int32_t M, std::int32_t N)
{
    return std::min(std::max(0, M - N) + D, M) + 1;
}

} // namespace

void TNDDiff::AllocateBuffers(std::int32_t M, std::int32_t N, std::int32_t L1, std::int32_t L2)
{
    const std::int32_t larger = std::max(M, N);
    if (larger > MaxDiagonal)
        throw EDiffTooLarge("the difference algorithm cannot compare more than " + std::to_string(MaxDiagonal) +
                            " differing elements (" + std::to_string(larger) + " given)");
    const std::size_t size = 2 * static_cast<std::size_t>(larger) + 3;
    // room for every record the run can make (at most one per element of either input), so
    // that the list never grows by copying
    platform::ReserveLarge(FCompareList, static_cast<std::size_t>(L1) + static_cast<std::size_t>(L2));
    FDiagBuffer.Allocate(size);
    bDiagBuffer.Allocate(size);
}

void TNDDiff::InitDiagonals(std::int32_t maxD, std::int32_t M, std::int32_t N)
{
    // diagonals -(maxD+1) .. maxD+1 laid over the start of the buffers. Only the diagonals that
    // the first step (D = 1) reads are set to "not reached" here; each further step sets the
    // ones it adds (MiddleSnake), so a range costs nothing for the length of the buffers.
    fDiag = FDiagBuffer.data() + (maxD + 1);
    bDiag = bDiagBuffer.data() + (maxD + 1);
    for (std::int32_t k = ReadFrom(1, M, N); k <= ReadTo(1, M, N); ++k) {
        fDiag[k] = NotReachedForward;
        bDiag[k] = NotReachedBackward;
    }
    fDiag[0] = -1;
    bDiag[M - N] = M - 1;
}

template <class Recurse>
void TNDDiff::Split(std::int32_t o1, std::int32_t o2, std::int32_t m1, std::int32_t n1, std::int32_t r1,
                    std::int32_t r2, std::int32_t m2, std::int32_t n2, std::int32_t M, std::int32_t N, Recurse recurse)
{
    // the range's search is done; its right part waits while the left one is solved
    FWork.Searched(FWork.current, M, N);
    FWork.current = 0;
    FWork.pendingSquares += TWorkEstimate::Square(m2, n2);
    recurse(o1, o2, m1, n1);
    FWork.pendingSquares -= TWorkEstimate::Square(m2, n2);
    recurse(r1, r2, m2, n2);
}

template <class Access>
bool TNDDiff::MiddleSnake(const Access& acc, std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N)
{
    const auto eq = [acc](std::int32_t i, std::int32_t j) { return acc.Equal(i, j); }; // a copy, kept in registers
    const std::int32_t maxD = std::min(std::max(M, N), MaxDiagonal);
    InitDiagonals(maxD, M, N);
    std::int32_t* const f = fDiag;
    std::int32_t* const b = bDiag;
    const std::int32_t delta = M - N;
    const bool oddDelta = (delta & 1) != 0;
    auto recurse = [&](std::int32_t a1, std::int32_t a2, std::int32_t m, std::int32_t n) {
        RecursiveDiff(acc, a1, a2, m, n);
    };

    // A[x] = first input at o1 + x, B[y] = second input at o2 + y; diagonal k: x - y = k
    for (std::int32_t D = 1, lo = ReadFrom(1, M, N), hi = ReadTo(1, M, N); D <= maxD; ++D) {
        if constexpr (Access::CharacterMode) {
            if (D % 200 == 0) {
                ProcessMessages();
                if (FCancelled)
                    return true;
            }
        } else if (const double work = 2 * (2.0 * D + 1);
                   (FWork.current += work, FWork.sinceHook += work) >= TWorkEstimate::HookWork || D % 200 == 0) {
            // list mode: the hook every 200 steps and after TWorkEstimate::HookWork diagonal
            // steps (wide bands), with the progress estimated first
            FWork.sinceHook = 0;
            std::int64_t reach = 0; // elements passed by the forward path that has come furthest
            for (std::int32_t k = std::max({lo, -D, -N}); k <= std::min({hi, D, M}); ++k)
                if (f[k] > NotReachedForward)
                    reach = std::max<std::int64_t>(reach, 2 * static_cast<std::int64_t>(f[k]) - k + 2);
            const auto cost = [](double step) { return 2 * (step + 1) * (step + 1); }; // steps up to step
            FProgress = FWork.Fraction(
                FWork.current, TWorkEstimate::RemainingSearch(D, maxD, static_cast<double>(reach) / (M + N), cost));
            ProcessMessages();
            if (FCancelled)
                return true;
        }
        // the diagonals this step reads that no step before it has
        for (const std::int32_t from = ReadFrom(D, M, N); lo > from;) {
            --lo;
            f[lo] = NotReachedForward;
            b[lo] = NotReachedBackward;
        }
        for (const std::int32_t to = ReadTo(D, M, N); hi < to;) {
            ++hi;
            f[hi] = NotReachedForward;
            b[hi] = NotReachedBackward;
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
                Split(o1, o2, x, y, o1 + xe, o2 + ye, M - xe, N - ye, M, N, recurse);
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
                std::int32_t xs = x, ys = y;
                while (xs < M && ys < N && eq(o1 + xs, o2 + ys)) {
                    ++xs;
                    ++ys;
                }
                Split(o1, o2, x, y, o1 + xs, o2 + ys, M - xs, N - ys, M, N, recurse);
                return true;
            }
        }
    }
    return false;
}

template <class Access>
void TNDDiff::RecursiveDiff(const Access& acc, std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N)
{
    // list mode checks its ranges; character mode takes an empty range as it comes
    constexpr bool checked = !Access::CharacterMode;
    if (FCancelled)
        return;
    if (M == 0) {
        if (checked && !(N > 0))
            throw EAssertionFailed("oops!", UnitName, 501);
        AppendChange(acc, o1, N, ckAdd);
        return;
    }
    if (N == 0) {
        AppendChange(acc, o1, M, ckDelete);
        return;
    }
    if (M == 1 && N == 1) {
        if (checked && acc.Equal(o1, o2))
            throw EAssertionFailed("oops!", UnitName, 512);
        AppendChange(acc, o1, 1, ckDelete);
        AppendChange(acc, o1, 1, ckAdd);
        return;
    }
    if (M < 0 || N < 0)
        return;
    if (SolveAsDisjoint(acc, o1, o2, M, N)) {
        // without a pair of equal elements the middle snakes always split the range where the
        // path that deletes first crosses the middle: all of it deleted, then all of it added
        AppendChange(acc, o1, M, ckDelete);
        AppendChange(acc, o1 + M, N, ckAdd);
        return;
    }
    if (!MiddleSnake(acc, o1, o2, M, N))
        throw EDiffError(Access::CharacterMode ? "oops - error in RecursiveDiffChr()"
                                               : "oops - error in RecursiveDiffInt()");
}

template <class Access> bool TNDDiff::Run(const Access& acc)
{
    if (FExecuting)
        return false;
    FlagGuard executing(FExecuting);
    FCancelled = false;
    Clear();
    CheckSize(static_cast<std::size_t>(acc.size1), static_cast<std::size_t>(acc.size2));
    constexpr std::int32_t first = Access::First;
    std::int32_t M = acc.size1;
    std::int32_t N = acc.size2;
    const std::int32_t L1 = M;
    const std::int32_t L2 = N;
    std::int32_t i = first, j = first;

    while (M > 0 && N > 0 && acc.Equal(first + M - 1, first + N - 1)) {
        --M;
        --N;
    }
    if (M != 0 || N != 0) {
        const std::int32_t keptM = M, keptN = N;
        while (M > 0 && N > 0 && acc.Equal(i, j)) {
            if constexpr (Access::CharacterMode) {
                // a repeated character at the edge of the change: keep the whole range
                if (i < L1 && j < L2 && !acc.Equal(i + 1, j + 1) &&
                    (acc.CharsEqual(acc.Chr1(i), acc.Chr1(i + 1)) || acc.Equal(i, j + 1))) {
                    i = first;
                    j = first;
                    M = keptM;
                    N = keptN;
                    break;
                }
            }
            --M;
            --N;
            ++i;
            ++j;
        }
        TDiagBuffersRelease release{FDiagBuffer, bDiagBuffer, FCommonValues};
        AllocateBuffers(M, N, L1, L2);
        RecursiveDiff(acc, i, j, M, N);
    }
    if (FCancelled) {
        Clear();
        return false;
    }
    // trailing matches, up to the last element of the first input
    AppendChange(acc, first + L1, 0, ckNone);
    return true;
}

bool TNDDiff::Execute(std::span<const std::uint32_t> alist1, std::span<const std::uint32_t> alist2)
{
    return Run(TListAccess(alist1, alist2));
}

bool TNDDiff::Execute(std::u16string_view s1, std::u16string_view s2, bool bIgnoreCase)
{
    return Run(TCharAccess(s1, s2, bIgnoreCase));
}

} // namespace textdiff
