#include "Diff_NDRows.h"
#include "RowWords.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstddef>
#include <thread>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace textdiff {

namespace {

using u64 = std::uint64_t;
using i32 = std::int32_t;

// the stop is asked after about this many row words (a millisecond or two)
constexpr double StopWords = 1 << 20;

} // namespace

// One direction of the range: the kept elements of the first side are the rows, those of the
// second the columns. Row r (0 .. rows) stands for the points x = P[r] .. P[r + 1] - 1 (the
// elements before x hold r kept ones), column s for y = Q[s] .. Q[s + 1] - 1.
struct TNDRows::TSide {
    i32 M = 0, N = 0;       // the range
    i32 rows = 0, cols = 0; // kept elements
    i32 W = 0;              // words of a row: one bit per column, and room for the last cell
    std::vector<i32> P, Q;
    std::vector<i32> wordQ;        // per row word w: Q of its first cell and of the cell after its last
    std::vector<i32> rowValue;     // per row 1 .. rows (at r - 1), its value
    std::vector<i32> first, where; // per value, its columns: where[first[v] .. first[v + 1])
    std::vector<i32> table;        // per value, its mask in masks, -1: set from its columns
    std::vector<u64> masks;        // the frequent values' masks
    mutable std::vector<u64> state, scratch;
};

TNDRows::TNDRows() = default;
TNDRows::~TNDRows() = default;

void TNDRows::Begin(const std::uint32_t* a, std::int32_t size1, const std::uint32_t* b, std::int32_t size2)
{
    const TClassNumbers classes =
        NumberClasses(a, static_cast<std::size_t>(size1), b, static_cast<std::size_t>(size2), FOwn1, FOwn2);
    FClass1 = classes.class1;
    FClass2 = classes.class2;
    FClassCount = classes.count;
    FCount1.assign(FClassCount, 0);
    FCount2.assign(FClassCount, 0);
    FLocal.assign(FClassCount, -1);
    FForward = std::make_unique<TSide>();
    FBackward = std::make_unique<TSide>();
}

void TNDRows::Release()
{
    FClass1 = FClass2 = nullptr;
    FOwn1 = {};
    FOwn2 = {};
    FCount1 = {};
    FCount2 = {};
    FLocal = {};
    FKept1 = {};
    FKept2 = {};
    FValue1 = {};
    FValue2 = {};
    FForward.reset();
    FBackward.reset();
    FFurthest = {};
    FFurthestBack = {};
    FPrefix = {};
    FPrefixBack = {};
    FClassCount = 0;
}

double TNDRows::Reduce(std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N, std::int64_t& lowerBound)
{
    FM = M;
    FN = N;
    const std::uint32_t* const c1 = FClass1 + o1;
    const std::uint32_t* const c2 = FClass2 + o2;
    for (i32 i = 0; i < M; ++i)
        ++FCount1[c1[i]];
    for (i32 j = 0; j < N; ++j)
        ++FCount2[c2[j]];
    FKept1.clear();
    FKept2.clear();
    FValue1.clear();
    FValue2.clear();
    FValues = 0;
    std::int64_t matchable = 0; // the sum over the values of the fewer of their counts
    for (i32 i = 0; i < M; ++i) {
        const std::uint32_t c = c1[i];
        if (FCount2[c] == 0)
            continue;
        if (FLocal[c] < 0) {
            FLocal[c] = FValues++;
            matchable += std::min(FCount1[c], FCount2[c]);
        }
        FKept1.push_back(i);
        FValue1.push_back(FLocal[c]);
    }
    for (i32 j = 0; j < N; ++j) {
        const std::uint32_t c = c2[j];
        if (FLocal[c] < 0)
            continue;
        FKept2.push_back(j);
        FValue2.push_back(FLocal[c]);
    }
    for (i32 i = 0; i < M; ++i) {
        FCount1[c1[i]] = 0;
        FLocal[c1[i]] = -1;
    }
    for (i32 j = 0; j < N; ++j)
        FCount2[c2[j]] = 0;
    lowerBound = static_cast<std::int64_t>(M) + N - 2 * matchable;
    return (static_cast<double>(FKept1.size()) + 1) * (static_cast<double>(FKept2.size()) / 64 + 1);
}

