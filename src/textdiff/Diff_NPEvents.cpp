// The sequence comparison's band search driven by events.
//
// What a sweep of TNPDiff::FindCut changes. Diagonal k holds points with y - x = k; L = min(0,
// delta) and U = max(0, delta), delta = N - M. Sweep p computes the forward values F[k] on
// k = L - p .. U + p: the diagonals below delta in ascending order, F[k] = snake(max(F'[k + 1],
// F[k - 1] + 1)) (F' of the sweep before), those above delta in descending order, F[k] =
// snake(max(F[k + 1], F'[k - 1] + 1)), and F[delta] last from both new neighbours. The
// backward values B[k] likewise around diagonal 0: below 0 ascending, B[k] = snake(min(B[k - 1],
// B'[k + 1] - 1)), above 0 descending, B[k] = snake(min(B'[k - 1], B[k + 1] - 1)), then B[0].
// Forward values depend only on forward values and backward only on backward ones.
//
// Without a snake and without a neighbour that overtakes, below delta F[k] = F'[k + 1] (the
// same y one diagonal lower) and above delta F[k] = F'[k - 1] + 1 (the same x one diagonal
// higher); backward below 0 the same x, above 0 the same y. So in coordinates that move with the
// sweep — index j = k + p below the middle diagonal, j = k - p above it, and as value the one
// coordinate that stays (y or x) — an entry keeps its value from sweep to sweep, except
// - where its point starts a snake: below delta the point (y - j + p, y) moves right by one per
//   sweep, so the snake starts at the sweep where x + 1 reaches the next occurrence of line
//   y + 1 of the second list in the first one (found at once from per-class position lists);
//   the three other parts alike;
// - where its neighbour on the side the sweep comes from changed and overtakes it (the values
//   grow by at least one from entry to entry in that order, so an entry whose neighbour kept
//   its value keeps its own);
// - the entry that each sweep adds next to the middle diagonal, from the middle value of the
//   sweep before.
// A sweep here visits only those entries (each part in its order; the sweeps at which snakes
// start are kept in a ring of lists for the next Ring sweeps and a heap beyond), and the two
// middle values.
//
// The meeting checks. Across sweeps a forward value never falls and a backward one never rises,
// and a check of sweep p on k compares F[k] with B[k] as they are at that moment, both at least
// as far as after sweep p - 1 and at most as far as after sweep p. So while after sweep p
// F[k] < B[k] on every diagonal, no check of any sweep up to p has met; the first sweep after
// which that fails is the one whose checks meet, and FindCut does that sweep itself, with its
// checks in its order, from the values after the sweep before: the same cut. Below min(0,
// delta) the forward and the backward entry of one index lie on the same diagonal, with
// F = y_F and B = x_B + j - p: apart while p < x_B + j - y_F, a bound that only falls as the
// entries change, so the least bound over all entries is kept as they change; above max(0,
// delta) alike with p < y_B - j - x_F. The few diagonals between 0 and delta are compared
// directly after every sweep.
//
// The scheme pays where most of the band lies away from the paths: lines that occur once or a
// few times (scattered changes). Where nearly every entry meets its line again within a few
// sweeps (few distinct values), it gives up and the plain sweeps go on.
#include "Diff_NPEvents.h"

#include "ClassNumbers.h"
#include "DiffTypes.h"
#include "SweepOrder.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

