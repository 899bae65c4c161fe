#pragma once

#include "DiffEngine.h"
#include "Diff_NPEvents.h"
#include "RowCut.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace textdiff {

// The sequence comparison engine: O(NP) band sweeps from both ends at once; where the
// two paths meet, the range is cut in two and both parts go onto a work list.
// Fast, but not always the alignment with the most matches.
//
// On long lists a second thread helps (Diff_NPSecondThread.cpp) in two ways. While the work list searches a long range,
// it makes that range's backward sweeps: the forward and the backward values each depend only
// on themselves, and every 16 sweeps the two are compared to see whether the paths have met;
// from the last such checkpoint where they had not, the band search goes on alone, with its
// checks in their order. A long range's band search by events (on any thread) likewise takes
// up to three threads that wait for work, where they do, for some of its parts. Otherwise it
// searches ahead: it takes the pending range that the work
// list will reach last and finds its cut, which then waits in the list. Either way the cuts are
// those of one thread, so the records are the same with and without it.
//
// Which strategy finds a range's cut, on either thread, is planned in Diff_NPPlanner.cpp from
// the engine's TTuning.
class TNPDiff : public TDiffEngine {
public:
    bool Execute(std::span<const std::uint32_t> alist1, std::span<const std::uint32_t> alist2) override;
    bool Execute(std::u16string_view s1, std::u16string_view s2, bool bIgnoreCase) override;

    // For tests and benchmarks: where the band search on two whole lists first meets (x, y:
    // the left part's last elements), with events as tuning.events says (Auto: after sweep
    // tuning.eventsAfter, handing back to the plain sweeps where they do not pay); false when
    // the lists need no search (one empty, or one element on each side). With handedBackAt, the
    // sweep from which the events left the search to the plain sweeps where they did not pay
    // (-1: they did not, or no events). With partners, the events take a thread from there for
    // half their sweeps on ranges of tuning.eventsPartnerFrom elements, and sharedSweeps says
    // how many sweeps it shared.
    static bool FirstCut(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, const TTuning& tuning,
                         std::int32_t& x, std::int32_t& y, std::int32_t* handedBackAt = nullptr,
                         TBandEventsPartners* partners = nullptr, std::int32_t* sharedSweeps = nullptr);

private:
    struct TPendingRange {
        std::int32_t offset1, offset2, len1, len2;
    };
    // where the paths met, relative to the range's start
    struct TCut {
        std::int32_t x, y;
    };
    // one AppendChange call, made ahead for a range solved whole
    struct TAppend {
        std::int32_t o1, count;
        TChangeKind kind;
    };
    // a range waiting in the work list, and what a thread searching ahead found out about it
    struct TPending {
        TPendingRange range;
        enum State : std::uint8_t { Open, Claimed, NoCut, Cut, Solved } state = Open;
        TCut cut{};
        double squares = 0;           // its share of the progress estimate's pending squares
        std::uint64_t id = 0;         // the same while it waits (its place may move)
        std::vector<TAppend> appends; // Solved: its records, to be appended in this order
    };
    // the diagonal arrays of one thread's band search
    struct TBand {
        TDiagBuffer bufferF, bufferB;
        std::int32_t* F = nullptr; // indexed by diagonal
        std::int32_t* B = nullptr;
        void Init(std::int32_t M, std::int32_t N);
    };

    // both modes: the published Execute overloads only choose how the inputs are read
    template <class Access> bool Run(const Access& acc);
    template <class Access> void DiffRange(const Access& acc, const TPending& pending);
    // Leaves out the common ends of a range (and what lies beyond the inputs).
    // One side empty, or one element on each: the records need no search.
    static bool Trivial(const TPendingRange& r) { return r.len1 <= 0 || r.len2 <= 0 || (r.len1 == 1 && r.len2 == 1); }
    // Appends the records of a trivial range; false for any other.
    template <class Access> bool SolveTrivial(const Access& acc, const TPendingRange& r);
    // the same records through append(o1, count, kind), and those of a range without a common
    // value (list: the caller's, for its parts)
    struct TRecordAppends {
        std::vector<TAppend>& out;
        void operator()(std::int32_t o1, std::int32_t count, TChangeKind kind) const
        {
            out.push_back({o1, count, kind});
        }
    };
    template <class Append> static bool TrivialRecords(const TPendingRange& r, Append&& append);
    template <class Append>
    static void DisjointRecords(const TPendingRange& whole, std::vector<TPendingRange>& list, Append&& append);
    template <class Access> static void Trim(const Access& acc, TPendingRange& r);
    // where a band search goes on: the sweep, and the band of the sweep before it
    struct TResume {
        std::int32_t sweep, lo, hi;
    };
    // asked every 1024 sweeps whether to give up
    using TStop = std::function<bool(std::int32_t)>; // told the sweep; true: give up
    // The band search on a trimmed range of M, N >= 1 (not both 1); false when stop() said so.
    // With resume, from there on the arrays as band holds them. With events, the sweeps after
    // events->startAfter go by events; with gaveUp, it may give up early on input where that
    // does not pay (false, and *gaveUp set): the caller searches again its own way.
    template <class Access>
    static bool FindCut(const Access& acc, TBand& band, const TPendingRange& r, TCut& cut, const TStop& stop,
                        const TResume* resume = nullptr, TBandEvents* events = nullptr, bool* gaveUp = nullptr);