void TNDRows::BuildSide(TSide& s, bool reversed)
{
    s.M = FM;
    s.N = FN;
    s.rows = static_cast<i32>(FKept1.size());
    s.cols = static_cast<i32>(FKept2.size());
    s.W = s.cols / 64 + 1;
    const auto fill = [reversed](std::vector<i32>& P, const std::vector<i32>& kept, i32 length) {
        const i32 n = static_cast<i32>(kept.size());
        P.resize(static_cast<std::size_t>(n) + 2);
        P[0] = 0;
        for (i32 r = 1; r <= n; ++r)
            P[static_cast<std::size_t>(r)] = 1 + (reversed ? length - 1 - kept[static_cast<std::size_t>(n - r)]
                                                           : kept[static_cast<std::size_t>(r - 1)]);
        P[static_cast<std::size_t>(n) + 1] = length + 1;
    };
    fill(s.P, FKept1, FM);
    fill(s.Q, FKept2, FN);
    s.rowValue.resize(FKept1.size());
    for (i32 r = 0; r < s.rows; ++r)
        s.rowValue[static_cast<std::size_t>(r)] = FValue1[static_cast<std::size_t>(reversed ? s.rows - 1 - r : r)];
    const auto colValue = [&](i32 j) { return FValue2[static_cast<std::size_t>(reversed ? s.cols - 1 - j : j)]; };
    const auto values = static_cast<std::size_t>(FValues);
    s.first.assign(values + 1, 0);
    for (i32 j = 0; j < s.cols; ++j)
        ++s.first[static_cast<std::size_t>(colValue(j)) + 1];
    // a value whose mask would be set from a quarter of a row's words or more keeps its own
    // (at most 4 * 64 of them, together at most 4 * 64 rows of words)
    const i32 frequentFrom = std::max(1, s.W / 4);
    s.table.assign(values, -1);
    i32 frequent = 0;
    for (std::size_t v = 0; v < values; ++v) {
        if (s.first[v + 1] >= frequentFrom)
            s.table[v] = frequent++;
        s.first[v + 1] += s.first[v];
    }
    s.where.resize(static_cast<std::size_t>(s.cols));
    std::vector<i32> next(s.first.begin(), s.first.end() - 1);
    for (i32 j = 0; j < s.cols; ++j)
        s.where[static_cast<std::size_t>(next[static_cast<std::size_t>(colValue(j))]++)] = j;
    s.masks.assign(static_cast<std::size_t>(frequent) * static_cast<std::size_t>(s.W), 0);
    for (i32 j = 0; j < s.cols; ++j)
        if (const i32 t = s.table[static_cast<std::size_t>(colValue(j))]; t >= 0)
            s.masks[static_cast<std::size_t>(t) * static_cast<std::size_t>(s.W) + static_cast<std::size_t>(j / 64)] |=
                u64(1) << (j % 64);
    s.wordQ.resize(2 * static_cast<std::size_t>(s.W));
    for (i32 w = 0; w < s.W; ++w) {
        s.wordQ[2 * static_cast<std::size_t>(w)] = s.Q[static_cast<std::size_t>(64 * w)];
        s.wordQ[2 * static_cast<std::size_t>(w) + 1] = s.Q[static_cast<std::size_t>(std::min(64 * w + 64, s.cols + 1))];
    }
    s.state.resize(static_cast<std::size_t>(s.W));
    s.scratch.assign(static_cast<std::size_t>(s.W), 0);
}