namespace textdiff {

void TClassPositions::Build(const std::uint32_t* a, std::int32_t size1, const std::uint32_t* b, std::int32_t size2)
{
    Release();
    const std::int32_t sizes[2] = {size1, size2};
    const TClassNumbers numbers =
        NumberClasses(a, static_cast<std::size_t>(size1), b, static_cast<std::size_t>(size2), FOwn[0], FOwn[1]);
    FClass[0] = numbers.class1;
    FClass[1] = numbers.class2;
    const std::size_t classes = numbers.count;
    for (int s = 0; s < 2; ++s) {
        // counting sort: start[c + 1] counts class c, then the starts, then the positions
        FStart[s] = platform::AllocateLargeArray<std::int32_t>(classes + 1);
        std::int32_t* const start = FStart[s].get();
        std::memset(start, 0, (classes + 1) * sizeof(std::int32_t));
        const std::uint32_t* const cls = FClass[s];
        for (std::int32_t i = 0; i < sizes[s]; ++i)
            ++start[cls[i] + 1];
        for (std::size_t c = 1; c <= classes; ++c)
            start[c] += start[c - 1];
        FPos[s] = platform::AllocateLargeArray<std::int32_t>(static_cast<std::size_t>(sizes[s]) + 1);
        std::int32_t* const pos = FPos[s].get();
        for (std::int32_t i = 0; i < sizes[s]; ++i)
            pos[start[cls[i]]++] = i;
        // start[c] now ends class c: one place back
        for (std::size_t c = classes; c > 0; --c)
            start[c] = start[c - 1];
        start[0] = 0;
    }
    FReady = true;
}

void TClassPositions::Release()
{
    for (int s = 0; s < 2; ++s) {
        FClass[s] = nullptr;
        FOwn[s] = {};
        FStart[s].reset();
        FPos[s].reset();
    }
    FReady = false;
}

std::int32_t TClassPositions::First(int side, std::uint32_t c, std::int32_t from, std::int32_t to) const
{
    const std::int32_t* const begin = FPos[side].get() + FStart[side][c];
    const std::int32_t* const end = FPos[side].get() + FStart[side][c + 1];
    const std::int32_t* const it = std::lower_bound(begin, end, from);
    return it == end || *it > to ? -1 : *it;
}

std::int32_t TClassPositions::Last(int side, std::uint32_t c, std::int32_t from, std::int32_t to) const
{
    const std::int32_t* const begin = FPos[side].get() + FStart[side][c];
    const std::int32_t* const end = FPos[side].get() + FStart[side][c + 1];
    const std::int32_t* it = std::upper_bound(begin, end, to);
    if (it == begin)
        return -1;
    --it;
    return *it < from ? -1 : *it;
}

namespace {

// the four parts of the band: forward below delta (value y), forward above delta (x), backward
// below 0 (x), backward above 0 (y). Below: index i is j = L + i, diagonal k = j - p; above:
// j = U - i, k = j + p. Each part is processed in ascending index, which is FindCut's order.
constexpr int ForwardBelow = 0, ForwardAbove = 1, BackwardBelow = 2, BackwardAbove = 3;
constexpr bool Forward(int part)
{
    return part < 2;
}
constexpr bool Below(int part)
{
    return part % 2 == 0;
}
constexpr bool HoldsY(int part)
{
    return part == ForwardBelow || part == BackwardAbove;
}

} // namespace

void TBandEvents::TPart::Clear()
{
    value.clear();
    next.clear();
    heap.clear();
    // the part's lists made together, away from the other parts' (which another thread may be
    // writing at the same time)
    heap.reserve(1024);
    ring.resize(Ring);
    for (auto& sweep : ring) {
        sweep.clear();
        sweep.reserve(32);
    }
}

void TBandEvents::Release()
{
    for (TPart& part : FPart) {
        part.value = {};
        part.next = {};
        part.heap = {};
        part.ring = {};
    }
    for (TPartState& state : FState) {
        state.undo = {};
        state.changed = {};
    }
}

void TBandEvents::Load(const std::int32_t* F, const std::int32_t* B, std::int32_t q)
{
    const std::int32_t sizes[4] = {Delta - L + q, U - Delta + q, q - L, U + q};
    for (int part = 0; part < 4; ++part) {
        TPart& g = FPart[part];
        g.Clear();
        FState[part].undo.reserve(4096);
        FState[part].changed.reserve(4096);
        g.value.resize(static_cast<std::size_t>(sizes[part]));
        g.next.assign(static_cast<std::size_t>(sizes[part]), -1);
        const std::int32_t* const source = Forward(part) ? F : B;
        for (std::int32_t i = 0; i < sizes[part]; ++i) {
            const std::int32_t k = Below(part) ? L + i - q : U - i + q;
            g.value[static_cast<std::size_t>(i)] = HoldsY(part) ? source[k] : source[k] - k;
        }
    }
    Fc = F[Delta];
    Bc = B[0];
    FState[ForwardBelow].apart = FState[ForwardAbove].apart = INT64_MAX;
    for (TPartState& state : FState)
        state.live = 0;
    for (std::int32_t i = 0; i < q; ++i) {
        Measure(ForwardBelow, i);
        Measure(ForwardAbove, i);
    }
    for (int part = 0; part < 4; ++part)
        for (std::int32_t i = 0; i < sizes[part]; ++i)
            Schedule(part, i, q);
}

void TBandEvents::Store(std::int32_t* F, std::int32_t* B, std::int32_t s) const
{
    const std::int32_t lo = L - s - 1, hi = U + s + 1;
    F[lo] = F[hi] = NotReachedForward;
    B[lo] = B[hi] = NotReachedBackward;
    for (int part = 0; part < 4; ++part) {
        const TPart& g = FPart[part];
        std::int32_t* const target = Forward(part) ? F : B;
        const auto n = static_cast<std::int32_t>(g.value.size());
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int32_t k = Below(part) ? L + i - s : U - i + s;
            const std::int32_t v = g.value[static_cast<std::size_t>(i)];
            target[k] = HoldsY(part) ? v : v + k;
        }
    }
    F[Delta] = Fc;
    B[0] = Bc;
}

