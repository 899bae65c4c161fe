#pragma once

// The sequence comparison's band search driven by events (Diff_NPEvents.cpp): the same values
// and the same first meeting as the plain sweeps of TNPDiff::FindCut, with work in proportion
// to what changes from sweep to sweep instead of the width of the band.

#include "platform/CpuRelax.h"
#include "platform/LargePages.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

namespace textdiff {

// Where every value of two lists occurs on each side, in ascending order: the event search asks
// where a line occurs next in the other list.
class TClassPositions {
public:
    void Build(const std::uint32_t* a, std::int32_t size1, const std::uint32_t* b, std::int32_t size2);
    bool Ready() const { return FReady; }
    void Release();
    // the class of position i of side 0 (the first list) or 1
    std::uint32_t Class(int side, std::int32_t i) const { return FClass[side][i]; }
    // the first position of class c on a side within [from, to], or -1
    std::int32_t First(int side, std::uint32_t c, std::int32_t from, std::int32_t to) const;
    // the last one, or -1
    std::int32_t Last(int side, std::uint32_t c, std::int32_t from, std::int32_t to) const;

private:
    const std::uint32_t* FClass[2] = {nullptr, nullptr};
    std::vector<std::uint32_t> FOwn[2];           // class numbers made for sparse values
    platform::LargeArray<std::int32_t> FStart[2]; // class c: FPos[s][FStart[s][c] .. FStart[s][c + 1])
    platform::LargeArray<std::int32_t> FPos[2];   // positions, grouped by class
    bool FReady = false;
};

// Hand-overs between two threads through one counter: a short spin first (the other thread is
// usually a sweep away), then asleep.
inline void AwaitAtLeast(const std::atomic<int>& value, int target, int spins = 500)
{
    for (int spin = 0;; ++spin) {
        const int now = value.load(std::memory_order_acquire);
        if (now >= target)
            return;
        if (spin < spins)
            platform::CpuRelax();
        else
            value.wait(now, std::memory_order_acquire);
    }
}

inline void Publish(std::atomic<int>& value, int v)
{
    value.store(v, std::memory_order_release);
    value.notify_all();
}

class TBandEvents;

// Where a band search by events finds more threads for its parts (the engine's threads that
// wait for work): Offer asks for one, which then calls ServeParts on the events (at once or
// later); Withdraw takes back the offers not taken yet, once the search no longer needs them,
// and says how many.
class TBandEventsPartners {
public:
    virtual bool Offer(TBandEvents& events) = 0;
    virtual int Withdraw(TBandEvents& events) = 0;

protected:
    ~TBandEventsPartners() = default;
};

class TBandEvents {
public:
    enum class TResult : std::uint8_t {
        Resume,    // the plain sweeps go on from sweep `next`
        Cancelled, // the stop hook said so
        GaveUp,    // early on, nearly every diagonal changed in every sweep (repetitive input)
    };
    using TStop = std::function<bool(std::int32_t)>;
    struct TRange {
        const std::uint32_t* a; // the two lists
        const std::uint32_t* b;
        std::int32_t o1, o2, M, N; // a trimmed range: M, N >= 1
    };