namespace {

// One pass of the rows (TNDRows::Pass). Inlined into a plain and a popcnt copy below, chosen at
// run time.
template <bool Frontier>
[[gnu::always_inline]] inline i32 PassBody(const TNDRows::TSide& s, i32 edits, i32* furthest, const TNDRowsStop& stop,
                                           i32 rows, double& sinceStop)
{
    const i32* const wordQ = s.wordQ.data();
    const i32 W = s.W, N = s.N, cols = s.cols;
    const i32* const Q = s.Q.data();
    u64* const V = s.state.data(); // bit j clear: L grows at column j + 1
    std::fill(V, V + W, ~u64(0));
    u64* const scratch = s.scratch.data();
    double words = 0;
    // The points of row r whose edits are exactly `edits`: in cell s, where L is constant,
    // they lie on x + y = edits + 2 L; each is a candidate for the furthest point of its diagonal.
    const auto contour = [&](i32 Pr, i32 Pr1, i32 sFrom, i32 sTo, u64 zeros, i32 L) {
        for (i32 c = sFrom; c <= sTo; ++c, zeros >>= 1) {
            const i32 lo = Pr + Q[c] - 2 * L;
            const i32 hi = Pr1 - 2 + Q[c + 1] - 2 * L;
            if (lo <= edits && edits <= hi) {
                const i32 S = edits + 2 * L;
                const i32 xa = std::max(Pr, S - Q[c + 1] + 1);
                const i32 xb = std::min(Pr1 - 1, S - Q[c]);
                for (i32 x = xa; x <= xb; ++x) {
                    i32& f = furthest[2 * x - S + N];
                    f = std::max(f, x);
                }
            }
            L += static_cast<i32>(zeros & 1);
        }
    };
    i32 lcs = 0;
    for (i32 r = 0; r <= rows; ++r) {
        const u64* mask = scratch; // row 0: no match, the state as it starts
        i32 setFrom = 0, setTo = 0;
        if (r > 0) {
            const i32 v = s.rowValue[static_cast<std::size_t>(r - 1)];
            const i32 t = s.table[static_cast<std::size_t>(v)];
            if (t >= 0) {
                mask = &s.masks[static_cast<std::size_t>(t) * static_cast<std::size_t>(W)];
            } else {
                setFrom = s.first[static_cast<std::size_t>(v)];
                setTo = s.first[static_cast<std::size_t>(v) + 1];
                for (i32 i = setFrom; i < setTo; ++i) {
                    const i32 j = s.where[static_cast<std::size_t>(i)];
                    scratch[j / 64] |= u64(1) << (j % 64);
                }
                mask = scratch;
            }
        }
        const i32 Pr = s.P[static_cast<std::size_t>(r)];
        const i32 Pr1 = s.P[static_cast<std::size_t>(r) + 1];
        i32 L = 0; // L of the row at the word's first cell
        unsigned char carry = 0;
        if constexpr (Frontier) {
            for (i32 w = 0; w < W; ++w) {
                u64 v = V[w];
                const u64 m = mask[w];
                v = AddWithCarry(v, v & m, carry) | (v & ~m);
                V[w] = v;
                const u64 zeros = ~v;
                const i32 z = std::popcount(zeros);
                // the cells' edits lie within these bounds
                const i32 loMin = Pr + wordQ[2 * w] - 2 * (L + z);
                const i32 hiMax = Pr1 - 2 + wordQ[2 * w + 1] - 2 * L;
                if (loMin <= edits && edits <= hiMax) [[unlikely]]
                    contour(Pr, Pr1, 64 * w, std::min(64 * w + 63, cols), zeros, L);
                L += z;
            }
        } else {
            for (i32 w = 0; w < W; ++w) {
                const u64 v = V[w];
                const u64 m = mask[w];
                V[w] = AddWithCarry(v, v & m, carry) | (v & ~m);
            }
            if (r == rows)
                for (i32 w = 0; w < W; ++w)
                    L += std::popcount(~V[w]);
        }
        for (i32 i = setFrom; i < setTo; ++i)
            scratch[s.where[static_cast<std::size_t>(i)] / 64] = 0;
        lcs = L;
        if constexpr (Frontier) {
            // the row's points on the last column end their diagonals
            for (i32 x = Pr, last = std::min(Pr1 - 1, edits + 2 * L - N); x <= last; ++x)
                furthest[x] = std::max(furthest[x], x);
        }
        words += W;
        sinceStop += W;
        if (sinceStop >= StopWords && stop) {
            if (stop(words))
                return -1;
            words = sinceStop = 0;
        }
    }
    if constexpr (Frontier) {
        // the last row's points end their diagonals too
        const i32 M = s.M;
        i32 L = 0;
        for (i32 c = 0; c <= cols; ++c) {
            for (i32 y = Q[c], last = std::min(Q[c + 1] - 1, edits + 2 * L - M); y <= last; ++y)
                furthest[M - y + N] = M;
            if (c < cols)
                L += static_cast<i32>(((V[c / 64] >> (c % 64)) & 1) == 0);
        }
    }
    return lcs;
}

i32 PassPlain(const TNDRows::TSide& s, i32 edits, i32* furthest, const TNDRowsStop& stop, i32 rows, double& sinceStop)
{
    return furthest ? PassBody<true>(s, edits, furthest, stop, rows, sinceStop)
                    : PassBody<false>(s, edits, furthest, stop, rows, sinceStop);
}

#if defined(__x86_64__)
[[gnu::target("popcnt")]] i32 PassPopcnt(const TNDRows::TSide& s, i32 edits, i32* furthest, const TNDRowsStop& stop,
                                         i32 rows, double& sinceStop)
{
    return furthest ? PassBody<true>(s, edits, furthest, stop, rows, sinceStop)
                    : PassBody<false>(s, edits, furthest, stop, rows, sinceStop);
}
#endif

// L of the state's first s columns, for s = 0 .. cols
void Prefix(const TNDRows::TSide& s, std::vector<i32>& out)
{
    out.resize(static_cast<std::size_t>(s.cols) + 1);
    i32 L = 0;
    for (i32 c = 0; c <= s.cols; ++c) {
        out[static_cast<std::size_t>(c)] = L;
        if (c < s.cols)
            L += static_cast<i32>(((s.state[static_cast<std::size_t>(c / 64)] >> (c % 64)) & 1) == 0);
    }
}

} // namespace