void TBandEvents::Measure(int part, std::int32_t i)
{
    // index i < p lies outside [L, U]: the forward and the backward entry share the diagonal
    const auto at = [this](int q, std::int32_t index) -> std::int64_t {
        return FPart[q].value[static_cast<std::size_t>(index)];
    };
    if (Below(part)) {
        if (static_cast<std::size_t>(i) < FPart[ForwardBelow].value.size() &&
            static_cast<std::size_t>(i) < FPart[BackwardBelow].value.size())
            FState[ForwardBelow].apart =
                std::min(FState[ForwardBelow].apart, at(BackwardBelow, i) + L + i - at(ForwardBelow, i));
    } else {
        if (static_cast<std::size_t>(i) < FPart[ForwardAbove].value.size() &&
            static_cast<std::size_t>(i) < FPart[BackwardAbove].value.size())
            FState[ForwardAbove].apart =
                std::min(FState[ForwardAbove].apart, at(BackwardAbove, i) - (U - i) - at(ForwardAbove, i));
    }
}

void TBandEvents::Schedule(int part, std::int32_t i, std::int32_t p)
{
    // the first sweep after p at which the entry's point, moving with the sweeps, starts a snake
    TPart& g = FPart[part];
    const std::int32_t v = g.value[static_cast<std::size_t>(i)];
    const std::int32_t j = Below(part) ? L + i : U - i;
    const std::int32_t o1 = R.o1, o2 = R.o2, M = R.M, N = R.N;
    const TClassPositions& pos = *FPositions;
    std::int64_t event = -1;
    switch (part) {
    case ForwardBelow: // (x, y) = (v - j + p', v): A[x + 1] = B[y + 1]
        if (v + 1 >= 0 && v + 1 <= N - 1) {
            const std::int32_t from = std::max(0, v - j + p + 2);
            if (from <= M - 1) {
                const std::int32_t at = pos.First(0, pos.Class(1, o2 + v + 1), o1 + from, o1 + M - 1);
                if (at >= 0)
                    event = static_cast<std::int64_t>(at - o1) - v + j - 1;
            }
        }
        break;
    case ForwardAbove: // (v, v + j + p')
        if (v + 1 >= 0 && v + 1 <= M - 1) {
            const std::int32_t from = std::max(0, v + j + p + 2);
            if (from <= N - 1) {
                const std::int32_t at = pos.First(1, pos.Class(0, o1 + v + 1), o2 + from, o2 + N - 1);
                if (at >= 0)
                    event = static_cast<std::int64_t>(at - o2) - v - j - 1;
            }
        }
        break;
    case BackwardBelow: // (v, v + j - p'): A[x] = B[y]
        if (v >= 0 && v <= M - 1) {
            const std::int32_t to = std::min(N - 1, v + j - p - 1);
            if (to >= 0) {
                const std::int32_t at = pos.Last(1, pos.Class(0, o1 + v), o2, o2 + to);
                if (at >= 0)
                    event = static_cast<std::int64_t>(v) + j - (at - o2);
            }
        }
        break;
    default: // BackwardAbove: (v - j - p', v)
        if (v >= 0 && v <= N - 1) {
            const std::int32_t to = std::min(M - 1, v - j - p - 1);
            if (to >= 0) {
                const std::int32_t at = pos.Last(0, pos.Class(1, o2 + v), o1, o1 + to);
                if (at >= 0)
                    event = static_cast<std::int64_t>(v) - j - (at - o1);
            }
        }
        break;
    }
    TPartState& state = FState[part];
    ++state.work;
    std::int32_t& next = g.next[static_cast<std::size_t>(i)];
    state.live -= next >= 0;
    if (event < 0 || event > Limit) {
        next = -1;
        return;
    }
    assert(event > p);
    next = static_cast<std::int32_t>(event);
    ++state.live;
    if (event - p < Ring) {
        g.ring[static_cast<std::size_t>(event % Ring)].push_back(i);
    } else {
        g.heap.push_back((static_cast<std::uint64_t>(event) << 32) | static_cast<std::uint32_t>(i));
        std::push_heap(g.heap.begin(), g.heap.end(), std::greater<std::uint64_t>());
    }
}