    void SetPositions(const TClassPositions* positions) { FPositions = positions; }
    // How they are used (TTuning, set by the sequence comparison's planner):
    std::int32_t startAfter = 0; // the plain sweep after which the events take over
    bool yield = false;          // hand over to the plain sweeps where events do not pay
    // with yield: lengths further apart than this hand over at once (most of the band then
    // lies between diagonals 0 and delta, which are compared directly every sweep)
    std::int32_t farApart = 1 << 16;
    // With yield, the cost of the events is weighed against the plain steps from this sweep
    // on. Before it, on narrow bands, scattered changes of distinct lines cost as many events
    // as half the plain steps and more (and less the wider the band grows), which says
    // nothing about later sweeps.
    std::int32_t costFrom = 2048;
    // On long ranges not before sweep (M + N) / costLength either: with scattered changes the
    // events of a sweep grow with the range's length (more snakes on the way), the plain steps
    // with the sweep, so a fixed sweep judges a range ten times as long at ten times its cost
    // (10,000,000 lines / 1 %: a tenth of the plain steps at sweep 2,048, a hundredth where
    // the paths meet).
    std::int32_t costLength = 512;
    // what a unit of their work (a step or a snake lookup, with its scheduling) costs in plain
    // steps: the plain sweeps step a run of diagonals in one tight loop
    std::int64_t workWeight = 16;
    // On ranges of at least partnerFrom elements (both sides together) a thread from partners,
    // where one is free, sweeps one half of the band (the diagonals below the middle ones or
    // those above: within a sweep each depends only on itself, and each has its own meeting
    // bound) while this one sweeps the other; they meet after every sweep for its checks. The
    // values, the checks and so the meeting are those of one thread.
    static constexpr int MaxPartners = 1;
    TBandEventsPartners* partners = nullptr;
    std::int32_t partnerFrom = 1 << 22;
    // A partner's loop: the parts of each sweep that the search gives it, until it leaves.
    // Called once per accepted offer, on the partner's thread.
    void ServeParts();
    // the sweeps of the last Run that partners shared (for tests)
    std::int32_t SharedSweeps() const { return FSharedSweeps; }
    // Goes on with a band search whose diagonal arrays F and B hold the values after sweep
    // `done` (>= 0) with the paths apart on every diagonal. On Resume, F and B hold the values
    // after sweep next - 1, apart on every diagonal, so no check of a sweep before `next` has
    // met. GaveUp only when mayGiveUp (F and B are then left as they were at some later sweep).
    TResult Run(const TRange& r, std::int32_t* F, std::int32_t* B, std::int32_t done, std::int32_t& next,
                const TStop& stop, bool mayGiveUp);
    // steps and snake lookups of the last Run (for tests and benchmarks)
    std::int64_t Work() const { return FState[0].work + FState[1].work + FState[2].work + FState[3].work; }
    // whether the last Run gave way to the plain sweeps (or gave up)
    bool GaveWay() const { return FGaveWay; }
    // the sweep from which the last Run left the search to the plain sweeps because the events
    // did not pay (alike or costly), or -1: they went on to the meeting or the band's limit
    std::int32_t HandedBackAt() const { return FHandedBackAt; }
    void ClearGaveWay() { FGaveWay = false; }
    void Release();

private:
    // The band in coordinates that move with the sweeps, in four parts (see Diff_NPEvents.cpp):
    // forward below the forward middle diagonal, forward above it, backward below the backward
    // middle diagonal, backward above it. Each part is processed in the order of its index.
    struct TPart {
        std::vector<std::int32_t> value;
        std::vector<std::int32_t> next;              // the sweep of the entry's next snake, or -1
        std::vector<std::vector<std::int32_t>> ring; // sweep s < now + Ring: ring[s % Ring], indexes
        std::vector<std::uint64_t> heap;             // later: (sweep << 32) | index, smallest first
        void Clear();
    };
    static constexpr std::int32_t Ring = 1024;
    struct TUndo {
        std::int32_t part, index, value;
    };
    void Load(const std::int32_t* F, const std::int32_t* B, std::int32_t sweep);
    void Store(std::int32_t* F, std::int32_t* B, std::int32_t sweep) const;
    // the entry's next snake after sweep p, scheduled
    void Schedule(int part, std::int32_t i, std::int32_t p);
    template <int Part> void Sweep(std::int32_t p);
    // a part's share of sweep p: the new entry next to its middle diagonal, then its run
    template <int Part> void SweepPart(std::int32_t p);
    // the two middle values of sweep p, after the parts
    void SweepMiddle();
    // the halves of the band, as masks
    static constexpr int BelowHalf = 1, AboveHalf = 2, BothHalves = 3;
    // a thread's share of sweep p: the parts of the halves, and their meeting bounds
    void SweepHalves(int halves, std::int32_t p);
    // how the halves go to this thread (masks[0]) and to the partners, from each part's work
    // since the last such choice
    void ShareParts(int partners, const std::int64_t* work, int* masks) const;
    template <int Part> bool Step(std::int32_t i, std::int32_t p); // true: the next entry must follow
    void Measure(int part, std::int32_t i); // the sweep up to which the entry's diagonal stays apart
    bool MiddleApart(std::int32_t p) const;
    // whether the events of the last sweeps (work) paid against the plain steps meanwhile
    bool Pays(std::int64_t work, std::int64_t plain) const;

    const TClassPositions* FPositions = nullptr;
    TRange R{};
    std::int32_t L = 0, U = 0, Delta = 0, Limit = 0;
    bool FLogging = false;
    // What each part's sweep writes lies apart from the other parts' and from what all read,
    // on lines of its own (the parts may sweep on several threads; the processor fetches cache
    // lines in pairs): the part, and per part the undo log of the sweep, the entries outside
    // [L, U] changed in it (measured after it), its work and its entries with a snake ahead.
    // The forward value on diagonal Delta and the backward one on diagonal 0 are this thread's.
    static constexpr std::size_t Apart = 128;
    std::int32_t Fc = 0, Bc = 0;
    struct alignas(Apart) TAlignedPart : TPart {};
    TAlignedPart FPart[4];
    struct alignas(Apart) TPartState {
        std::vector<TUndo> undo;
        std::vector<std::int32_t> changed;
        std::int64_t work = 0, live = 0;
        // forward parts: the half's meeting bound, apart on its outer diagonals while the sweep is less
        std::int64_t apart = 0;
    };
    TPartState FState[4];
    // A partner's hand-over, one slot each in the order they come: the sweep it may make (-1:
    // none yet, INT_MAX: leave), the parts it makes in it (a mask, set before), the last sweep
    // it has made, and its time in them.
    struct alignas(Apart) TSlot {
        std::atomic<int> go{-1};
        int parts = 0;
        alignas(Apart) std::atomic<int> done{-1};
        std::int64_t busy = 0; // its time in the sweeps, in nanoseconds (set before done)
    };
    TSlot FSlot[MaxPartners];
    alignas(Apart) std::atomic<int> FCome{0}; // partners come (each takes the next slot)
    std::atomic<int> FLeft{0};                // and left
    std::exception_ptr FPartnerError;         // what ended a partner's sweeps, before it left
    std::atomic<bool> FPartnerFailed{false};
    std::int32_t FSharedSweeps = 0;
    bool FGaveWay = false;
    std::int32_t FHandedBackAt = -1;
};

} // namespace textdiff
