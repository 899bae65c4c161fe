// The sequence comparison's second thread: how it shares the band search of a long range, how
// it searches ahead in the work list, and how the two threads hand ranges over. The cuts it
// finds are those of the one-thread search in Diff_NP.cpp, so the records are the same.
#include "Diff_NP.h"

#include "SweepOrder.h"
#include "platform/CpuRelax.h"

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

template <class Access> void TNPDiff::StartSecondThread(const Access& acc, std::size_t size)
{
    if (!WantsSecondThread(static_cast<std::int64_t>(acc.size1) + acc.size2))
        return;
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
        FSecondThread = std::thread([this, &acc] { SearchAhead(acc); });
    } catch (const std::exception&) {
        FSearchingAhead = false; // no memory or no thread for the second: alone
    }
}

TNPDiff::TSecondThreadStop::~TSecondThreadStop()
{
    if (d.FSecondThread.joinable()) {
        {
            const std::lock_guard lock(d.FListLock);
            d.FStop = true;
        }
        d.FListChanged.notify_all();
        // a shared search left by an exception (the hook's) releases its backward sweeps
        d.FShared.finish.store(true, std::memory_order_release);
        Publish(d.FShared.checked, INT_MAX);
        d.FSecondThread.join();
    }
    d.FSearchingAhead = false;
    for (int i = 0; i < KeptCheckpoints; ++i) {
        d.FShared.keptF[i].Release();
        d.FShared.keptB[i].Release();
    }
    d.FAheadBand.bufferF.Release();
    d.FAheadBand.bufferB.Release();
}

void TNPDiff::PushRangeShared(const TPendingRange& r)
{
    {
        const std::lock_guard lock(FListLock);
        FDiffList.push_back({r});
    }
    FListChanged.notify_all();
}

bool TNPDiff::PopRangeShared(TPending& p)
{
    std::unique_lock lock(FListLock);
    if (FDiffList.empty())
        return false;
    // a range the second thread is still searching: wait for its cut, and keep the caller's
    // window alive meanwhile (at once, then every 50 ms)
    for (bool waited = false; FDiffList.back().state == TPending::Claimed;) {
        if (!waited || FListChanged.wait_for(lock, std::chrono::milliseconds(50)) == std::cv_status::timeout) {
            waited = true;
            lock.unlock();
            ProcessMessages();
            lock.lock();
            if (FCancelled)
                return false;
        }
    }
    p = FDiffList.back();
    FDiffList.pop_back();
    return true;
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

template <class Access>
bool TNPDiff::FindCutTogether(const Access& acc, const TPendingRange& r, TCut& found, const TStop& stop)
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
        SweepInOrder(p, delta, [&](auto forward, auto run, std::int32_t first, std::int32_t last) {
            if constexpr (decltype(forward)::value) {
                if (run() == TSweepRun::Above)
                    forwardDown(first, last);
                else
                    forwardUp(first, last);
            }
            return false;
        });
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
        SweepInOrder(p, delta, [&](auto forward, auto run, std::int32_t first, std::int32_t last) {
            if constexpr (!decltype(forward)::value) {
                if (run() == TSweepRun::Above)
                    backwardDown(first, last);
                else
                    backwardUp(first, last);
            }
            return false;
        });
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
                    // never the top one: the work list takes that next, and searches it faster
                    // itself (with this thread's backward sweeps, or with rows on both threads)
                    for (claimed = 0; claimed + 1 < FDiffList.size(); ++claimed) {
                        const TPending& p = FDiffList[claimed];
                        if (p.state == TPending::Open && SearchesAhead(p.range))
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
            bool found = false;
            if (!Trivial(r)) {
                const TStop stop = [this](std::int32_t) { return Stopped(); };
                const TRowsStop rowsStop = [this](double) { return Stopped(); };
                const TSearcher searcher{false, band, FAheadEvents, common, stop, rowsStop};
                TSearch search{r};
                found = SearchRange(acc, searcher, search) == TOutcome::Cut;
                cut = search.cut;
            }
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

template void TNPDiff::StartSecondThread(const TListAccess&, std::size_t);
template bool TNPDiff::FindCutTogether(const TListAccess&, const TPendingRange&, TCut&, const TStop&);

} // namespace textdiff