template <int part> bool TBandEvents::Step(std::int32_t i, std::int32_t p)
{
    // FindCut's step on the entry's diagonal
    TPart& g = FPart[part];
    const auto n = static_cast<std::int32_t>(g.value.size());
    const std::int32_t old = g.value[static_cast<std::size_t>(i)];
    std::int32_t v = old;
    if (i > 0) {
        const std::int32_t neighbour = g.value[static_cast<std::size_t>(i - 1)];
        v = Forward(part) ? std::max(v, neighbour + 1) : std::min(v, neighbour - 1);
    }
    const std::int32_t k = Below(part) ? L + i - p : U - i + p;
    std::int32_t x = HoldsY(part) ? v - k : v;
    std::int32_t y = HoldsY(part) ? v : v + k;
    const std::uint32_t* const a = R.a + R.o1;
    const std::uint32_t* const b = R.b + R.o2;
    if (Forward(part)) {
        while (x < R.M - 1 && y < R.N - 1 && a[x + 1] == b[y + 1]) {
            ++x;
            ++y;
        }
    } else {
        while (x >= 0 && y >= 0 && a[x] == b[y]) {
            --x;
            --y;
        }
    }
    v = HoldsY(part) ? y : x;
    TPartState& state = FState[part];
    ++state.work;
    std::int32_t& next = g.next[static_cast<std::size_t>(i)];
    if (v != old) {
        if (FLogging)
            state.undo.push_back({part, i, old});
        g.value[static_cast<std::size_t>(i)] = v;
        // outside [L, U]: measured once the sweep is done (with the other side's values then;
        // the bound only falls as values change, so the least bound is the same)
        if (i < p)
            state.changed.push_back(i);
        Schedule(part, i, p);
    } else if (next == p || next == -2) { // a new entry, or (never) an event that did not fire
        Schedule(part, i, p);
    }
    if (i + 1 >= n)
        return false;
    const std::int32_t after = g.value[static_cast<std::size_t>(i + 1)];
    return Forward(part) ? v + 1 > after : v - 1 < after;
}

template <int part> void TBandEvents::Sweep(std::int32_t p)
{
    TPart& g = FPart[part];
    const auto n = static_cast<std::int32_t>(g.value.size());
    std::int32_t done = -1; // the last index stepped
    bool carry = false;
    // the far events that come within reach of the ring
    while (!g.heap.empty() && (g.heap.front() >> 32) < static_cast<std::uint64_t>(p) + Ring) {
        std::pop_heap(g.heap.begin(), g.heap.end(), std::greater<std::uint64_t>());
        const std::uint64_t e = g.heap.back();
        g.heap.pop_back();
        g.ring[(e >> 32) % Ring].push_back(static_cast<std::int32_t>(e & 0xffffffffu));
    }
    // this sweep's events in the part's order (an entry rescheduled since is skipped)
    std::vector<std::int32_t>& due = g.ring[static_cast<std::size_t>(p % Ring)];
    std::sort(due.begin(), due.end());
    std::size_t d = 0;
    for (;;) {
        std::int32_t i = -1;
        if (carry) {
            i = done + 1;
        } else {
            while (d < due.size()) {
                const std::int32_t e = due[d++];
                ++FState[part].work;
                if (e > done && g.next[static_cast<std::size_t>(e)] == p) {
                    i = e;
                    break;
                }
            }
            if (i < 0) {
                if (done >= n - 1)
                    break;
                i = n - 1; // the new entry at the middle, always stepped, last
            }
        }
        carry = Step<part>(i, p);
        done = i;
    }
    due.clear();
}

template <int part> void TBandEvents::SweepPart(std::int32_t p)
{
    TPartState& state = FState[part];
    state.undo.clear();
    state.changed.clear();
    // the entry next to the middle diagonal, from its value of the sweep before
    const std::int32_t born[4] = {Fc, Fc - Delta, Bc, Bc};
    FPart[part].value.push_back(born[part]);
    FPart[part].next.push_back(-2);
    Sweep<part>(p);
}

