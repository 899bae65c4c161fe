#include "Diff_NP.h"

#include "RowCut.h"
#include "SweepOrder.h"
#include "platform/LargePages.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <new>

namespace textdiff {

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
    const double squares = TWorkEstimate::Square(m, n);
    FWork.pendingSquares += squares;
    if (FSearchingAhead)
        PushRangeShared({o1, o2, m, n}, squares);
    else
        FDiffList.push_back({.range = {o1, o2, m, n}, .squares = squares, .id = 0, .appends = {}});
}

bool TNPDiff::PopRange(TPending& p)
{
    if (FSearchingAhead)
        return PopRangeShared(p);
    if (FDiffList.empty())
        return false;
    p = std::move(FDiffList.back());
    FDiffList.pop_back();
    return true;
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

template <class Append>
void TNPDiff::DisjointRecords(const TPendingRange& whole, std::vector<TPendingRange>& list, Append&& append)
{
    // what the band search would do, cut by cut, without searching: its parts share no value
    // either, and they are solved left part first, the trivial ones as in DiffRange
    list.clear();
    list.push_back(whole);
    while (!list.empty()) {
        const TPendingRange r = list.back();
        list.pop_back();
        if (!TrivialRecords(r, append)) {
            const TSplit s = DisjointSplit(r.len1, r.len2);
            list.push_back({r.offset1 + s.x, r.offset2 + s.y, r.len1 - s.x, r.len2 - s.y});
            list.push_back({r.offset1, r.offset2, s.x, s.y});
        }
    }
}

template <class Access>
void TNPDiff::SolveDisjoint(const Access& acc, std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N)
{
    DisjointRecords({o1, o2, M, N}, FDisjointList,
                    [&](std::int32_t at, std::int32_t count, TChangeKind kind) { AppendChange(acc, at, count, kind); });
}

template <class Append> bool TNPDiff::TrivialRecords(const TPendingRange& r, Append&& append)
{
    if (!Trivial(r))
        return false;
    if (r.len1 <= 0) {
        append(r.offset1, r.len2, ckAdd);
    } else if (r.len2 <= 0) {
        append(r.offset1, r.len1, ckDelete);
    } else {
        append(r.offset1, 1, ckDelete);
        append(r.offset1, 1, ckAdd);
    }
    return true;
}

template <class Access> bool TNPDiff::SolveTrivial(const Access& acc, const TPendingRange& r)
{
    return TrivialRecords(
        r, [&](std::int32_t at, std::int32_t count, TChangeKind kind) { AppendChange(acc, at, count, kind); });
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
    if (pending.state == TPending::Solved) { // solved whole ahead: its records in their order
        for (const TAppend& a : pending.appends)
            AppendChange(acc, a.o1, a.count, a.kind);
        return;
    }
    TPendingRange r = pending.range;
    Trim(acc, r);
    if (SolveTrivial(acc, r))
        return;
    const std::int32_t o1 = r.offset1, o2 = r.offset2, M = r.len1, N = r.len2;
    TCut cut = pending.cut;
    if (pending.state != TPending::Cut) { // not found ahead
        // every 64 sweeps: the hook every 1024 sweeps, in list mode also after
        // TWorkEstimate::HookWork diagonal steps (wide bands), with the progress estimated first
        const double width = std::abs(N - M) + 3.0;
        const auto cost = [width](double sweep) { return (sweep + 1) * (sweep + width); }; // steps up to sweep
        const TStop stop = [this, &cost, width, M, N](std::int32_t p) -> bool {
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
        // the rows' progress in row words: this thread's passes (the first, then one or two for
        // the sweeps rebuilt), and about as much again for the parts after the cut
        const double rowsWork = 3.0 * M * ((N + 63) / 64);
        const TRowsStop rowsStop = [this, rowsWork](double work) {
            FWork.current += work;
            FProgress = FWork.Fraction(FWork.current, 2 * rowsWork - FWork.current);
            ProcessMessages();
            return FCancelled.load();
        };
        const TSearcher searcher{true, FBand, FEvents, FCommonValues, stop, rowsStop};
        TSearch search{r};
        if (SearchRange(acc, searcher, search) != TOutcome::Cut)
            return; // solved without a search, or stopped
        cut = search.cut;
    }
    // the left part ends with the meeting point, the right part starts after it
    PushRange(o1 + cut.x + 1, o2 + cut.y + 1, M - cut.x - 1, N - cut.y - 1);
    PushRange(o1, o2, cut.x + 1, cut.y + 1);
}

template <class Access>
bool TNPDiff::FindCut(const Access& acc, TBand& band, const TPendingRange& r, TCut& found, const TStop& stop,
                      const TResume* resume, TBandEvents* events, bool* gaveUp)
{
    const std::int32_t o1 = r.offset1, o2 = r.offset2, M = r.len1, N = r.len2;
    const auto eq = [acc](std::int32_t i, std::int32_t j) { return acc.Equal(i, j); }; // a copy, kept in registers
    const std::int32_t delta = N - M;
    if (events)
        events->ClearGaveWay();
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
        if (SweepInOrder(p, delta, [&](auto forward, auto run, std::int32_t first, std::int32_t last) {
                if constexpr (decltype(forward)::value)
                    return run() == TSweepRun::Above ? forwardDown(first, last) : forwardUp(first, last);
                else
                    return run() == TSweepRun::Above ? backwardDown(first, last) : backwardUp(first, last);
            }))
            return true;
        if constexpr (!Access::CharacterMode) {
            if (events && p == events->startAfter) {
                // on by events, as long as the paths stay apart; the sweep where they meet here
                std::int32_t next = 0;
                switch (events->Run({acc.a, acc.b, o1, o2, M, N}, F, B, p, next, stop, gaveUp != nullptr)) {
                case TBandEvents::TResult::Cancelled:
                    return false;
                case TBandEvents::TResult::GaveUp:
                    *gaveUp = true;
                    return false;
                case TBandEvents::TResult::Resume:
                    break;
                }
                p = next - 1;
                lo = std::min(0, delta) - p - 1;
                hi = std::max(0, delta) + p + 1;
            }
        }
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
        FNextId = 1; // the first range: 0
        PushRange(Access::First, Access::First, M, N);
        // where each value occurs, for the band search by events
        const TPositionsRelease positions{*this};
        if constexpr (!Access::CharacterMode)
            PreparePositions(acc);
        // on long lists a second thread helps (Diff_NPSecondThread.cpp); stopped on every way out
        const TSecondThreadStop second{*this};
        if constexpr (!Access::CharacterMode)
            StartSecondThread(acc, size);
        // the ranges a solve pushes stay behind the popped one: right part first, left part on top
        std::uint32_t rangesSinceHook = 0;
        for (TPending p; !FCancelled && PopRange(p);) {
            FWork.pendingSquares -= p.squares;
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

template <class Access> void TNPDiff::PreparePositions(const Access& acc)
{
    if (!WantsPositions(static_cast<std::int64_t>(acc.size1) + acc.size2))
        return;
    try {
        FPositions.Build(acc.a, acc.size1, acc.b, acc.size2);
    } catch (const std::bad_alloc&) {
        FPositions.Release(); // the plain sweeps only
    }
    FNoEventsUpTo = 0;
    FEvents.SetPositions(&FPositions);
    ConfigureEvents(FEvents, FTuning);
}

TNPDiff::TPositionsRelease::~TPositionsRelease()
{
    d.FPositions.Release();
    d.FEvents.Release();
}

// the threads that search ahead keep the records of the ranges they solve whole
template bool TNPDiff::TrivialRecords<const TNPDiff::TRecordAppends&>(const TPendingRange&,
                                                                      const TNPDiff::TRecordAppends&);
template void TNPDiff::DisjointRecords<const TNPDiff::TRecordAppends&>(const TPendingRange&,
                                                                       std::vector<TPendingRange>&,
                                                                       const TNPDiff::TRecordAppends&);
// the second thread searches lists with the one-thread band search too
template bool TNPDiff::FindCut(const TListAccess&, TBand&, const TPendingRange&, TCut&, const TStop&, const TResume*,
                               TBandEvents*, bool*);
template void TNPDiff::Trim(const TListAccess&, TPendingRange&);
// for the planner (Diff_NPPlanner.cpp)
template bool TNPDiff::FindCut(const TCharAccess&, TBand&, const TPendingRange&, TCut&, const TStop&, const TResume*,
                               TBandEvents*, bool*);
template void TNPDiff::SolveDisjoint(const TListAccess&, std::int32_t, std::int32_t, std::int32_t, std::int32_t);
template void TNPDiff::SolveDisjoint(const TCharAccess&, std::int32_t, std::int32_t, std::int32_t, std::int32_t);

bool TNPDiff::FirstCut(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, const TTuning& tuning,
                       std::int32_t& x, std::int32_t& y, std::int32_t* handedBackAt, TBandEventsPartners* partners,
                       std::int32_t* sharedSweeps)
{
    if (handedBackAt)
        *handedBackAt = -1;
    if (sharedSweeps)
        *sharedSweeps = 0;
    const TListAccess acc(a, b);
    const std::int32_t M = acc.size1, N = acc.size2;
    if (Trivial({0, 0, M, N}))
        return false;
    TBand band;
    const std::size_t size = static_cast<std::size_t>(M) + static_cast<std::size_t>(N) + 3;
    band.bufferF.Allocate(size);
    band.bufferB.Allocate(size);
    TClassPositions positions;
    TBandEvents events;
    const bool byEvents = tuning.events != TUse::Never;
    if (byEvents) {
        positions.Build(acc.a, M, acc.b, N);
        events.SetPositions(&positions);
        ConfigureEvents(events, tuning);
        events.partners = partners;
        events.partnerFrom = tuning.eventsPartnerFrom;
    }
    TCut cut{};
    const bool found = FindCut(
        acc, band, {0, 0, M, N}, cut, [](std::int32_t) { return false; }, nullptr, byEvents ? &events : nullptr);
    x = cut.x;
    y = cut.y;
    if (handedBackAt && byEvents)
        *handedBackAt = events.HandedBackAt();
    if (sharedSweeps && byEvents)
        *sharedSweeps = events.SharedSweeps();
    return found;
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
