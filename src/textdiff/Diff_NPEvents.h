#pragma once

// The sequence comparison's band search driven by events (Diff_NPEvents.cpp): the same values
// and the same first meeting as the plain sweeps of TNPDiff::FindCut, with work in proportion
// to what changes from sweep to sweep instead of the width of the band.

#include "platform/LargePages.h"

#include <cstdint>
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
    // Goes on with a band search whose diagonal arrays F and B hold the values after sweep
    // `done` (>= 0) with the paths apart on every diagonal. On Resume, F and B hold the values
    // after sweep next - 1, apart on every diagonal, so no check of a sweep before `next` has
    // met. GaveUp only when mayGiveUp (F and B are then left as they were at some later sweep).
    TResult Run(const TRange& r, std::int32_t* F, std::int32_t* B, std::int32_t done, std::int32_t& next,
                const TStop& stop, bool mayGiveUp);
    // steps and snake lookups of the last Run (for tests and benchmarks)
    std::int64_t Work() const { return FWork; }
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
    void Sweep(int part, std::int32_t p);
    bool Step(int part, std::int32_t i, std::int32_t p); // true: the next entry must follow
    void Measure(int part, std::int32_t i);              // the sweep up to which the entry's diagonal stays apart
    bool MiddleApart(std::int32_t p) const;
    // whether the events of the last sweeps (work) paid against the plain steps meanwhile
    bool Pays(std::int64_t work, std::int64_t plain) const;

    const TClassPositions* FPositions = nullptr;
    TRange R{};
    std::int32_t L = 0, U = 0, Delta = 0, Limit = 0;
    std::int32_t Fc = 0, Bc = 0; // the forward value on diagonal Delta, the backward one on diagonal 0
    TPart FPart[4];
    std::int64_t FApartBelow = 0, FApartAbove = 0; // apart on the outer diagonals while the sweep is less
    std::vector<TUndo> FUndo;
    bool FLogging = false;
    std::int32_t FSweep = 0;
    std::int64_t FWork = 0;
    std::int64_t FLive = 0; // entries with a snake ahead
    bool FGaveWay = false;
    std::int32_t FHandedBackAt = -1;
};

} // namespace textdiff