void TBandEvents::SweepMiddle()
{
    const std::uint32_t* const a = R.a + R.o1;
    const std::uint32_t* const b = R.b + R.o2;
    // F[delta] from F[delta + 1] and F[delta - 1], B[0] from B[-1] and B[1]
    std::int32_t y = std::max(FPart[ForwardAbove].value.back() + Delta + 1, FPart[ForwardBelow].value.back() + 1);
    std::int32_t x = y - Delta;
    while (x < R.M - 1 && y < R.N - 1 && a[x + 1] == b[y + 1]) {
        ++x;
        ++y;
    }
    Fc = y;
    y = std::min(FPart[BackwardBelow].value.back() - 1, FPart[BackwardAbove].value.back() - 1);
    while (y >= 0 && a[y] == b[y])
        --y;
    Bc = y;
}

void TBandEvents::ShareParts(int helpers, const std::int64_t* work, int* masks) const
{
    // two halves of the band, each with its own meeting bound: below (parts 0 and 2) and above
    // (1 and 3); a partner takes the busier one where the other has a quarter of the work
    const std::int64_t below = work[ForwardBelow] + work[BackwardBelow];
    const std::int64_t above = work[ForwardAbove] + work[BackwardAbove];
    for (int t = 0; t <= helpers; ++t)
        masks[t] = 0;
    if (helpers == 0 || std::min(below, above) * 4 < below + above) {
        masks[0] = BothHalves;
        return;
    }
    masks[0] = below < above ? BelowHalf : AboveHalf;
    masks[1] = BothHalves & ~masks[0];
}

void TBandEvents::SweepHalves(int halves, std::int32_t p)
{
    // each half's parts, then its meeting bound from the entries outside [L, U] that changed
    // and from the one that left [L, U] with this sweep
    const auto measure = [this, p](int forward, int backward) {
        for (const int part : {forward, backward})
            for (const std::int32_t i : FState[part].changed)
                Measure(part, i);
        Measure(forward, p - 1);
    };
    if (halves & BelowHalf) {
        SweepPart<ForwardBelow>(p);
        SweepPart<BackwardBelow>(p);
        measure(ForwardBelow, BackwardBelow);
    }
    if (halves & AboveHalf) {
        SweepPart<ForwardAbove>(p);
        SweepPart<BackwardAbove>(p);
        measure(ForwardAbove, BackwardAbove);
    }
}

namespace {

// The threads of a search wait for each other after every sweep: a spin of about a sweep's
// time first, then they give way to other threads for a while (where threads outnumber the
// free cores, the one waited for may need this one's), then asleep.
void AwaitSweep(const std::atomic<int>& value, int target)
{
    constexpr int Spins = 2000, Yields = 2000;
    for (int round = 0; round < Spins + Yields; ++round) {
        if (value.load(std::memory_order_acquire) >= target)
            return;
        if (round < Spins)
            platform::CpuRelax();
        else
            std::this_thread::yield();
    }
    AwaitAtLeast(value, target, 0);
}

} // namespace

void TBandEvents::ServeParts()
{
    TSlot& slot = FSlot[FCome.fetch_add(1, std::memory_order_acq_rel)];
    try {
        for (int p = -1;;) {
            AwaitSweep(slot.go, p + 1);
            const int go = slot.go.load(std::memory_order_acquire);
            if (go == INT_MAX)
                break;
            p = go;
            const auto start = std::chrono::steady_clock::now();
            SweepHalves(slot.parts, p);
            slot.busy +=
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
            Publish(slot.done, p);
        }
    } catch (...) {
        // out of memory: the search ends with it on its own thread
        if (!FPartnerFailed.exchange(true))
            FPartnerError = std::current_exception();
        Publish(slot.done, INT_MAX);
    }
    FLeft.fetch_add(1, std::memory_order_acq_rel);
    FLeft.notify_all();
}

bool TBandEvents::Pays(std::int64_t work, std::int64_t plain) const
{
    // On lines that recur everywhere nearly every entry has a snake ahead within a few sweeps
    // and changes that often; with scattered changes of distinct lines only a few per cent do.
    // The events cost several times a plain step each.
    std::int64_t entries = 0;
    for (const TPart& part : FPart)
        entries += static_cast<std::int64_t>(part.value.size());
    std::int64_t live = 0;
    for (const TPartState& state : FState)
        live += state.live;
    return live * 4 <= entries && work <= plain;
}

