// The sequence comparison's second thread: how it shares the band search of a long range, how
// it searches ahead in the work list, and how the two threads hand ranges over. The cuts it
// finds are those of the one-thread search in Diff_NP.cpp, so the records are the same.
#include "Diff_NP.h"

#include "SweepOrder.h"
#include "platform/Cores.h"
#include "platform/CpuRelax.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <climits>
#include <thread>

namespace textdiff {

template <class Access> void TNPDiff::StartSecondThread(const Access& acc, std::size_t size)
{
    if (!WantsSecondThread(static_cast<std::int64_t>(acc.size1) + acc.size2))
        return;
    FStop = false;
    // the band search by events takes a waiting thread for half its sweeps only where there
    // are cores enough for it to run beside the others: a sweep's hand-over between two
    // threads that share a core costs more than the sweep
    const bool lend = platform::UsableCores() >= FTuning.eventsPartnerCores;
    try {
        for (int i = 0; i < KeptCheckpoints; ++i) {
            FShared.keptF[i].Allocate(size);
            FShared.keptB[i].Allocate(size);
        }
        const int threads = AheadThreads();
        for (int i = 0; i < threads; ++i) {
            auto helper = std::make_unique<THelper>();
            helper->band.bufferF.Allocate(size);
            helper->band.bufferB.Allocate(size);
            helper->shares = i == 0;
            if (FPositions.Ready()) {
                helper->events.SetPositions(&FPositions);
                ConfigureEvents(helper->events, FTuning);
                helper->events.partners = lend ? &FEventsPartners : nullptr;
                helper->events.partnerFrom = FTuning.eventsPartnerFrom;
            }
            FHelpers.push_back(std::move(helper));
        }
    } catch (const std::exception&) {
        // no memory for them all: as many as there is memory for
    }
    if (FHelpers.empty())
        return; // the work list alone
    const std::int64_t elements = static_cast<std::int64_t>(acc.size1) + acc.size2;
    FWholeBelow = static_cast<std::int32_t>(std::max<std::int64_t>(
        FTuning.aheadFrom,
        elements / (std::max(1, FTuning.aheadWhole) * (static_cast<std::int64_t>(FHelpers.size()) + 1))));
    if (FPositions.Ready() && lend) {
        FEvents.partners = &FEventsPartners;
        FEvents.partnerFrom = FTuning.eventsPartnerFrom;
    }
    FEventsOffers.clear();
    // the first is idle from the start: it takes the backward sweeps of the first range at once
    FHelperIdle = true;
    FIdleHelpers = 0;
    FShared.offered = false;
    FSearchingAhead = true;
    std::size_t started = 0;
    try {
        for (; started < FHelpers.size(); ++started) {
            THelper* const h = FHelpers[started].get();
            h->thread = std::thread([this, &acc, h] { SearchAhead(acc, *h); });
        }
    } catch (const std::exception&) {
        // no thread for them all: the ones started go on
    }
    FHelpers.resize(started);
    if (started == 0) {
        FSearchingAhead = false;
        FHelperIdle = false;
    }
}

int TNPDiff::AheadThreads() const
{
    if (FTuning.aheadThreads > 0)
        return FTuning.aheadThreads;
    return std::clamp(platform::UsableCores() - 1, 1, 8);
}

TNPDiff::TSecondThreadStop::~TSecondThreadStop()
{
    if (!d.FHelpers.empty()) {
        {
            const std::lock_guard lock(d.FListLock);
            d.FStop = true;
        }
        d.FListChanged.notify_all();
        d.FAheadWork.notify_all();
        // a shared search left by an exception (the hook's) releases its backward sweeps
        d.FShared.finish.store(true, std::memory_order_release);
        Publish(d.FShared.checked, INT_MAX);
        for (const auto& helper : d.FHelpers)
            if (helper->thread.joinable())
                helper->thread.join();
        d.FHelpers.clear();
    }
    d.FSearchingAhead = false;
    d.FEvents.partners = nullptr;
    d.FEventsOffers.clear();
    for (int i = 0; i < KeptCheckpoints; ++i) {
        d.FShared.keptF[i].Release();
        d.FShared.keptB[i].Release();
    }
}

void TNPDiff::PushRangeShared(const TPendingRange& r, double squares)
{
    bool wake = false;
    {
        const std::lock_guard lock(FListLock);
        FDiffList.push_back({.range = r, .squares = squares, .id = FNextId++, .appends = {}});
        // the range that was on top can now be searched ahead (a thread that finishes looks
        // for the others itself); most ranges are too short, and a wake-up for nothing on
        // every push costs more than the help
        if (FIdleHelpers > 0 && FDiffList.size() >= 2) {
            const TPending& below = FDiffList[FDiffList.size() - 2];
            wake = below.state == TPending::Open && SearchesAhead(below.range);
        }
    }
    if (wake)
        FAheadWork.notify_one();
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
    p = std::move(FDiffList.back());
    FDiffList.pop_back();
    return true;
}

std::size_t TNPDiff::PlaceOf(std::uint64_t id) const
{
    // a claimed range stays in the list until its result is handed back; only other ranges'
    // parts can come before it meanwhile
    std::size_t i = FDiffList.size();
    while (i > 0 && FDiffList[i - 1].id != id)
        --i;
    assert(i > 0);
    return i - 1;
}

template <class Access>
bool TNPDiff::SolveAhead(const Access& acc, THelper& helper, TCommonValues& common, const TPendingRange& whole,
                         std::vector<TAppend>& appends)
{
    // the work list's way through the range's parts (DiffRange), its records kept in order
    const TRecordAppends append{appends};
    const TStop stop = [this](std::int32_t) { return Stopped(); };
    const TRowsStop rowsStop = [this](double) { return Stopped(); };
    const TSearcher searcher{false, helper.band, helper.events, common, stop, rowsStop};
    std::vector<TPendingRange> parts{whole}, disjoint;
    while (!parts.empty()) {
        TPendingRange r = parts.back();
        parts.pop_back();
        Trim(acc, r);
        if (TrivialRecords(r, append))
            continue;
        TSearch search{r};
        switch (SearchRange(acc, searcher, search)) {
        case TOutcome::Solved: // shares no value (left to the caller here)
            DisjointRecords(r, disjoint, append);
            break;
        case TOutcome::Cut: {
            const TCut cut = search.cut;
            parts.push_back({r.offset1 + cut.x + 1, r.offset2 + cut.y + 1, r.len1 - cut.x - 1, r.len2 - cut.y - 1});
            parts.push_back({r.offset1, r.offset2, cut.x + 1, cut.y + 1});
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

bool TNPDiff::TEventsPartners::Offer(TBandEvents& events)
{
    {
        const std::lock_guard lock(d.FListLock);
        // only where a thread waits for work that no other offer has claimed
        if (!d.FSearchingAhead || d.Stopped() || d.FIdleHelpers <= static_cast<int>(d.FEventsOffers.size()))
            return false;
        d.FEventsOffers.push_back(&events);
    }
    d.FAheadWork.notify_all();
    return true;
}

int TNPDiff::TEventsPartners::Withdraw(TBandEvents& events)
{
    const std::lock_guard lock(d.FListLock);
    const auto kept = std::remove(d.FEventsOffers.begin(), d.FEventsOffers.end(), &events);
    const auto untaken = static_cast<int>(d.FEventsOffers.end() - kept);
    d.FEventsOffers.erase(kept, d.FEventsOffers.end());
    return untaken;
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
    FAheadWork.notify_all(); // the second thread among them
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

template <class Access> void TNPDiff::SearchAhead(const Access& acc, THelper& helper)
{
    std::uint64_t claimed = 0; // its id
    bool holding = false;      // a range is claimed and its result not handed back yet
    const bool shares = helper.shares;
    try {
        TBand& band = helper.band;
        TCommonValues common;
        for (;;) {
            TPendingRange r{};
            {
                // the open range that the work list reaches last: the lowest one
                std::unique_lock lock(FListLock);
                if (shares)
                    FHelperIdle = true;
                ++FIdleHelpers;
                std::size_t at = 0;
                FAheadWork.wait(lock, [&] {
                    if (Stopped() || (shares && FShared.offered && !FShared.taken) || !FEventsOffers.empty())
                        return true;
                    // never the top one: the work list takes that next, and searches it faster
                    // itself (with this thread's backward sweeps, or with rows on both threads)
                    for (at = 0; at + 1 < FDiffList.size(); ++at) {
                        const TPending& p = FDiffList[at];
                        if (p.state == TPending::Open && SearchesAhead(p.range))
                            return true;
                    }
                    return false;
                });
                --FIdleHelpers;
                if (shares)
                    FHelperIdle = false;
                if (Stopped())
                    break;
                if (shares && FShared.offered && !FShared.taken) {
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
                if (!FEventsOffers.empty()) {
                    // some parts of another thread's band search by events
                    TBandEvents* const events = FEventsOffers.front();
                    FEventsOffers.erase(FEventsOffers.begin());
                    lock.unlock();
                    events->ServeParts();
                    continue;
                }
                FDiffList[at].state = TPending::Claimed;
                r = FDiffList[at].range;
                claimed = FDiffList[at].id;
                holding = true;
            }
            // A shorter range is solved whole here, its records kept for the work list; a
            // longer one is cut and its place taken by its two parts, for any thread to take.
            const bool whole = r.len1 + r.len2 < FWholeBelow;
            std::vector<TAppend> appends;
            const TPendingRange untrimmed = r;
            Trim(acc, r);
            TCut cut{};
            bool found = false;
            bool solved = false;
            if (whole) {
                solved = SolveAhead(acc, helper, common, untrimmed, appends);
            } else if (!Trivial(r)) {
                const TStop stop = [this](std::int32_t) { return Stopped(); };
                const TRowsStop rowsStop = [this](double) { return Stopped(); };
                const TSearcher searcher{false, band, helper.events, common, stop, rowsStop};
                TSearch search{r};
                found = SearchRange(acc, searcher, search) == TOutcome::Cut;
                cut = search.cut;
            }
            bool wake = false;
            {
                const std::lock_guard lock(FListLock);
                const std::size_t at = PlaceOf(claimed);
                TPending& p = FDiffList[at];
                if (solved) {
                    p.state = TPending::Solved;
                    p.appends = std::move(appends);
                } else if (found) {
                    // the parts as DiffRange pushes them: the right one below, the left one on
                    // top of it, the range's share of the estimate split between them
                    const TPendingRange right{r.offset1 + cut.x + 1, r.offset2 + cut.y + 1, r.len1 - cut.x - 1,
                                              r.len2 - cut.y - 1};
                    const TPendingRange left{r.offset1, r.offset2, cut.x + 1, cut.y + 1};
                    const double sr = TWorkEstimate::Square(right.len1, right.len2);
                    const double sl = TWorkEstimate::Square(left.len1, left.len2);
                    const double share = sr + sl > 0 ? p.squares * sr / (sr + sl) : p.squares / 2;
                    const double rest = p.squares - share;
                    p = {.range = right, .squares = share, .id = FNextId++, .appends = {}};
                    FDiffList.insert(FDiffList.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                     TPending{.range = left, .squares = rest, .id = FNextId++, .appends = {}});
                    wake = FIdleHelpers > 0;
                } else {
                    p.state = TPending::NoCut;
                }
                holding = false;
            }
            FListChanged.notify_all();
            if (wake)
                FAheadWork.notify_one();
        }
    } catch (...) {
        // out of memory here only ends this thread's help: the others go on
        const std::lock_guard lock(FListLock);
        if (shares)
            FHelperIdle = false;
    }
    if (holding) {
        {
            const std::lock_guard lock(FListLock);
            FDiffList[PlaceOf(claimed)].state = TPending::NoCut;
        }
        FListChanged.notify_all();
    }
}

template void TNPDiff::StartSecondThread(const TListAccess&, std::size_t);
template bool TNPDiff::FindCutTogether(const TListAccess&, const TPendingRange&, TCut&, const TStop&);

} // namespace textdiff