std::int32_t TNDRows::Pass(const TSide& s, std::int32_t edits, std::int32_t* furthest, const TNDRowsStop& stop,
                           std::int32_t rows, double& sinceStop)
{
#if defined(__x86_64__)
    static const bool popcntCpu = (__builtin_cpu_init(), __builtin_cpu_supports("popcnt"));
    if (popcntCpu)
        return PassPopcnt(s, edits, furthest, stop, rows, sinceStop);
#endif
    return PassPlain(s, edits, furthest, stop, rows, sinceStop);
}

bool TNDRows::BothPasses(std::int32_t forwardEdits, std::int32_t* forwardOut, std::int32_t backwardEdits,
                         std::int32_t* backwardOut, std::int32_t forwardRows, std::int32_t backwardRows,
                         const TNDRowsStop& stop, bool twoThreads, std::int32_t& forwardLcs, std::int32_t& backwardLcs)
{
    const TSide& f = *FForward;
    const TSide& b = *FBackward;
    if (!twoThreads) {
        forwardLcs = Pass(f, forwardEdits, forwardOut, stop, forwardRows, FSinceStop);
        if (forwardLcs < 0)
            return false;
        backwardLcs = Pass(b, backwardEdits, backwardOut, stop, backwardRows, FSinceStop);
        return backwardLcs >= 0;
    }
    // the second thread's words are told to stop by the calling thread; it is stopped and
    // joined on every way out
    std::atomic<bool> abort = false, finished = false;
    std::atomic<std::int64_t> words = 0;
    i32 secondLcs = -1;
    struct TJoin {
        std::thread thread;
        std::atomic<bool>& abort;
        ~TJoin()
        {
            abort = true;
            if (thread.joinable())
                thread.join();
        }
    } second{std::thread([&] {
                 const TNDRowsStop told = [&](double w) {
                     words += static_cast<std::int64_t>(w);
                     return abort.load();
                 };
                 double since = 0;
                 secondLcs = Pass(b, backwardEdits, backwardOut, told, backwardRows, since);
                 finished = true;
             }),
             abort};
    const auto collect = [&] { return static_cast<double>(words.exchange(0)); };
    const TNDRowsStop both = [&](double w) { return stop && stop(w + collect()); };
    forwardLcs = Pass(f, forwardEdits, forwardOut, both, forwardRows, FSinceStop);
    if (forwardLcs < 0)
        return false;
    // waiting for the second thread: asked when it has told of words done, and at least ten
    // times a second
    for (auto last = std::chrono::steady_clock::now(); !finished;) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        const auto now = std::chrono::steady_clock::now();
        if (words.load() > 0 || now - last > std::chrono::milliseconds(100)) {
            last = now;
            if (stop && stop(collect()))
                return false;
        }
    }
    second.thread.join();
    backwardLcs = secondLcs;
    return backwardLcs >= 0;
}