bool TBandEvents::MiddleApart(std::int32_t p) const
{
    for (std::int32_t k = L; k <= U; ++k) {
        std::int64_t f, b;
        if (k < Delta)
            f = FPart[ForwardBelow].value[static_cast<std::size_t>(k + p - L)];
        else if (k == Delta)
            f = Fc;
        else
            f = static_cast<std::int64_t>(FPart[ForwardAbove].value[static_cast<std::size_t>(U - k + p)]) + k;
        if (k < 0)
            b = static_cast<std::int64_t>(FPart[BackwardBelow].value[static_cast<std::size_t>(k + p - L)]) + k;
        else if (k == 0)
            b = Bc;
        else
            b = FPart[BackwardAbove].value[static_cast<std::size_t>(U - k + p)];
        if (f >= b)
            return false;
    }
    return true;
}

TBandEvents::TResult TBandEvents::Run(const TRange& r, std::int32_t* F, std::int32_t* B, std::int32_t done,
                                      std::int32_t& next, const TStop& stop, bool mayGiveUp)
{
    R = r;
    Delta = r.N - r.M;
    L = std::min(0, Delta);
    U = std::max(0, Delta);
    // up to here the band stays inside the arrays; the paths meet by sweep min(M, N)
    Limit = std::min(r.M, r.N) - 1;
    for (TPartState& state : FState)
        state.work = 0;
    FGaveWay = false;
    FHandedBackAt = -1;
    FSharedSweeps = 0;
    // Far apart lengths (only where events are not on every range): most of the band lies
    // between diagonals 0 and delta, which are compared directly every sweep, and the parts
    // would hold all of it. The plain sweeps go on.
    if (done >= Limit || (yield && U - L > farApart)) {
        next = done + 1;
        return TResult::Resume;
    }
    FLogging = false;
    Load(F, B, done);
    FLogging = true;
    // On long ranges some of the parts on partners' threads, once they have come (until then,
    // and where none is free, here). They leave on every way out, before the arrays are stored.
    int offered = 0;
    if (partners && static_cast<std::int64_t>(r.M) + r.N >= partnerFrom) {
        for (TSlot& slot : FSlot) {
            slot.go.store(-1, std::memory_order_relaxed);
            slot.parts = 0;
            slot.done.store(-1, std::memory_order_relaxed);
            slot.busy = 0;
        }
        FCome.store(0, std::memory_order_relaxed);
        FLeft.store(0, std::memory_order_relaxed);
        FPartnerFailed.store(false, std::memory_order_relaxed);
        FPartnerError = nullptr;
        while (offered < MaxPartners && partners->Offer(*this))
            ++offered;
    }
    const auto release = [&] {
        if (offered == 0)
            return;
        const int taken = offered - partners->Withdraw(*this);
        offered = 0;
        for (TSlot& slot : FSlot)
            Publish(slot.go, INT_MAX);
        for (;;) {
            const int left = FLeft.load(std::memory_order_acquire);
            if (left >= taken)
                break;
            AwaitSweep(FLeft, left + 1);
        }
    };
    struct TLeave {
        const decltype(release)& leave;
        ~TLeave() { leave(); }
    } leaveOnExit{release};
    int counted = 0; // the partners come so far
    int helping = 0; // those of them who share the sweeps, in these slots
    int slots[MaxPartners] = {};
    int masks[1 + MaxPartners] = {BothHalves}; // the halves of this thread and of each that shares
    std::int64_t workThen[4] = {0, 0, 0, 0};   // each part's work at the last choice
    // Whether sharing pays, weighed at each choice: the time the sweeps took since the last
    // one against the time the threads spent in them. Where the threads outnumber the free
    // cores, one waits for the other longer than the sweeps last; where sharing saves less
    // than a fifth (the lent thread would search ahead meanwhile), this thread goes on alone.
    bool alone = false;
    using TClock = std::chrono::steady_clock;
    TClock::time_point windowStart{};
    std::int64_t busyHere = 0, busyThen = 0; // nanoseconds
    const auto since = [](TClock::time_point t) {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(TClock::now() - t).count();
    };

    const std::int64_t weighFrom =
        std::max<std::int64_t>(costFrom, (static_cast<std::int64_t>(r.M) + r.N) / std::max(1, costLength));
    std::int64_t plain = 0;                       // the steps of the plain sweeps meanwhile
    std::int64_t windowWork = 0, windowPlain = 0; // both at the start of the last 64 sweeps
    for (std::int32_t p = done + 1;; ++p) {
        if (p > Limit) {
            release();
            Store(F, B, p - 1);
            next = p;
            return TResult::Resume;
        }
        if (p % 64 == 63 && stop(p))
            return TResult::Cancelled;
        if (!alone && offered > 0) {
            // partners that come take parts from the next sweep on; every 64 sweeps the parts
            // go anew where their work has shifted, and a partner left without any leaves
            const int come = std::min(FCome.load(std::memory_order_acquire), offered);
            if (helping > 0 && (p - done) % 64 == 0) {
                std::int64_t busy = busyHere;
                for (int h = 0; h < helping; ++h)
                    busy += FSlot[slots[h]].busy;
                if (since(windowStart) * 5 > (busy - busyThen) * 4) {
                    alone = true;
                    helping = 0;
                    masks[0] = BothHalves;
                    for (TSlot& slot : FSlot)
                        Publish(slot.go, INT_MAX);
                }
                busyThen = busy;
            }
            if (!alone && (come > counted || (helping > 0 && (p - done) % 64 == 0))) {
                for (; counted < come; ++counted)
                    slots[helping++] = counted;
                std::int64_t work[4];
                for (int part = 0; part < 4; ++part) {
                    work[part] = FState[part].work - workThen[part];
                    workThen[part] = FState[part].work;
                }
                ShareParts(helping, work, masks);
                int kept = 0;
                for (int h = 0; h < helping; ++h) {
                    if (masks[1 + h] == 0) {
                        Publish(FSlot[slots[h]].go, INT_MAX);
                        continue;
                    }
                    masks[1 + kept] = masks[1 + h];
                    slots[kept++] = slots[h];
                }
                helping = kept;
                windowStart = TClock::now();
            }
        }
        const std::int32_t oldFc = Fc, oldBc = Bc;
        for (int h = 0; h < helping; ++h) {
            FSlot[slots[h]].parts = masks[1 + h];
            Publish(FSlot[slots[h]].go, p);
        }
        if (helping > 0) {
            const TClock::time_point start = TClock::now();
            SweepHalves(masks[0], p);
            busyHere += since(start);
        } else {
            SweepHalves(masks[0], p);
        }
        if (helping > 0) {
            for (int h = 0; h < helping; ++h)
                AwaitSweep(FSlot[slots[h]].done, p);
            if (FPartnerFailed.load(std::memory_order_acquire))
                std::rethrow_exception(FPartnerError);
            ++FSharedSweeps;
        }
        SweepMiddle();
        F[Delta] = Fc; // for the progress estimate
        if (p >= FState[ForwardBelow].apart || p >= FState[ForwardAbove].apart || !MiddleApart(p)) {
            // this sweep's checks meet: FindCut does it, from the values of the sweep before
            for (const TPartState& state : FState)
                for (auto u = state.undo.rbegin(); u != state.undo.rend(); ++u)
                    FPart[u->part].value[static_cast<std::size_t>(u->index)] = u->value;
            for (TPart& g : FPart) {
                g.value.pop_back();
                g.next.pop_back();
            }
            Fc = oldFc;
            Bc = oldBc;
            release();
            Store(F, B, p - 1);
            next = p;
            return TResult::Resume;
        }
        plain += 2 * (static_cast<std::int64_t>(U - L) + 1 + 2 * static_cast<std::int64_t>(p));
        if ((p - done) % 64 == 0 && yield) {
            // lines that recur everywhere: most entries have a snake ahead (Pays without work)
            const bool alike = !Pays(0, 1);
            // on wide bands also the cost: more steps and lookups than the plain sweeps' steps
            const std::int64_t work = Work();
            const bool costly = p >= weighFrom && !Pays(workWeight * (work - windowWork), plain - windowPlain);
            if (alike || costly) {
                FGaveWay = alike;
                FHandedBackAt = p + 1;
                if (alike && mayGiveUp && p - done <= 64)
                    return TResult::GaveUp;
                release();
                Store(F, B, p);
                next = p + 1;
                return TResult::Resume;
            }
            windowWork = work;
            windowPlain = plain;
        }
    }
}

} // namespace textdiff