    // The planner (Diff_NPPlanner.cpp): which strategy finds a range's cut, on either thread.
    enum class TOutcome : std::uint8_t {
        Declined, // not by this strategy: the next one tries
        Cut,      // the cut found
        Solved,   // no search needed: the records appended (on the second thread: left to the work list)
        Stopped,  // the stop hook said so, or the run is cancelled
    };
    // one thread's means for its searches
    struct TSearcher {
        bool workList; // false: the second thread, searching ahead
        TBand& band;
        TBandEvents& events;
        TCommonValues& common;
        const TStop& stop;
        const TRowsStop& rowsStop;
    };
    // a trimmed range that needs a search, and what it found
    struct TSearch {
        TPendingRange range;
        TCut cut{};
        bool eventsMayGiveUp = false; // a later strategy takes the range where events do not pay early on
    };
    template <class Access> TOutcome SearchRange(const Access& acc, const TSearcher& s, TSearch& search);
    // whether each strategy is to try a range (Diff_NPPlanner.cpp)
    template <class Access> bool DisjointApplies(const Access& acc, const TSearcher& s, const TSearch& search) const;
    template <class Access> bool RowsApply(const Access& acc, const TSearcher& s, const TSearch& search) const;
    template <class Access> bool EventsApply(const Access& acc, const TSearcher& s, const TSearch& search) const;
    template <class Access> bool SharedApplies(const Access& acc, const TSearcher& s, const TSearch& search) const;
    template <class Access> bool PlainApplies(const Access& acc, const TSearcher& s, const TSearch& search) const;
    // how each strategy is called (Diff_NPPlanner.cpp): the records of a range without a common
    // value, the cut from rows, by events, by the shared sweeps, by the plain sweeps
    template <class Access> TOutcome SolveWithoutSearch(const Access& acc, const TSearcher& s, TSearch& search);
    template <class Access> TOutcome CutByRows(const Access& acc, const TSearcher& s, TSearch& search);
    template <class Access> TOutcome CutByEvents(const Access& acc, const TSearcher& s, TSearch& search);
    template <class Access> TOutcome CutBySharedSweeps(const Access& acc, const TSearcher& s, TSearch& search);
    template <class Access> TOutcome CutByPlainSweeps(const Access& acc, const TSearcher& s, TSearch& search);
    // whether a thread's search was stopped (the work list: the run cancelled)
    bool Halted(const TSearcher& s) const { return s.workList ? FCancelled.load() : Stopped(); }
    // what a run prepares: the class positions for the events, the second thread
    // on list inputs of this many elements together
    bool WantsPositions(std::int64_t elements) const;
    bool WantsSecondThread(std::int64_t elements) const;
    // whether the second thread finds the cut of a waiting range ahead
    bool SearchesAhead(const TPendingRange& r) const;
    // how events take over a band search
    static void ConfigureEvents(TBandEvents& events, const TTuning& tuning);

    // Where the events gave way on a range, its parts are alike (repetitive input): ranges up
    // to that length are searched by the plain sweeps from the start.
    std::atomic<std::int32_t> FNoEventsUpTo{0};
    void EventsGaveWay(std::int32_t length)
    {
        std::int32_t known = FNoEventsUpTo.load(std::memory_order_relaxed);
        while (known < length && !FNoEventsUpTo.compare_exchange_weak(known, length, std::memory_order_relaxed)) {
        }
    }
    void PushRange(std::int32_t o1, std::int32_t o2, std::int32_t m, std::int32_t n);
    // false when the work list is done (or the run is cancelled while it waits)
    bool PopRange(TPending& p);
    template <class Access>
    void SolveDisjoint(const Access& acc, std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N);