std::optional<TNDRowsMeeting> TNDRows::Meeting(std::int32_t edits, const TNDRowsStop& stop, bool twoThreads)
{
    const i32 M = FM, N = FN;
    BuildSide(*FForward, false);
    BuildSide(*FBackward, true);
    // a thread pays from about a millisecond of rows
    twoThreads = twoThreads && (static_cast<double>(FForward->rows) + 1) * FForward->W >= StopWords;
    i32 lcsF = 0, lcsB = 0;
    if (edits < 0) {
        // the longest common subsequence: the top half's rows from the start and the bottom
        // half's from the end, joined where they meet
        const i32 top = FForward->rows / 2;
        if (!BothPasses(0, nullptr, 0, nullptr, top, FForward->rows - top, stop, twoThreads, lcsF, lcsB))
            return std::nullopt;
        Prefix(*FForward, FPrefix);
        Prefix(*FBackward, FPrefixBack);
        const i32 cols = FForward->cols;
        i32 lcs = 0;
        for (i32 c = 0; c <= cols; ++c)
            lcs = std::max(lcs, FPrefix[static_cast<std::size_t>(c)] + FPrefixBack[static_cast<std::size_t>(cols - c)]);
        edits = M + N - 2 * lcs;
    }
    const i32 D = (edits + 1) / 2; // the step where the paths meet
    const i32 back = edits - D;    // the backward step they meet with
    const auto diagonals = static_cast<std::size_t>(M) + static_cast<std::size_t>(N) + 1;
    FFurthest.assign(diagonals, -1);
    FFurthestBack.assign(diagonals, -1);
    if (!BothPasses(D, FFurthest.data(), back, FFurthestBack.data(), FForward->rows, FBackward->rows, stop, twoThreads,
                    lcsF, lcsB))
        return std::nullopt;
    const i32 delta = M - N;
    const i32* const F = FFurthest.data() + N;
    const i32* const G = FFurthestBack.data() + N;
    // the backward point of diagonal k: from the far end, its diagonal is delta - k
    const auto backward = [&](i32 k, i32& x) {
        const i32 t = delta - k;
        if (t < -N || t > M || G[t] < 0)
            return false;
        x = M - G[t];
        return true;
    };
    i32 bx = 0;
    if (edits % 2 != 0) {
        // the forward step D finds them, its diagonals from the highest down
        i32 k = D;
        while (k > M)
            k -= 2;
        for (const i32 low = std::max(-D, -N); k >= low; k -= 2)
            if (F[k] >= 0 && backward(k, bx) && F[k] >= bx)
                return TNDRowsMeeting{true, k, F[k], edits, D};
    } else {
        i32 k = delta + D;
        while (k > M)
            k -= 2;
        for (const i32 low = std::max(delta - D, -N); k >= low; k -= 2)
            if (F[k] >= 0 && backward(k, bx) && bx <= F[k])
                return TNDRowsMeeting{false, k, bx, edits, D};
    }
    return std::nullopt;
}

} // namespace textdiff
