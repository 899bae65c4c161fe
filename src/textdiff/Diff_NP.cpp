#include "Diff_NP.h"

#include "platform/CpuRelax.h"
#include "platform/LargePages.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <climits>
#include <thread>

namespace textdiff {

namespace {

// Waits until value reaches target: a short spin first (the other thread is usually a sweep
// away), then asleep.
void AwaitAtLeast(const std::atomic<int>& value, int target)
{
    for (int spins = 0;; ++spins) {
        const int now = value.load(std::memory_order_acquire);
        if (now >= target)
            return;
        if (spins < 500)
            platform::CpuRelax();
        else
            value.wait(now, std::memory_order_acquire);
    }
}

void Publish(std::atomic<int>& value, int v)
{
    value.store(v, std::memory_order_release);
    value.notify_all();
}

} // namespace

void TNPDiff::TBand::Init(std::int32_t M, std::int32_t N)
{
    // diagonals -(M+1) .. N+1 laid over the start of the buffers. Only the diagonals that the
    // first sweep reads are set to "not reached" here; every further sweep sets the two it adds
    // on either side, so a range costs nothing for the length of the buffers.
    F = bufferF.data() + (M + 1);
    B = bufferB.data() + (M + 1);
    const std::int32_t delta = N - M;
    for (std::int32_t k = std::min(0, delta) - 1; k <= std::max(0, delta) + 1; ++k) {
        F[k] = NotReachedForward;
        B[k] = NotReachedBackward;
    }
    F[1] = -1;        // start point: nothing consumed
    B[N - M + 1] = N; // end point: nothing consumed from the end
}

void TNPDiff::PushRange(std::int32_t o1, std::int32_t o2, std::int32_t m, std::int32_t n)
{
    FWork.pendingSquares += TWorkEstimate::Square(m, n);
    if (!FSearchingAhead) {
        FDiffList.push_back({{o1, o2, m, n}});
        return;
    }
    {
        const std::lock_guard lock(FListLock);
        FDiffList.push_back({{o1, o2, m, n}});
    }
    FListChanged.notify_all();
}

namespace {

struct TSplit {
    std::int32_t x, y; // the left part's lengths
};

// Where the band search first meets on an M x N range without a pair of equal elements
// (M, N >= 1, not both 1): without snakes, the paths depend on nothing but M and N. The
// point cuts the range into a left part of x and y elements and a right part of the rest.
TSplit DisjointSplit(std::int32_t M, std::int32_t N)
{
    if (M > N) { // the mirror image
        const TSplit s = DisjointSplit(N, M);
        return {s.y, s.x};
    }
    const std::int32_t half = M / 2;
    if (M == N)
        return {half, M % 2 ? half + 1 : half};
    if (M % 2)
        return {half + 1, half + 1};
    return {half, N == M + 1 ? half + 1 : N - half - 1};
}

} // namespace

template <class Access>
void TNPDiff::SolveDisjoint(const Access& acc, std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N)
{
    // what the band search would do, cut by cut, without searching: its parts share no value
    // either, and they are solved left part first, the trivial ones as in DiffRange
    FDisjointList.clear();
    FDisjointList.push_back({o1, o2, M, N});
    while (!FDisjointList.empty()) {
        const TPendingRange r = FDisjointList.back();
        FDisjointList.pop_back();
        if (!SolveTrivial(acc, r)) {
            const TSplit s = DisjointSplit(r.len1, r.len2);
            FDisjointList.push_back({r.offset1 + s.x, r.offset2 + s.y, r.len1 - s.x, r.len2 - s.y});
            FDisjointList.push_back({r.offset1, r.offset2, s.x, s.y});
        }
    }
}

template <class Access> bool TNPDiff::SolveTrivial(const Access& acc, const TPendingRange& r)
{
    if (!Trivial(r))
        return false;
    if (r.len1 <= 0) {
        AppendChange(acc, r.offset1, r.len2, ckAdd);
    } else if (r.len2 <= 0) {
        AppendChange(acc, r.offset1, r.len1, ckDelete);
    } else {
        AppendChange(acc, r.offset1, 1, ckDelete);
        AppendChange(acc, r.offset1, 1, ckAdd);
    }
    return true;
}

template <class Access> void TNPDiff::Trim(const Access& acc, TPendingRange& r)
{
    // a range never reaches beyond its input
    constexpr std::int32_t first = Access::First;
    std::int32_t &o1 = r.offset1, &o2 = r.offset2, &M = r.len1, &N = r.len2;
    if (o1 + M > first + acc.size1)
        M = first + acc.size1 - o1;
    if (o2 + N > first + acc.size2)
        N = first + acc.size2 - o2;
    const auto eq = [acc](std::int32_t i, std::int32_t j) { return acc.Equal(i, j); }; // a copy, kept in registers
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
}

template <class Access> void TNPDiff::DiffRange(const Access& acc, const TPending& pending)
{
    TPendingRange r = pending.range;
    Trim(acc, r);
    if (SolveTrivial(acc, r))
        return;
    const std::int32_t o1 = r.offset1, o2 = r.offset2, M = r.len1, N = r.len2;
    TCut cut = pending.cut;
    if (pending.state != TPending::Cut) { // not found ahead
        if (SolveAsDisjoint(acc, o1, o2, M, N)) {
            SolveDisjoint(acc, o1, o2, M, N);
            return;
        }
        // every 64 sweeps: the hook every 1024 sweeps, in list mode also after
        // TWorkEstimate::HookWork diagonal steps (wide bands), with the progress estimated first
        const double width = std::abs(N - M) + 3.0;
        const auto cost = [width](double sweep) { return (sweep + 1) * (sweep + width); }; // steps up to sweep
        const auto stop = [this, &cost, width, M, N](std::int32_t p) -> bool {
            if constexpr (Access::CharacterMode) {
                if (p % 1024 != 1023)
                    return false;
            } else {
                const double work = 64 * (2.0 * p + width);
                FWork.current += work;
                FWork.sinceHook += work;
                if (p % 1024 != 1023 && FWork.sinceHook < TWorkEstimate::HookWork)
                    return false;
                FWork.sinceHook = 0;
                const double reached = (FBand.F[N - M] + 1.0) / (N + 1.0); // the forward path on the middle diagonal
                FProgress =
                    FWork.Fraction(FWork.current, TWorkEstimate::RemainingSearch(p, std::min(M, N), reached, cost));
            }
            ProcessMessages();
            return FCancelled.load();
        };
        if (M + N >= std::min(FSearchAheadFrom, 4096) && ShareSearch(r)) {
            if (!FindCutTogether(acc, r, cut, stop))
                return;
        } else if (!FindCut(acc, FBand, r, cut, stop)) {
            return;
        }
    }
    // the left part ends with the meeting point, the right part starts after it
    PushRange(o1 + cut.x + 1, o2 + cut.y + 1, M - cut.x - 1, N - cut.y - 1);
    PushRange(o1, o2, cut.x + 1, cut.y + 1);
}

template <class Access, class Stop>
bool TNPDiff::FindCut(const Access& acc, TBand& band, const TPendingRange& r, TCut& found, Stop stop,
                      const TResume* resume)
{
    const std::int32_t o1 = r.offset1, o2 = r.offset2, M = r.len1, N = r.len2;
    const auto eq = [acc](std::int32_t i, std::int32_t j) { return acc.Equal(i, j); }; // a copy, kept in registers
    const std::int32_t delta = N - M;
    if (!resume)
        band.Init(M, N);
    std::int32_t* const F = band.F;
    std::int32_t* const B = band.B;
    // A[x] = first input at o1 + x, B[y] = second input at o2 + y; diagonal k: y - x = k.
    // A step on diagonal k starts from the better neighbour: forward, F[k+1] when it is ahead,
    // else F[k-1] + 1 (ties step from k-1): max(F[k+1], F[k-1] + 1). Backward, the mirror:
    // min(B[k-1], B[k+1] - 1). The sweeps below hand the neighbour that the previous step has
    // just written over in a register instead of reading it back.
    auto forwardFrom = [&](std::int32_t k, std::int32_t y) -> std::int32_t {
        assert(k - 1 >= -(M + 1) && k + 1 <= N + 1);
        assert(y - k >= -1 && y >= -1 && y - k < M && y < N);
        // the snake: while x < M - 1, y < N - 1 and A[x+1] = B[y+1]
        for (const std::int32_t end = std::min(N, M + k) - 1; y < end && eq(o1 + 1 + (y - k), o2 + 1 + y);)
            ++y;
        F[k] = y;
        return y;
    };
    auto backwardFrom = [&](std::int32_t k, std::int32_t y) -> std::int32_t {
        assert(k - 1 >= -(M + 1) && k + 1 <= N + 1);
        assert(y - k >= -1 && y >= -1 && y - k < M && y < N);
        // while x >= 0, y >= 0 and A[x] = B[y]
        for (const std::int32_t end = std::max(0, k); y >= end && eq(o1 + (y - k), o2 + y);)
            --y;
        B[k] = y;
        return y;
    };
    // where the paths meet on diagonal k at y: the left part ends with the point, the right
    // part starts after it
    auto cut = [&](std::int32_t k, std::int32_t y) {
        found = {y - k, y};
        return true;
    };
    auto forwardUp = [&](std::int32_t lo, std::int32_t hi) {
        for (std::int32_t k = lo, prev = F[lo - 1]; k <= hi; ++k) {
            prev = forwardFrom(k, std::max(F[k + 1], prev + 1));
            if (prev >= B[k]) [[unlikely]] // the paths meet
                return cut(k, prev);
        }
        return false;
    };
    auto forwardDown = [&](std::int32_t hi, std::int32_t lo) {
        for (std::int32_t k = hi, prev = F[hi + 1]; k >= lo; --k) {
            prev = forwardFrom(k, std::max(prev, F[k - 1] + 1));
            if (prev >= B[k]) [[unlikely]]
                return cut(k, prev);
        }
        return false;
    };
    auto backwardUp = [&](std::int32_t lo, std::int32_t hi) {
        for (std::int32_t k = lo, prev = B[lo - 1]; k <= hi; ++k) {
            prev = backwardFrom(k, std::min(prev, B[k + 1] - 1));
            if (prev <= F[k]) [[unlikely]]
                return cut(k, prev);
        }
        return false;
    };
    auto backwardDown = [&](std::int32_t hi, std::int32_t lo) {
        for (std::int32_t k = hi, prev = B[hi + 1]; k >= lo; --k) {
            prev = backwardFrom(k, std::min(B[k - 1], prev - 1));
            if (prev <= F[k]) [[unlikely]]
                return cut(k, prev);
        }
        return false;
    };

    // sweep p reads the diagonals min(0, delta) - p - 1 .. max(0, delta) + p + 1
    const std::int32_t lowest = -(M + 1), highest = N + 1;
    std::int32_t p = 0, lo = std::min(0, delta) - 1, hi = std::max(0, delta) + 1;
    if (resume) {
        p = resume->sweep;
        lo = resume->lo;
        hi = resume->hi;
    }
    for (;; ++p) {
        if (p % 64 == 63 && stop(p))
            return false;
        if (p > 0) {
            if (lo > lowest) {
                --lo;
                F[lo] = NotReachedForward;
                B[lo] = NotReachedBackward;
            }
            if (hi < highest) {
                ++hi;
                F[hi] = NotReachedForward;
                B[hi] = NotReachedBackward;
            }
        }
        if (delta >= 0) {
            if (forwardUp(-p, delta - 1) || forwardDown(delta + p, delta + 1) || backwardDown(delta + p, 1) ||
                backwardUp(-p, -1))
                return true;
        } else {
            if (forwardDown(p, delta + 1) || forwardUp(delta - p, delta - 1) || backwardUp(delta - p, -1) ||
                backwardDown(p, 1))
                return true;
        }
        if (forwardUp(delta, delta) || backwardUp(0, 0))
            return true;
    }
}

bool TNPDiff::ShareSearch(const TPendingRange& r)
{
    if (!FSearchingAhead)
        return false;
    {
        const std::lock_guard lock(FListLock);
        if (!FHelperIdle)
            return false;
        FShared.range = r;
        FShared.offered = true;
        FShared.taken = false;
        FShared.published.store(0);
        FShared.checked.store(0);
        FShared.finish.store(false);
        FShared.left.store(false);
        FHelperIdle = false;
    }
    FListChanged.notify_all();
    return true;
}

template <class Access, class Stop>
bool TNPDiff::FindCutTogether(const Access& acc, const TPendingRange& r, TCut& found, Stop stop)
{
    // The forward sweeps here, the backward ones on the second thread, both without the checks
    // where the paths meet. Across sweeps a forward value never falls and a backward one never
    // rises (more sweeps reach further), so when F[k] < B[k] on every diagonal after sweep q,
    // no check of any sweep up to q has met. That is checked every Checkpoint sweeps; once it
    // fails, FindCut goes on from the last checkpoint that passed, with the checks in its
    // order: the same cut as FindCut alone.
    const std::int32_t o1 = r.offset1, o2 = r.offset2, M = r.len1, N = r.len2;
    const auto eq = [acc](std::int32_t i, std::int32_t j) { return acc.Equal(i, j); };
    const std::int32_t delta = N - M;
    FBand.Init(M, N);
    std::int32_t* const F = FBand.F;
    auto forwardFrom = [&](std::int32_t k, std::int32_t y) -> std::int32_t {
        for (const std::int32_t end = std::min(N, M + k) - 1; y < end && eq(o1 + 1 + (y - k), o2 + 1 + y);)
            ++y;
        F[k] = y;
        return y;
    };
    auto forwardUp = [&](std::int32_t lo, std::int32_t hi) {
        for (std::int32_t k = lo, prev = F[lo - 1]; k <= hi; ++k)
            prev = forwardFrom(k, std::max(F[k + 1], prev + 1));
    };
    auto forwardDown = [&](std::int32_t hi, std::int32_t lo) {
        for (std::int32_t k = hi, prev = F[hi + 1]; k >= lo; --k)
            prev = forwardFrom(k, std::max(prev, F[k - 1] + 1));
    };
    auto sharedAt = [&](TDiagBuffer& b) { return b.data() + (M + 1); };

    const std::int32_t lowest = -(M + 1), highest = N + 1;
    const std::int32_t lastSweep = std::min(M, N);                   // the second thread's last
    TResume from{0, std::min(0, delta) - 1, std::max(0, delta) + 1}; // where FindCut goes on
    bool fromCheckpoint = false;
    bool cancelled = false;
    bool met = false; // a checkpoint found the paths not apart
    // Checkpoints kept and not checked yet: the forward sweeps go on meanwhile, up to
    // KeptCheckpoints - 2 checkpoints ahead (the slot of the last one that passed stays).
    struct TKept {
        std::int32_t lo, hi;
    } kept[KeptCheckpoints];
    int made = 0, passed = 0; // checkpoints made here, and found apart
    // Checks the next checkpoint if the second thread has made its half (or waits for it):
    // false when the paths are not apart there.
    auto checkNext = [&](bool wait) {
        const int c = passed;
        if (!wait && FShared.published.load(std::memory_order_acquire) < c + 1)
            return true;
        AwaitAtLeast(FShared.published, c + 1);
        const std::int32_t* const keptF = sharedAt(FShared.keptF[c % KeptCheckpoints]);
        const std::int32_t* const keptB = sharedAt(FShared.keptB[c % KeptCheckpoints]);
        bool apart = true;
        for (std::int32_t k = kept[c % KeptCheckpoints].lo; k <= kept[c % KeptCheckpoints].hi; ++k)
            apart &= keptF[k] < keptB[k];
        if (!apart)
            return false;
        from = {Checkpoint * (c + 1), kept[c % KeptCheckpoints].lo, kept[c % KeptCheckpoints].hi};
        fromCheckpoint = true;
        ++passed;
        Publish(FShared.checked, passed);
        return true;
    };
    for (std::int32_t p = 0, lo = from.lo, hi = from.hi; p <= lastSweep && !met; ++p) {
        if (p % 64 == 63 && stop(p)) {
            cancelled = true;
            break;
        }
        if (p > 0) {
            if (lo > lowest)
                F[--lo] = NotReachedForward;
            if (hi < highest)
                F[++hi] = NotReachedForward;
        }
        if (delta >= 0) {
            forwardUp(-p, delta - 1);
            forwardDown(delta + p, delta + 1);
        } else {
            forwardDown(p, delta + 1);
            forwardUp(delta - p, delta - 1);
        }
        forwardUp(delta, delta);
        if ((p + 1) % Checkpoint != 0)
            continue;
        // checkpoint made: F after sweep p, in the slot of a checkpoint that is no longer needed
        while (!met && made - passed > KeptCheckpoints - 2)
            met = !checkNext(true);
        if (met)
            break;
        const int c = made++;
        std::int32_t* const keptF = sharedAt(FShared.keptF[c % KeptCheckpoints]);
        std::copy(F + lo, F + hi + 1, keptF + lo);
        kept[c % KeptCheckpoints] = {lo, hi};
        while (!met && passed < made && FShared.published.load(std::memory_order_acquire) > passed)
            met = !checkNext(false);
    }
    // the checkpoints still to check, up to the first where the paths are not apart
    while (!cancelled && !met && passed < made)
        met = !checkNext(true);
    // the second thread leaves the range
    FShared.finish.store(true, std::memory_order_release);
    Publish(FShared.checked, INT_MAX);
    {
        std::unique_lock lock(FListLock);
        FListChanged.wait(lock, [this] { return FShared.left.load(); });
        FShared.offered = false;
    }
    if (cancelled)
        return false;
    if (!fromCheckpoint)
        return FindCut(acc, FBand, r, found, stop);
    // both arrays as they were at the last checkpoint that passed
    const int c = passed - 1;
    const std::int32_t* const keptF = sharedAt(FShared.keptF[c % KeptCheckpoints]);
    const std::int32_t* const keptB = sharedAt(FShared.keptB[c % KeptCheckpoints]);
    std::copy(keptF + from.lo, keptF + from.hi + 1, FBand.F + from.lo);
    std::copy(keptB + from.lo, keptB + from.hi + 1, FBand.B + from.lo);
    return FindCut(acc, FBand, r, found, stop, &from);
}

template <class Access> void TNPDiff::BackwardSweeps(const Access& acc, TBand& band)
{
    // FindCut's backward steps, in its order, without the checks; a copy at every checkpoint
    const TPendingRange r = FShared.range;
    const std::int32_t o1 = r.offset1, o2 = r.offset2, M = r.len1, N = r.len2;
    const auto eq = [acc](std::int32_t i, std::int32_t j) { return acc.Equal(i, j); };
    const std::int32_t delta = N - M;
    band.Init(M, N);
    std::int32_t* const B = band.B;
    auto backwardFrom = [&](std::int32_t k, std::int32_t y) -> std::int32_t {
        for (const std::int32_t end = std::max(0, k); y >= end && eq(o1 + (y - k), o2 + y);)
            --y;
        B[k] = y;
        return y;
    };
    auto backwardUp = [&](std::int32_t lo, std::int32_t hi) {
        for (std::int32_t k = lo, prev = B[lo - 1]; k <= hi; ++k)
            prev = backwardFrom(k, std::min(prev, B[k + 1] - 1));
    };
    auto backwardDown = [&](std::int32_t hi, std::int32_t lo) {
        for (std::int32_t k = hi, prev = B[hi + 1]; k >= lo; --k)
            prev = backwardFrom(k, std::min(B[k - 1], prev - 1));
    };
    const std::int32_t lowest = -(M + 1), highest = N + 1;
    // The paths meet by sweep min(M, N) at the latest (the band then spans the whole range), so
    // the work list never needs more; up to there the sweeps stay inside the arrays.
    const std::int32_t lastSweep = std::min(M, N);
    for (std::int32_t p = 0, lo = std::min(0, delta) - 1, hi = std::max(0, delta) + 1; p <= lastSweep; ++p) {
        if (p > 0) {
            if (lo > lowest)
                B[--lo] = NotReachedBackward;
            if (hi < highest)
                B[++hi] = NotReachedBackward;
        }
        if (delta >= 0) {
            backwardDown(delta + p, 1);
            backwardUp(-p, -1);
        } else {
            backwardUp(delta - p, -1);
            backwardDown(p, 1);
        }
        backwardUp(0, 0);
        if ((p + 1) % Checkpoint != 0)
            continue;
        // checkpoint c goes where c - KeptCheckpoints was: the work list must have passed the
        // checkpoints up to c - KeptCheckpoints + 1 for that
        const int c = (p + 1) / Checkpoint - 1;
        AwaitAtLeast(FShared.checked, c - KeptCheckpoints + 2);
        if (FShared.finish.load(std::memory_order_acquire))
            return;
        std::int32_t* const kept = FShared.keptB[c % KeptCheckpoints].data() + (M + 1);
        std::copy(B + lo, B + hi + 1, kept + lo);
        Publish(FShared.published, c + 1);
    }
    AwaitAtLeast(FShared.checked, INT_MAX);
}

template <class Access> void TNPDiff::SearchAhead(const Access& acc)
{
    std::size_t claimed = 0;
    bool holding = false; // a range is claimed and its result not handed back yet
    const std::int32_t minimum = std::min(FSearchAheadFrom, 1024);
    try {
        TBand& band = FAheadBand;
        TCommonValues common;
        for (;;) {
            TPendingRange r{};
            {
                // the open range that the work list reaches last: the lowest one
                std::unique_lock lock(FListLock);
                FHelperIdle = true;
                FListChanged.wait(lock, [&] {
                    if (Stopped() || (FShared.offered && !FShared.taken))
                        return true;
                    for (claimed = 0; claimed < FDiffList.size(); ++claimed) {
                        const TPending& p = FDiffList[claimed];
                        if (p.state == TPending::Open && p.range.len1 + p.range.len2 >= minimum)
                            return true;
                    }
                    return false;
                });
                FHelperIdle = false;
                if (Stopped())
                    break;
                if (FShared.offered && !FShared.taken) {
                    // the backward sweeps of the range the work list searches now come first
                    FShared.taken = true;
                    lock.unlock();
                    BackwardSweeps(acc, band);
                    lock.lock();
                    FShared.left.store(true);
                    lock.unlock();
                    FListChanged.notify_all();
                    continue;
                }
                FDiffList[claimed].state = TPending::Claimed;
                r = FDiffList[claimed].range;
                holding = true;
            }
            Trim(acc, r);
            TCut cut{};
            const bool found = !Trivial(r) && !SolveAsDisjoint(common, acc, r.offset1, r.offset2, r.len1, r.len2) &&
                               FindCut(acc, band, r, cut, [this](std::int32_t) { return Stopped(); });
            {
                const std::lock_guard lock(FListLock);
                FDiffList[claimed].state = found ? TPending::Cut : TPending::NoCut;
                FDiffList[claimed].cut = cut;
                holding = false;
            }
            FListChanged.notify_all();
        }
    } catch (...) {
        // out of memory here only ends the help: the work list does the rest itself
        const std::lock_guard lock(FListLock);
        FHelperIdle = false;
    }
    if (holding) {
        {
            const std::lock_guard lock(FListLock);
            FDiffList[claimed].state = TPending::NoCut;
        }
        FListChanged.notify_all();
    }
}

template <class Access> bool TNPDiff::Run(const Access& acc)
{
    if (FExecuting)
        return false;
    FCancelled = false;
    FlagGuard executing(FExecuting);
    CheckSize(static_cast<std::size_t>(acc.size1), static_cast<std::size_t>(acc.size2));

    const std::int32_t M = acc.size1;
    const std::int32_t N = acc.size2;
    Clear();
    platform::ReserveLarge(FCompareList, static_cast<std::size_t>(M) + static_cast<std::size_t>(N));
    {
        TDiagBuffersRelease release{FBand.bufferF, FBand.bufferB, FCommonValues};
        FDiffList.clear();
        FDiffList.reserve(1024);
        const std::size_t size = static_cast<std::size_t>(M) + static_cast<std::size_t>(N) + 3;
        FBand.bufferF.Allocate(size);
        FBand.bufferB.Allocate(size);
        PushRange(Access::First, Access::First, M, N);

        // the second thread, on long lists; stopped and joined on every way out
        std::thread ahead;
        struct Join {
            TNPDiff& d;
            std::thread& t;
            ~Join()
            {
                if (t.joinable()) {
                    {
                        const std::lock_guard lock(d.FListLock);
                        d.FStop = true;
                    }
                    d.FListChanged.notify_all();
                    // a shared search left by an exception (the hook's) releases its backward sweeps
                    d.FShared.finish.store(true, std::memory_order_release);
                    Publish(d.FShared.checked, INT_MAX);
                    t.join();
                }
                d.FSearchingAhead = false;
                for (int i = 0; i < KeptCheckpoints; ++i) {
                    d.FShared.keptF[i].Release();
                    d.FShared.keptB[i].Release();
                }
                d.FAheadBand.bufferF.Release();
                d.FAheadBand.bufferB.Release();
            }
        } join{*this, ahead};
        if (!Access::CharacterMode && FSearchAheadFrom >= 0 &&
            static_cast<std::int64_t>(M) + N >= static_cast<std::int64_t>(FSearchAheadFrom)) {
            FStop = false;
            try {
                for (int i = 0; i < KeptCheckpoints; ++i) {
                    FShared.keptF[i].Allocate(size);
                    FShared.keptB[i].Allocate(size);
                }
                FAheadBand.bufferF.Allocate(size);
                FAheadBand.bufferB.Allocate(size);
                // idle from the start: it takes the backward sweeps of the first range at once
                FHelperIdle = true;
                FShared.offered = false;
                FSearchingAhead = true;
                ahead = std::thread([this, &acc] { SearchAhead(acc); });
            } catch (const std::exception&) {
                FSearchingAhead = false; // no memory or no thread for the second: alone
            }
        }

        std::uint32_t rangesSinceHook = 0;
        while (!FCancelled) {
            // the ranges a solve pushes stay behind the popped one: right part first, left part on top
            TPending p;
            if (FSearchingAhead) {
                std::unique_lock lock(FListLock);
                if (FDiffList.empty())
                    break;
                // a range the second thread is still searching: wait for its cut, and keep the
                // caller's window alive meanwhile (at once, then every 50 ms)
                for (bool waited = false; FDiffList.back().state == TPending::Claimed;) {
                    if (!waited ||
                        FListChanged.wait_for(lock, std::chrono::milliseconds(50)) == std::cv_status::timeout) {
                        waited = true;
                        lock.unlock();
                        ProcessMessages();
                        lock.lock();
                        if (FCancelled)
                            break;
                    }
                }
                if (FCancelled)
                    break;
                p = FDiffList.back();
                FDiffList.pop_back();
            } else {
                if (FDiffList.empty())
                    break;
                p = FDiffList.back();
                FDiffList.pop_back();
            }
            FWork.pendingSquares -= TWorkEstimate::Square(p.range.len1, p.range.len2);
            FWork.current = 0;
            DiffRange(acc, p);
            if constexpr (!Access::CharacterMode) {
                FWork.Searched(FWork.current, p.range.len1, p.range.len2);
                // many short ranges: the hook every 1024 of them
                if (++rangesSinceHook % 1024 == 0) {
                    FProgress = FWork.Fraction();
                    ProcessMessages();
                }
            }
        }
    }
    if (FCancelled) {
        Clear();
        return false;
    }
    // a pair of equal values that the pairing step joined into one record is a match
    for (std::size_t i = 1; i < FCompareList.size(); ++i) {
        TCompareRec& rec = FCompareList[i];
        if (rec.Kind == ckModify && Access::SameValues(rec)) {
            rec.Kind = ckNone;
            --FDiffStats.modifies;
            ++FDiffStats.matches;
        }
    }
    // trailing matches, up to the last element of the first input
    AppendChange(acc, R.oldIndex1, (Access::First + M - 1) - R.oldIndex1, ckNone);
    return true;
}

bool TNPDiff::Execute(std::span<const std::uint32_t> alist1, std::span<const std::uint32_t> alist2)
{
    return Run(TListAccess(alist1, alist2));
}

bool TNPDiff::Execute(std::u16string_view s1, std::u16string_view s2, bool bIgnoreCase)
{
    return Run(TCharAccess(s1, s2, bIgnoreCase));
}

} // namespace textdiff