    // the class positions for the event search, on list inputs long enough (TPositionsRelease
    // frees them on every way out of a run)
    template <class Access> void PreparePositions(const Access& acc);
    struct TPositionsRelease {
        TNPDiff& d;
        ~TPositionsRelease();
    };

    std::vector<TPending> FDiffList;          // guarded by FListLock while the second thread runs
    std::vector<TPendingRange> FDisjointList; // the parts of a range that shares no value
    TBand FBand;
    TClassPositions FPositions; // for the event search; made per run, read by both threads
    TBandEvents FEvents;        // the work list's

    // The second thread (Diff_NPSecondThread.cpp).
    // Starts it on list inputs long enough (size: the diagonal arrays' length).
    template <class Access> void StartSecondThread(const Access& acc, std::size_t size);
    // stops and joins it, and frees its memory, on every way out of a run
    struct TSecondThreadStop {
        TNPDiff& d;
        ~TSecondThreadStop();
    };
    void PushRangeShared(const TPendingRange& r, double squares);
    bool PopRangeShared(TPending& p);
    // a thread that finds cuts ahead; the first of them (the second thread) also makes the
    // backward sweeps of the shared search
    struct THelper {
        TBand band;
        TBandEvents events;
        std::thread thread;
        bool shares = false;
    };
    // its loop
    template <class Access> void SearchAhead(const Access& acc, THelper& helper);
    // a claimed range's records found ahead, its parts searched in turn (false: stopped)
    template <class Access>
    bool SolveAhead(const Access& acc, THelper& helper, TCommonValues& common, const TPendingRange& whole,
                    std::vector<TAppend>& appends);
    // where FDiffList holds the range with this id now (guarded by FListLock)
    std::size_t PlaceOf(std::uint64_t id) const;
    std::uint64_t FNextId = 0;
    std::int32_t FWholeBelow = 0; // a claimed range shorter than this (both sides) is solved whole
    int AheadThreads() const;
    // The band search of the work list with the backward sweeps on the second thread (FShared);
    // the same cut as FindCut.
    template <class Access>
    bool FindCutTogether(const Access& acc, const TPendingRange& r, TCut& found, const TStop& stop);
    // the second thread's part: the backward sweeps of FShared's range, published sweep by sweep
    template <class Access> void BackwardSweeps(const Access& acc, TBand& band);
    // Offers the second thread the backward sweeps of a range: true when it is free to take them.
    bool ShareSearch(const TPendingRange& r);
    bool Stopped() const { return FStop.load(std::memory_order_relaxed); }

    // the band search shared by the two threads: at every checkpoint c (after sweep
    // Checkpoint * (c + 1) - 1) each thread keeps a copy of its array in slot c % KeptCheckpoints
    static constexpr int Checkpoint = 16;
    static constexpr int KeptCheckpoints = 4;
    struct TShared {
        TPendingRange range{};      // trimmed
        bool offered = false;       // guarded by FListLock
        bool taken = false;         // guarded by FListLock
        std::atomic<int> published; // backward checkpoints kept
        std::atomic<int> checked;   // checkpoints the work list found apart
        std::atomic<bool> finish;   // the paths have met (or the run ends): leave
        std::atomic<bool> left;     // the second thread has left the range
        TDiagBuffer keptF[KeptCheckpoints], keptB[KeptCheckpoints];
    };
    TShared FShared;
    // The threads that wait for work lend themselves to band searches by events (some of their
    // parts), the work list's and those ahead.
    struct TEventsPartners final : TBandEventsPartners {
        TNPDiff& d;
        explicit TEventsPartners(TNPDiff& engine) : d(engine) {}
        bool Offer(TBandEvents& events) override;
        int Withdraw(TBandEvents& events) override;
    };
    TEventsPartners FEventsPartners{*this};
    std::vector<TBandEvents*> FEventsOffers;        // waiting for a partner; guarded by FListLock
    std::vector<std::unique_ptr<THelper>> FHelpers; // the threads that search ahead
    bool FHelperIdle = false;                       // the second thread waits for work; guarded by FListLock
    int FIdleHelpers = 0;         // the threads that wait for a range to search ahead; guarded by FListLock
    bool FSearchingAhead = false; // the second thread runs
    std::mutex FListLock;
    std::condition_variable FListChanged; // a cut found ahead, the shared search left, or the run ends
    std::condition_variable FAheadWork;   // a range was pushed, a search shared, or the run ends
    std::atomic<bool> FStop{false};       // the second thread leaves
};

} // namespace textdiff
