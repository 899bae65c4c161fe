#include "RowCut.h"
#include "RowWave.h"
#include "RowWords.h"

#include "DiffTypes.h"
#include "SweepOrder.h"
#include "platform/LargePages.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace textdiff {

namespace {

using u64 = std::uint64_t;
using i32 = std::int32_t;
constexpr i32 Inf = 0x3fffffff;

// position of the r-th (0-based) set bit of w
int SelectInWord(u64 w, int r)
{
    int base = 0;
    for (int c; r >= (c = std::popcount(w & 0xff)); r -= c, w >>= 8, base += 8) {
    }
    for (; r > 0; --r)
        w &= w - 1;
    return base + std::countr_zero(w);
}

// one side's rows for the sweeps p0 .. p0 + count - 1: for row x (-1 .. M-1), at (x+1) * count + i,
// e0 = y0 - x and e1 = y1 - x, where the row's points with few enough deletions start at column
// y0 and those with few enough insertions end at column y1
struct TRows {
    i32 p0 = 0, count = 0;
    // every entry is written by the pass: no zero fill; in large pages, since a long range's
    // tables are hundreds of megabytes of fresh memory each round
    platform::LargeArray<i32> e0, e1;
    std::size_t size = 0;
    void Resize(std::size_t entries)
    {
        if (entries > size) {
            e0.reset();
            e1.reset();
            e0 = platform::AllocateLargeArray<i32>(entries);
            e1 = platform::AllocateLargeArray<i32>(entries);
            size = entries;
        }
    }
};

// The columns of the second list whose value the first list holds, and every value's mask.
// A column whose value the first list lacks never matches: its bit of the row state stays set
// and passes the carry of the row step on unchanged, so it is left out of the rows (as the
// values that occur on one side only are set aside) and only counted back where the targets
// need the second list's own columns. A frequent value keeps its mask (at most 4 * 64 of them,
// within 4 * 64 row words per row word), any other has only its position list and its mask is
// set for the row being stepped and cleared after (TRowMasks): any number of distinct values.
struct TColumns {
    i32 N = 0;                     // the second list's columns
    i32 kept = 0;                  // those in the rows
    i32 W = 0;                     // words of a row
    u64 lastMask = 0;              // the columns of the last word
    std::vector<i32> column;       // per column of the rows, the second list's column (empty: the same)
    std::vector<i32> coverEnd;     // per row word, the end of the second list's columns it stands for
    std::vector<u64> matches;      // per frequent value, its columns
    std::vector<i32> rowValue;     // per row, its value's index, -1: none in the rows
    std::vector<i32> table;        // per value, its index into matches, -1: positions only
    std::vector<i32> first, where; // per value, its positions: where[first[v] .. first[v + 1])

    TColumns(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b)
    {
        N = static_cast<i32>(b.size());
        std::unordered_map<std::uint32_t, i32> dense;
        dense.reserve(b.size());
        std::vector<i32> valueOf(b.size());
        for (i32 j = 0; j < N; ++j)
            valueOf[static_cast<std::size_t>(j)] = dense.emplace(b[j], static_cast<i32>(dense.size())).first->second;
        const std::size_t values = dense.size();
        std::vector<char> inFirst(values, 0);
        rowValue.resize(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            const auto it = dense.find(a[i]);
            rowValue[i] = it == dense.end() ? -1 : it->second;
            if (it != dense.end())
                inFirst[static_cast<std::size_t>(it->second)] = 1;
        }
        std::vector<i32> keptOf; // the columns of the rows, by value
        for (i32 j = 0; j < N; ++j)
            if (inFirst[static_cast<std::size_t>(valueOf[static_cast<std::size_t>(j)])])
                column.push_back(j);
        kept = static_cast<i32>(column.size());
        if (kept == N || kept == 0) { // nothing to leave out (or nothing kept: the rows need a column)
            column.clear();
            kept = N;
        }
        for (const i32 j : column)
            keptOf.push_back(valueOf[static_cast<std::size_t>(j)]);
        if (column.empty())
            keptOf = std::move(valueOf);
        W = (kept + 63) / 64;
        lastMask = kept % 64 ? (u64(1) << (kept % 64)) - 1 : ~u64(0);
        coverEnd.resize(static_cast<std::size_t>(W));
        for (i32 w = 0; w < W; ++w)
            coverEnd[static_cast<std::size_t>(w)] = w + 1 == W ? N : Column(64 * (w + 1));
        first.assign(values + 1, 0);
        for (const i32 v : keptOf)
            ++first[static_cast<std::size_t>(v) + 1];
        const i32 frequentFrom = std::max(1, W / 4);
        table.assign(values, -1);
        i32 frequent = 0;
        for (std::size_t v = 0; v < values; ++v) {
            if (first[v + 1] >= frequentFrom)
                table[v] = frequent++;
            first[v + 1] += first[v];
        }
        where.resize(keptOf.size());
        std::vector<i32> next(first.begin(), first.end() - 1);
        for (i32 j = 0; j < kept; ++j)
            where[static_cast<std::size_t>(next[static_cast<std::size_t>(keptOf[static_cast<std::size_t>(j)])]++)] = j;
        matches.assign(static_cast<std::size_t>(frequent) * static_cast<std::size_t>(W), 0);
        for (i32 j = 0; j < kept; ++j) {
            const i32 t = table[static_cast<std::size_t>(keptOf[static_cast<std::size_t>(j)])];
            if (t >= 0)
                matches[static_cast<std::size_t>(t) * W + j / 64] |= u64(1) << (j % 64);
        }
    }
    // the second list's column of column c of the rows
    i32 Column(i32 c) const { return column.empty() ? c : column[static_cast<std::size_t>(c)]; }
    // the first of the second list's columns that row word w stands for
    i32 CoverStart(i32 w) const { return w == 0 ? 0 : coverEnd[static_cast<std::size_t>(w) - 1]; }
};

// One pass's match masks, a row at a time: a frequent value's from its table, any other's set
// from its positions into a mask of zeros and cleared again before the next row.
class TRowMasks {
public:
    explicit TRowMasks(const TColumns& cols) : FCols(cols), FScratch(static_cast<std::size_t>(cols.W), 0) {}
    // whether row x matches no column: the row step leaves the state as it is
    bool Still(i32 x) const { return x < 0 || FCols.rowValue[static_cast<std::size_t>(x)] < 0; }
    // the mask of row x (-1: none)
    const u64* Load(i32 x)
    {
        Clear();
        const i32 v = x >= 0 ? FCols.rowValue[static_cast<std::size_t>(x)] : -1;
        if (v < 0)
            return FScratch.data();
        const i32 t = FCols.table[static_cast<std::size_t>(v)];
        if (t >= 0)
            return &FCols.matches[static_cast<std::size_t>(t) * FCols.W];
        FSetFrom = FCols.first[static_cast<std::size_t>(v)];
        FSetTo = FCols.first[static_cast<std::size_t>(v) + 1];
        for (i32 i = FSetFrom; i < FSetTo; ++i) {
            const i32 j = FCols.where[static_cast<std::size_t>(i)];
            FScratch[static_cast<std::size_t>(j / 64)] |= u64(1) << (j % 64);
        }
        return FScratch.data();
    }

private:
    void Clear()
    {
        for (i32 i = FSetFrom; i < FSetTo; ++i)
            FScratch[static_cast<std::size_t>(FCols.where[static_cast<std::size_t>(i)] / 64)] = 0;
        FSetFrom = FSetTo = 0;
    }
    const TColumns& FCols;
    std::vector<u64> FScratch;
    i32 FSetFrom = 0, FSetTo = 0;
};

// The targets of one row: the columns where its points stop having few enough deletions (y0,
// one per sweep, the t-th common column) and insertions (y1, the want-th other column).
struct TRowTargets {
    i32 x;
    const TColumns& cols;
    i32 *e0, *e1;
    i32 i0, lowest0, t;     // e0: index, last index to look for, its common column's count
    i32 i1, highest1, want; // e1: index, last index to look for, its other column's count
    i32 seen0 = 0, seen1 = 0;

    // rowCommon: the common columns of the row before; commonAtMost / commonAtLeast where only
    // bounds of it are known (more targets are looked for, the same ones found)
    TRowTargets(TRows& rows, const TColumns& columns, i32 row, i32 M, i32 N, i32 rowCommon)
        : TRowTargets(rows, columns, row, M, N, rowCommon, rowCommon)
    {
    }
    TRowTargets(TRows& rows, const TColumns& columns, i32 row, i32 M, i32 N, i32 commonAtMost, i32 commonAtLeast)
        : x(row), cols(columns), e0(&rows.e0[static_cast<std::size_t>(row + 1) * rows.count]),
          e1(&rows.e1[static_cast<std::size_t>(row + 1) * rows.count])
    {
        const i32 n = rows.count, p0 = rows.p0, delta = N - M;
        const i32 extraDel = std::max(0, -delta), extraIns = std::max(0, delta);
        // y0: the t-th common column, t = x + 1 - (p + extraDel), rising as p falls
        i0 = n - 1;
        while (i0 >= 0 && x + 1 - (p0 + i0 + extraDel) <= 0)
            e0[i0--] = -Inf; // the whole row
        t = i0 >= 0 ? x + 1 - (p0 + i0 + extraDel) : Inf;
        // a row's common columns are those of the row before and at most one more (its other
        // columns at most those of the row before): targets beyond are missing, no look needed
        lowest0 = std::max(0, x + 1 - p0 - extraDel - (commonAtMost + 1));
        for (i32 i = 0; i < std::min(lowest0, n); ++i)
            e0[i] = Inf;
        if (i0 < lowest0)
            t = Inf;
        // y1: the (c+1)-th other column, minus 1, c = p + extraIns, rising with p
        i1 = 0;
        want = p0 + extraIns + 1;
        highest1 = std::min(n - 1, N - commonAtLeast - p0 - extraIns - 1);
        for (i32 i = std::max(0, highest1 + 1); i < n; ++i)
            e1[i] = N - 1 - x;
        if (highest1 < 0)
            want = Inf;
    }
    bool Done() const { return t == Inf && want == Inf; }
    // counts word w of the row (nv: its other columns, mask: its columns)
    void Word(i32 w, u64 nv, u64 mask)
    {
        const u64 common = ~nv & mask;
        const i32 c0 = std::popcount(common);
        while (t <= seen0 + c0)
            [[unlikely]]
            {
                e0[i0] = cols.Column(64 * w + SelectInWord(common, t - seen0 - 1)) - x;
                if (--i0 < lowest0) {
                    t = Inf;
                    break;
                }
                ++t;
            }
        seen0 += c0;
        // the second list's columns that the word stands for, less the common ones
        const u64 other = nv & mask;
        const i32 c1 = cols.coverEnd[static_cast<std::size_t>(w)] - cols.CoverStart(w) - c0;
        if (want <= seen1 + c1) [[unlikely]] {
            if (cols.column.empty())
                OthersIn(w, other);
            else
                OthersAmongLeftOut(w, other);
        }
        seen1 += c1;
    }
    // e1 on word w: one target more (false: the last)
    bool Other(i32 column)
    {
        e1[i1] = column - 1 - x;
        if (++i1 > highest1) {
            want = Inf;
            return false;
        }
        ++want;
        return true;
    }
    void OthersIn(i32 w, u64 other)
    {
        const i32 c1 = std::popcount(other);
        while (want <= seen1 + c1 && Other(64 * w + SelectInWord(other, want - seen1 - 1))) {
        }
    }
    // the same where columns are left out: the word stands for them too, before each of its
    // columns and after its last
    void OthersAmongLeftOut(i32 w, u64 other)
    {
        i32 previous = cols.CoverStart(w) - 1, count = seen1;
        const i32 bits = std::min(64, cols.kept - 64 * w);
        for (i32 bit = 0;; ++bit) {
            const i32 c = bit < bits ? cols.Column(64 * w + bit) : cols.coverEnd[static_cast<std::size_t>(w)];
            const i32 gap = c - previous - 1;
            for (; want <= count + gap;)
                if (!Other(previous + want - count))
                    return;
            count += gap;
            if (bit == bits)
                return;
            if ((other >> bit) & 1 && ++count == want && !Other(c))
                return;
            previous = c;
        }
    }
    // the targets not found: the row has too few such columns
    void Finish(i32 N)
    {
        for (; i0 >= lowest0; --i0)
            e0[i0] = Inf;
        for (; i1 <= highest1; ++i1)
            e1[i1] = N - 1 - x;
    }
};

// one word of the row step (as bit-vector LCS methods do): V holds the row's columns that do
// not extend the longest common subsequence of the prefixes
inline void StepWord(u64* V, const u64* m, i32 w, unsigned char& carry)
{
    const u64 v = V[w], u = v & m[w];
    V[w] = AddWithCarry(v, u, carry) | (v - u);
}

// The common columns of a row's words counted eight words (a chunk) at a time as they are
// stepped, and kept for the rows after it that match nothing (they leave the words as they are):
// a row's targets are looked for word by word only in the chunks that hold one.
constexpr i32 ChunkWords = 8;

struct TChunkCounts {
    i32* sum;                // per chunk of the words counted, its common columns
    std::vector<i32> before; // per chunk, those of the chunks before it (ready: since the last change)
    bool ready = false;
};

// the targets of words w .. e - 1 (one chunk, stepped) with s common columns; false: all found
[[gnu::always_inline]] inline bool CountChunk(TRowTargets& T, const u64* V, i32 w, i32 e, i32 s)
{
    const TColumns& cols = T.cols;
    // the other columns before a word are always CoverStart(word) - seen0
    if (T.t <= T.seen0 + s || T.want + T.seen0 + s <= cols.coverEnd[static_cast<std::size_t>(e) - 1]) [[unlikely]] {
        for (; w < e; ++w) {
            T.Word(w, V[w], w == cols.W - 1 ? cols.lastMask : ~u64(0));
            if (T.Done())
                return false;
        }
        return true;
    }
    T.seen0 += s;
    T.seen1 = cols.coverEnd[static_cast<std::size_t>(e) - 1] - T.seen0;
    return true;
}

// The row step of words w0 .. w1 - 1 (w0 a chunk's first; m: the mask from w0 on), each
// chunk's common columns into counts (its chunk 0: the one of w0) and the targets (when given)
// counted on the way.
[[gnu::always_inline]] inline void StepCounting(u64* V, const u64* m, i32 w0, i32 w1, unsigned char& carry,
                                                TRowTargets* targets, TChunkCounts& counts, const TColumns& cols)
{
    bool counting = targets && !targets->Done();
    i32* sum = counts.sum;
    for (i32 w = w0; w < w1; w += ChunkWords, ++sum) {
        const i32 e = std::min(w1, w + ChunkWords);
        i32 s = 0;
        for (i32 k = w; k < e; ++k) {
            const u64 v = V[k], u = v & m[k - w0];
            const u64 nv = AddWithCarry(v, u, carry) | (v - u);
            V[k] = nv;
            s += std::popcount(~nv);
        }
        if (e == cols.W) // the last word's columns only (its carry bit is not cleared yet)
            s -= std::popcount(~V[e - 1] & ~cols.lastMask);
        *sum = s;
        if (counting)
            counting = CountChunk(*targets, V, w, e, s);
    }
    counts.ready = false;
}

// The targets of a row that matches nothing on words w0 .. w1 - 1 (w0 a chunk's first): from
// the first chunk that holds one, found from the counts before each chunk.
[[gnu::always_inline]] inline void StillCounting(const u64* V, i32 w0, i32 w1, TRowTargets& T, TChunkCounts& counts)
{
    const TColumns& cols = T.cols;
    const i32 chunks = (w1 - w0 + ChunkWords - 1) / ChunkWords;
    if (!counts.ready) {
        counts.before.resize(static_cast<std::size_t>(chunks) + 1);
        counts.before[0] = 0;
        for (i32 c = 0; c < chunks; ++c)
            counts.before[static_cast<std::size_t>(c) + 1] =
                counts.before[static_cast<std::size_t>(c)] + counts.sum[static_cast<std::size_t>(c)];
        counts.ready = true;
    }
    const i32 start = cols.CoverStart(w0);
    const auto chunkEnd = [&](i32 c) { return std::min(w1, w0 + ChunkWords * (c + 1)); };
    // the first chunk whose common columns reach t, and the first whose other columns reach want
    const auto begin = counts.before.begin() + 1;
    const i32 c0 =
        T.t == Inf ? chunks : static_cast<i32>(std::lower_bound(begin, begin + chunks, T.t - T.seen0) - begin);
    i32 lo = T.want == Inf ? chunks : 0, hi = chunks;
    while (lo < hi) {
        const i32 mid = lo + (hi - lo) / 2;
        if (T.seen1 + cols.coverEnd[static_cast<std::size_t>(chunkEnd(mid)) - 1] - start -
                counts.before[static_cast<std::size_t>(mid) + 1] >=
            T.want)
            hi = mid;
        else
            lo = mid + 1;
    }
    i32 c = std::min(c0, lo);
    const i32 common = counts.before[static_cast<std::size_t>(c)];
    T.seen1 += cols.CoverStart(std::min(w1, w0 + ChunkWords * c)) - start - common;
    T.seen0 += common;
    for (; c < chunks; ++c)
        if (!CountChunk(T, V, w0 + ChunkWords * c, chunkEnd(c), counts.sum[static_cast<std::size_t>(c)]))
            return;
}

// after a row: a carry out of the last column is one more common column
inline void EndRow(std::vector<u64>& V, const TColumns& cols, unsigned char carry, i32& rowCommon)
{
    const i32 N = cols.kept;
    if (N % 64 == 0) {
        rowCommon += carry;
    } else {
        rowCommon += static_cast<i32>((V.back() >> (N % 64)) & 1);
        V.back() &= cols.lastMask;
    }
}

i32 CommonColumns(const std::vector<u64>& V, const TColumns& cols)
{
    i32 lcs = 0;
    for (std::size_t w = 0; w < V.size(); ++w)
        lcs += std::popcount(~V[w] & (w + 1 == V.size() ? cols.lastMask : ~u64(0)));
    return lcs;
}

// The targets of rows that match nothing: such a row leaves the state as the row before it left
// it, so the common columns before each word, counted once for the rows that follow, tell the
// first word that holds a target and the counting starts there.
class TStillRows {
public:
    explicit TStillRows(const TColumns& cols) : FCommonBefore(static_cast<std::size_t>(cols.W) + 1, 0) {}
    void Changed() { FCounted = false; }
    void Targets(const std::vector<u64>& V, const TColumns& cols, TRows& rows, i32 x, i32 M, i32 N, i32 rowCommon)
    {
        const i32 W = cols.W;
        if (!FCounted) {
            for (i32 w = 0; w < W; ++w)
                FCommonBefore[static_cast<std::size_t>(w) + 1] =
                    FCommonBefore[static_cast<std::size_t>(w)] +
                    std::popcount(~V[static_cast<std::size_t>(w)] & (w == W - 1 ? cols.lastMask : ~u64(0)));
            FCounted = true;
        }
        TRowTargets targets(rows, cols, x, M, N, rowCommon);
        if (!targets.Done()) {
            // the first word whose common columns reach t, and the first whose other columns reach want
            const auto begin = FCommonBefore.begin() + 1;
            const i32 w0 =
                targets.t == Inf ? W : static_cast<i32>(std::lower_bound(begin, begin + W, targets.t) - begin);
            i32 lo = 0, hi = targets.want == Inf ? 0 : W;
            if (targets.want == Inf)
                lo = W;
            while (lo < hi) {
                const i32 mid = lo + (hi - lo) / 2;
                if (cols.coverEnd[static_cast<std::size_t>(mid)] - FCommonBefore[static_cast<std::size_t>(mid) + 1] >=
                    targets.want)
                    hi = mid;
                else
                    lo = mid + 1;
            }
            i32 w = std::min(w0, lo);
            if (w < W) {
                targets.seen0 = FCommonBefore[static_cast<std::size_t>(w)];
                targets.seen1 = cols.CoverStart(w) - targets.seen0;
            }
            for (; w < W && !targets.Done(); ++w)
                targets.Word(w, V[static_cast<std::size_t>(w)], w == W - 1 ? cols.lastMask : ~u64(0));
        }
        targets.Finish(N);
    }

private:
    std::vector<i32> FCommonBefore; // per word, the common columns of the words before it
    bool FCounted = false;
};

// The rows from the top, a word at a time; returns the length of the longest common
// subsequence of the whole lists, and fills rows (when given). False when stop() said so.
// Inlined into a plain and a popcnt copy below, chosen at run time (no ifunc: sanitizers'
// runtimes are not ready when ifunc resolvers run).
[[gnu::always_inline]] inline bool Pass(const TColumns& cols, i32 M, i32 N, TRows* rows, const TRowsStop& stop,
                                        i32& lcs)
{
    const i32 W = cols.W;
    std::vector<u64> V(W, ~u64(0));
    V[W - 1] = cols.lastMask;
    i32 rowCommon = 0; // common columns of the row before
    TRowMasks masks(cols);
    std::vector<i32> sums(static_cast<std::size_t>((W + ChunkWords - 1) / ChunkWords), 0);
    TChunkCounts counts{sums.data(), {}, false};
    for (i32 x = -1; x < M; ++x) {
        if ((x & 4095) == 4095 && stop && stop(4096.0 * W))
            return false;
        if (masks.Still(x)) {
            if (rows) {
                TRowTargets targets(*rows, cols, x, M, N, rowCommon);
                if (!targets.Done())
                    StillCounting(V.data(), 0, W, targets, counts);
                targets.Finish(N);
            }
            continue;
        }
        const u64* m = masks.Load(x);
        unsigned char carry = 0;
        if (rows) {
            TRowTargets targets(*rows, cols, x, M, N, rowCommon);
            StepCounting(V.data(), m, 0, W, carry, &targets, counts, cols);
            targets.Finish(N);
        } else {
            for (i32 w = 0; w < W; ++w)
                StepWord(V.data(), m, w, carry);
        }
        EndRow(V, cols, carry, rowCommon);
    }
    lcs = CommonColumns(V, cols);
    return true;
}

bool PassPlain(const TColumns& cols, i32 M, i32 N, TRows* rows, const TRowsStop& stop, i32& lcs)
{
    return Pass(cols, M, N, rows, stop, lcs);
}

#if defined(__x86_64__)
[[gnu::target("popcnt")]] bool PassPopcnt(const TColumns& cols, i32 M, i32 N, TRows* rows, const TRowsStop& stop,
                                          i32& lcs)
{
    return Pass(cols, M, N, rows, stop, lcs);
}

// The same with eight words a step (AVX-512): each word's sum without carries first, then the
// carries of the eight at once from the words that make one (g) and those that pass one on (p):
// as bits of a byte, c = ((g | p) + g + carry in) ^ p.
[[gnu::target("avx512f,avx512vpopcntdq,popcnt")]] bool PassWide(const TColumns& cols, i32 M, i32 N, TRows* rows,
                                                                const TRowsStop& stop, i32& lcs)
{
    const i32 W = cols.W;
    std::vector<u64> V(W, ~u64(0));
    V[W - 1] = cols.lastMask;
    const __m512i ones = _mm512_set1_epi64(-1);
    const __m512i one = _mm512_set1_epi64(1);
    i32 rowCommon = 0;
    TRowMasks masks(cols);
    TStillRows stillRows(cols);
    // eight words a step, the last word always in the words one at a time
    const i32 wideEnd = W > 8 ? ((W - 1) / 8) * 8 : 0;
    for (i32 x = -1; x < M; ++x) {
        if ((x & 4095) == 4095 && stop && stop(4096.0 * W))
            return false;
        if (masks.Still(x)) {
            if (rows)
                stillRows.Targets(V, cols, *rows, x, M, N, rowCommon);
            continue;
        }
        stillRows.Changed();
        const u64* m = masks.Load(x);
        unsigned carry = 0;
        std::optional<TRowTargets> targets;
        if (rows)
            targets.emplace(*rows, cols, x, M, N, rowCommon);
        // the counts toward the targets a chunk of 64 words at a time; a chunk that holds one
        // is counted again word by word from the row just written
        bool counting = targets && !targets->Done();
        i32 w = 0;
        while (w < wideEnd) {
            const i32 chunkStart = w, chunkEnd = std::min(wideEnd, w + 64);
            __m512i others = _mm512_setzero_si512();
            for (; w < chunkEnd; w += 8) {
                const __m512i v = _mm512_loadu_si512(V.data() + w);
                const __m512i u = _mm512_and_si512(v, _mm512_loadu_si512(m + w));
                const __m512i sum = _mm512_add_epi64(v, u);
                const unsigned g = _mm512_cmplt_epu64_mask(sum, v);
                const unsigned p = _mm512_cmpeq_epi64_mask(sum, ones);
                const unsigned chain = (g | p) + g + carry;
                const __mmask8 c = static_cast<__mmask8>(chain ^ p);
                carry = (chain >> 8) & 1;
                // v & ~u as a three-input function (0x30: a & ~b of a = v, b = u)
                const __m512i nv =
                    _mm512_or_si512(_mm512_mask_add_epi64(sum, c, sum, one), _mm512_ternarylogic_epi64(v, u, u, 0x30));
                _mm512_storeu_si512(V.data() + w, nv);
                if (counting)
                    others = _mm512_add_epi64(others, _mm512_popcnt_epi64(nv));
            }
            if (counting) {
                alignas(64) std::int64_t lanes[8];
                _mm512_store_si512(lanes, others);
                const i32 bitsSet = static_cast<i32>(lanes[0] + lanes[1] + lanes[2] + lanes[3] + lanes[4] + lanes[5] +
                                                     lanes[6] + lanes[7]);
                const i32 c0 = 64 * (chunkEnd - chunkStart) - bitsSet;
                const i32 c1 = cols.coverEnd[static_cast<std::size_t>(chunkEnd) - 1] - cols.CoverStart(chunkStart) - c0;
                if (targets->t <= targets->seen0 + c0 || targets->want <= targets->seen1 + c1) {
                    for (i32 k = chunkStart; k < chunkEnd; ++k)
                        targets->Word(k, V[k], ~u64(0));
                } else {
                    targets->seen0 += c0;
                    targets->seen1 += c1;
                }
                counting = !targets->Done();
            }
        }
        unsigned char byteCarry = static_cast<unsigned char>(carry);
        for (; w < W; ++w) {
            StepWord(V.data(), m, w, byteCarry);
            if (targets && !targets->Done())
                targets->Word(w, V[w], w == W - 1 ? cols.lastMask : ~u64(0));
        }
        if (targets)
            targets->Finish(N);
        EndRow(V, cols, byteCarry, rowCommon);
    }
    lcs = CommonColumns(V, cols);
    return true;
}
#endif

// The pass as a wavefront (RowWave.h): bands of rows by blocks of row words, a tile running
// once the tile above (the row words of its block after the band above) and the one to its
// left (the carry out of each of its rows, where their targets' counts stand and where each
// row's positions stop) are done. The records come out as those of Pass: each row word steps
// with the same carry in, and the targets are counted word by word in the same order.
struct TWaveRow {
    std::optional<TRowTargets> targets;
    i32 cursor = 0;          // the row's positions of its value (positions only) not yet set
    unsigned char carry = 0; // out of the blocks done
};

struct TWavePass {
    const TColumns& cols;
    i32 M, N;
    TRows* rows;
    i32 bandRows, blockWords, bands, blocks, ring;
    std::vector<u64> V;
    std::vector<i32> chunkSum;                // per chunk of V, its common columns
    std::vector<std::vector<TWaveRow>> slots; // per band % ring
    std::vector<i32> matchingBefore;          // per band, the rows that match a column in the bands before
    std::vector<std::atomic<i32>> bandCommon; // per band, the common columns of its last row
    std::atomic<i32> bandsDone{0};            // the bands whose last block is done
    std::atomic<std::int64_t> wordsDone{0};
    i32 rowCommon = 0; // of the row before, kept by the tiles of the last block (one at a time, in order)

    TWavePass(const TColumns& c, i32 m, i32 n, TRows* r, i32 rowsPerBand, i32 wordsPerBlock, i32 threads)
        : cols(c), M(m), N(n), rows(r), bandRows(rowsPerBand), blockWords(wordsPerBlock),
          bands((m + rowsPerBand) / rowsPerBand), blocks((c.W + wordsPerBlock - 1) / wordsPerBlock),
          ring(std::max(4, 2 * std::min(threads, blocks) + 2)), V(static_cast<std::size_t>(c.W), ~u64(0)),
          chunkSum(static_cast<std::size_t>((c.W + ChunkWords - 1) / ChunkWords), 0),
          slots(static_cast<std::size_t>(std::min(ring, bands))),
          matchingBefore(static_cast<std::size_t>(bands) + 1, 0), bandCommon(static_cast<std::size_t>(bands))
    {
        V.back() = cols.lastMask;
        for (auto& s : slots)
            s.resize(static_cast<std::size_t>(bandRows));
        for (i32 b = 0; b < bands; ++b) {
            i32 matching = 0;
            for (i32 x = b * bandRows - 1; x < std::min(M, (b + 1) * bandRows - 1); ++x)
                matching += x >= 0 && cols.rowValue[static_cast<std::size_t>(x)] >= 0;
            matchingBefore[static_cast<std::size_t>(b) + 1] = matchingBefore[static_cast<std::size_t>(b)] + matching;
        }
    }
};

[[gnu::always_inline]] inline void WaveTile(TWavePass& p, i32 band, i32 block)
{
    const TColumns& cols = p.cols;
    const i32 W = cols.W;
    const i32 w0 = block * p.blockWords, w1 = std::min(W, w0 + p.blockWords), n = w1 - w0;
    const i32 r0 = band * p.bandRows, r1 = std::min(p.M + 1, r0 + p.bandRows);
    const bool first = block == 0, last = block == p.blocks - 1;
    std::vector<TWaveRow>& slot = p.slots[static_cast<std::size_t>(band % static_cast<i32>(p.slots.size()))];
    u64* V = p.V.data();
    std::vector<u64> scratch(static_cast<std::size_t>(n), 0);
    TChunkCounts counts{&p.chunkSum[static_cast<std::size_t>(w0 / ChunkWords)], {}, false};
    // the bounds of the common columns of the row before, where the row's last block is not done
    i32 atLeast = 0, atMost = 0;
    if (first && p.rows && !last) {
        const i32 done = p.bandsDone.load(std::memory_order_acquire);
        atLeast = done > 0 ? p.bandCommon[static_cast<std::size_t>(done) - 1].load(std::memory_order_relaxed) : 0;
        atMost = atLeast + p.matchingBefore[static_cast<std::size_t>(band)] -
                 p.matchingBefore[static_cast<std::size_t>(done)];
    }
    for (i32 r = r0; r < r1; ++r) {
        const i32 x = r - 1;
        TWaveRow& h = slot[static_cast<std::size_t>(r - r0)];
        const i32 v = x >= 0 ? cols.rowValue[static_cast<std::size_t>(x)] : -1;
        if (first) {
            h.carry = 0;
            h.cursor = v >= 0 ? cols.first[static_cast<std::size_t>(v)] : 0;
            if (p.rows) {
                if (last)
                    h.targets.emplace(*p.rows, cols, x, p.M, p.N, p.rowCommon);
                else
                    h.targets.emplace(*p.rows, cols, x, p.M, p.N, std::min(atMost, cols.kept), atLeast);
            }
            atMost += v >= 0;
        }
        TRowTargets* targets = p.rows && !h.targets->Done() ? &*h.targets : nullptr;
        if (v < 0) {
            // the block as the row before left it
            if (targets)
                StillCounting(V, w0, w1, *targets, counts);
        } else {
            const i32 t = cols.table[static_cast<std::size_t>(v)];
            const u64* m;
            const i32 setFrom = h.cursor;
            if (t >= 0) {
                m = &cols.matches[static_cast<std::size_t>(t) * W + w0];
            } else {
                const i32 end = cols.first[static_cast<std::size_t>(v) + 1], endColumn = 64 * w1;
                i32 c = h.cursor;
                for (; c < end && cols.where[static_cast<std::size_t>(c)] < endColumn; ++c) {
                    const i32 j = cols.where[static_cast<std::size_t>(c)];
                    scratch[static_cast<std::size_t>(j / 64 - w0)] |= u64(1) << (j % 64);
                }
                h.cursor = c;
                m = scratch.data();
            }
            unsigned char carry = h.carry;
            if (p.rows) {
                StepCounting(V, m, w0, w1, carry, targets, counts, cols);
            } else {
                for (i32 w = w0; w < w1; ++w) {
                    const u64 a = V[w], u = a & m[w - w0];
                    V[w] = AddWithCarry(a, u, carry) | (a - u);
                }
            }
            if (t < 0)
                for (i32 c = setFrom; c < h.cursor; ++c)
                    scratch[static_cast<std::size_t>(cols.where[static_cast<std::size_t>(c)] / 64 - w0)] = 0;
            h.carry = carry;
            if (last) {
                const i32 K = cols.kept;
                if (K % 64 == 0) {
                    p.rowCommon += carry;
                } else {
                    p.rowCommon += static_cast<i32>((V[W - 1] >> (K % 64)) & 1);
                    V[W - 1] &= cols.lastMask;
                }
            }
        }
        if (last && p.rows)
            h.targets->Finish(p.N);
    }
    if (last) {
        p.bandCommon[static_cast<std::size_t>(band)].store(p.rowCommon, std::memory_order_relaxed);
        p.bandsDone.store(band + 1, std::memory_order_release);
    }
    p.wordsDone.fetch_add(static_cast<std::int64_t>(r1 - r0) * n, std::memory_order_relaxed);
}

void WaveTilePlain(TWavePass& p, i32 band, i32 block)
{
    WaveTile(p, band, block);
}

#if defined(__x86_64__)
[[gnu::target("popcnt")]] void WaveTilePopcnt(TWavePass& p, i32 band, i32 block)
{
    WaveTile(p, band, block);
}
#endif

bool PassWave(const TColumns& cols, i32 M, i32 N, TRows* rows, const TRowsStop& stop, i32& lcs, i32 bandRows,
              i32 blockWords, i32 threads)
{
    TWavePass p(cols, M, N, rows, bandRows, blockWords, threads);
    void (*tile)(TWavePass&, i32, i32) = WaveTilePlain;
#if defined(__x86_64__)
    static const bool popcntCpu = (__builtin_cpu_init(), __builtin_cpu_supports("popcnt"));
    if (popcntCpu)
        tile = WaveTilePopcnt;
#endif
    // stop() on this thread every 4096 rows' words or so, told the words since it was last asked
    const double every = 4096.0 * cols.W;
    double told = 0;
    const auto poll = [&] {
        if (!stop)
            return false;
        const double done = static_cast<double>(p.wordsDone.load(std::memory_order_relaxed));
        if (done - told < every)
            return false;
        const double work = done - told;
        told = done;
        return stop(work);
    };
    TWaveShape shape;
    shape.bands = p.bands;
    shape.blocks = p.blocks;
    shape.ring = static_cast<int>(p.slots.size());
    shape.threads = threads;
    if (!RunWave(
            shape, [&](int band, int block) { tile(p, band, block); }, poll))
        return false;
    lcs = CommonColumns(p.V, cols);
    return true;
}

bool RunPass(const TColumns& cols, i32 M, i32 N, TRows* rows, const TRowsStop& stop, const TTuning& tuning, i32& lcs)
{
#if defined(__x86_64__)
    static const bool wideCpu =
        (__builtin_cpu_init(), __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vpopcntdq"));
    if (wideCpu && tuning.wideRowSteps)
        return PassWide(cols, M, N, rows, stop, lcs);
#endif
    // long passes as a wavefront of tiles where there are threads for it (or where asked for
    // one thread: the tiles in order, for tests)
    const int threads = tuning.rowsWaveThreads > 0 ? tuning.rowsWaveThreads : WaveThreads();
    const i32 blockWords = std::max(1, tuning.rowsWaveWords);
    const i32 blocks = std::min(cols.W / blockWords, 2 * threads);
    if ((threads > 1 || tuning.rowsWaveThreads == 1) && blocks >= 2 &&
        static_cast<std::int64_t>(M) * cols.W >= tuning.rowsWaveFrom)
        return PassWave(cols, M, N, rows, stop, lcs, std::max(1, tuning.rowsWaveRows),
                        ((cols.W + blocks - 1) / blocks + ChunkWords - 1) / ChunkWords * ChunkWords, threads);
#if defined(__x86_64__)
    static const bool popcntCpu = __builtin_cpu_supports("popcnt");
    if (popcntCpu)
        return PassPopcnt(cols, M, N, rows, stop, lcs);
#endif
    return PassPlain(cols, M, N, rows, stop, lcs);
}

// The furthest point of every diagonal lo .. hi after sweep p0 + i (NotReachedForward where
// the rows give none); false when one touches the far edges of the range, where the sweeps'
// values may step past them.
bool Diagonals(const TRows& rows, i32 i, i32 M, i32 N, i32 lo, i32 hi, std::vector<i32>& out)
{
    const auto e0 = [&](i32 r) { return rows.e0[static_cast<std::size_t>(r) * rows.count + i]; };
    const auto e1 = [&](i32 r) { return rows.e1[static_cast<std::size_t>(r) * rows.count + i]; };
    out.assign(static_cast<std::size_t>(hi - lo + 1), NotReachedForward);
    // along a diagonal both bounds hold on a first stretch: e0 never falls and e1 never rises
    // from row to row, so the last row of each diagonal moves one way as k rises
    i32 low = -1;     // the last row index (x + 1) with e0 <= k
    i32 high = M + 1; // the number of leading rows with e1 >= k
    for (i32 k = lo; k <= hi; ++k) {
        while (low + 1 <= M && e0(low + 1) <= k)
            ++low;
        while (high > 0 && e1(high - 1) < k)
            --high;
        const i32 x = std::min(low + 1, high) - 2;
        const i32 y = x + k;
        if (x < -1 || y < -1)
            continue;
        if (x >= M - 1 || y >= N - 1)
            return false;
        out[static_cast<std::size_t>(k - lo)] = y;
    }
    return true;
}

} // namespace

double BandStepsToMeet(double changes, std::size_t M, std::size_t N)
{
    const double half = changes / 2; // sweeps until the paths meet
    const double width = static_cast<double>(std::max(M, N) - std::min(M, N));
    return 2 * half * (half + width);
}

double RowWordsOfPass(std::size_t M, std::size_t N)
{
    return static_cast<double>(M) * static_cast<double>((N + 63) / 64);
}

bool RowsMayPay(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, const TTuning& tuning)
{
    const std::size_t M = a.size(), N = b.size();
    if (std::min(M, N) < static_cast<std::size_t>(std::max(0, tuning.rowsFrom)))
        return false;
    // a quick look first: where the leading elements of the first list mostly occur among
    // those of the second and these are of many values, the band stays narrow (a few changes
    // among distinct lines) and the sample below would cost more than it tells
    {
        // the leading values of the second list in a small table of their own (open
        // addressing, half full at most): a set of nodes cost as much as the rest of the plan
        // on ranges of a few changes, which are many
        constexpr std::size_t Lead = 512, Slots = 2 * Lead;
        const std::size_t Q = std::min<std::size_t>({M, N, Lead});
        std::array<std::uint32_t, Slots> keys;
        std::array<bool, Slots> used{};
        const auto slot = [&](std::uint32_t v) {
            std::size_t i = (v * 0x9E3779B1u) >> 22; // the top 10 bits
            while (used[i] && keys[i] != v)
                i = (i + 1) % Slots;
            return i;
        };
        std::size_t distinct = 0;
        for (std::size_t j = 0; j < Q; ++j) {
            const std::size_t i = slot(b[j]);
            if (!used[i]) {
                used[i] = true;
                keys[i] = b[j];
                ++distinct;
            }
        }
        std::size_t absent = 0;
        for (std::size_t i = 0; i < Q; ++i)
            absent += !used[slot(a[i])];
        if (distinct > Q / 2 && absent * 4 < Q)
            return false;
    }
    return true;
}

bool RowsLikelyFaster(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, const TTuning& tuning)
{
    if (!RowsMayPay(a, b, tuning))
        return false;
    const std::size_t M = a.size(), N = b.size();
    // the band search's steps grow with the square of the deletions; estimate them from the
    // rows of a leading sample
    const std::size_t S = std::min<std::size_t>({M, N, static_cast<std::size_t>(std::max(1, tuning.rowsSample))});
    const TColumns cols(a.first(S), b.first(S));
    i32 lcs = 0;
    RunPass(cols, static_cast<i32>(S), static_cast<i32>(S), nullptr, {}, tuning, lcs);
    const double share = static_cast<double>(static_cast<i32>(S) - lcs) / static_cast<double>(S);
    // the first pass and two rounds of two, a row word costing what one to three diagonal steps do
    return BandStepsToMeet(share * static_cast<double>(std::min(M, N)), M, N) >
           tuning.rowsStepsPerWord * RowWordsOfPass(M, N);
}

std::optional<TRowCut> FindCutByRows(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b,
                                     const TRowsStop& stop, bool twoThreads, bool wideSteps)
{
    TTuning tuning;
    tuning.wideRowSteps = wideSteps;
    return FindCutByRows(a, b, stop, twoThreads, tuning);
}

std::optional<TRowCut> FindCutByRows(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b,
                                     const TRowsStop& stop, bool twoThreads, const TTuning& tuning)
{
    const i32 M = static_cast<i32>(a.size()), N = static_cast<i32>(b.size());
    const i32 delta = N - M;
    const TColumns forward(a, b);
    std::vector<std::uint32_t> ra(a.rbegin(), a.rend()), rb(b.rbegin(), b.rend());
    const TColumns backward(ra, rb);
    i32 lcs = 0;
    if (!RunPass(forward, M, N, nullptr, stop, tuning, lcs))
        return std::nullopt;
    // the fewest deletions beyond the length difference: the paths meet at sweep p only once
    // a path with 2p of them exists
    const i32 P = std::min(M, N) - lcs;
    if (P < 4)
        return std::nullopt;
    const i32 first = (P + 1) / 2 - 1; // no meeting yet: its values are only read
    // sweeps rebuilt per round: the meeting came 10 sweeps after P/2 on 50,000 elements and 26
    // on 200,000, so a little more than the square root of P / 64 (one round mostly), within
    // 256 MB for the four tables of rows
    const double perSweep = 16.0 * (M + 1.0);
    const i32 Window = static_cast<i32>(std::clamp(16.0 + std::sqrt(static_cast<double>(P)) / 32.0, 8.0,
                                                   std::max(8.0, 256.0 * 1024 * 1024 / perSweep - 1)));
    const i32 Rounds = std::max(2, 64 / Window);
    TRows fw, bw;
    struct TSweep {
        i32 lo = 0, hi = 0;
        std::vector<i32> F, B;
        bool forwardOk = false, backwardOk = false;
        i32 At(const std::vector<i32>& v, i32 k, i32 none) const
        {
            return k < lo || k > hi ? none : v[static_cast<std::size_t>(k - lo)];
        }
    };
    TSweep before, now;
    // a batch of sweeps at once where the diagonals are many (each sweep's tables as long as them)
    const int sweepThreads = M >= 65536 ? WaveThreads() : 1;
    std::vector<TSweep> batch(static_cast<std::size_t>(std::clamp(sweepThreads / 2, 1, 4)));
    for (i32 round = 0; round < Rounds; ++round) {
        for (TRows* r : {&fw, &bw}) {
            r->p0 = first + round * Window;
            r->count = Window + 1;
            r->Resize(static_cast<std::size_t>(M + 1) * r->count);
        }
        i32 unused = 0;
        bool forwardDone = false, backwardDone = false;
        if (twoThreads) {
            // the backward rows on a thread of their own; it only learns of a stop from this one
            std::atomic<bool> abandon{false};
            std::thread other([&] {
                try {
                    i32 ignored = 0;
                    backwardDone = RunPass(
                        backward, M, N, &bw, [&](double) { return abandon.load(); }, tuning, ignored);
                } catch (...) {
                    backwardDone = false;
                }
            });
            try {
                forwardDone = RunPass(
                    forward, M, N, &fw, [&](double work) { return abandon.load() || (stop && stop(work)); }, tuning,
                    unused);
            } catch (...) {
                abandon = true;
                other.join();
                throw;
            }
            abandon = !forwardDone;
            other.join();
        } else if (WaveThreads() > 1 && static_cast<std::int64_t>(M) * forward.W >= tuning.rowsBothFrom) {
            // the two passes at once on the rows' workers; stop is asked only where the calling
            // thread makes one, and a stop ends both
            const std::thread::id caller = std::this_thread::get_id();
            std::atomic<bool> abandon{false};
            const TRowsStop either = [&](double work) {
                if (abandon.load())
                    return true;
                if (stop && std::this_thread::get_id() == caller && stop(work))
                    abandon = true;
                return abandon.load();
            };
            TWaveShape both;
            both.blocks = 2;
            both.chained = false;
            both.threads = 2;
            RunWave(both,
                    [&](int, int side) {
                        try {
                            i32 ignored = 0;
                            bool& done = side == 0 ? forwardDone : backwardDone;
                            done = RunPass(side == 0 ? forward : backward, M, N, side == 0 ? &fw : &bw, either, tuning,
                                           ignored);
                            if (!done)
                                abandon = true;
                        } catch (...) {
                            abandon = true;
                            throw;
                        }
                    },
                    {});
        } else {
            forwardDone = RunPass(forward, M, N, &fw, stop, tuning, unused);
            backwardDone = forwardDone && RunPass(backward, M, N, &bw, stop, tuning, unused);
        }
        if (!forwardDone || !backwardDone)
            return std::nullopt;
        // the sweeps' values from the rows a batch at a time, each sweep's two sides at once on
        // long ranges, then checked one sweep after the other
        for (i32 batchStart = 0; batchStart <= Window; batchStart += static_cast<i32>(batch.size())) {
            const i32 inBatch = std::min(static_cast<i32>(batch.size()), Window + 1 - batchStart);
            TWaveShape sides;
            sides.blocks = 2 * inBatch;
            sides.chained = false;
            sides.threads = sweepThreads;
            RunWave(sides,
                    [&](int, int task) {
                        const i32 i = batchStart + task / 2;
                        if (i == 0 && round > 0)
                            return; // the last sweep of the round before
                        const i32 p = fw.p0 + i;
                        TSweep& s = batch[static_cast<std::size_t>(task / 2)];
                        const i32 lo = std::min(0, delta) - p, hi = std::max(0, delta) + p;
                        if (task % 2 == 0) {
                            s.lo = lo;
                            s.hi = hi;
                            s.forwardOk = Diagonals(fw, i, M, N, lo, hi, s.F);
                            return;
                        }
                        // the backward value of diagonal k is the reversed lists' forward value of delta - k
                        const i32 rlo = delta - hi, rhi = delta - lo;
                        std::vector<i32> mirrored;
                        s.backwardOk = Diagonals(bw, i, M, N, rlo, rhi, mirrored);
                        if (!s.backwardOk)
                            return;
                        s.B.assign(static_cast<std::size_t>(hi - lo + 1), NotReachedBackward);
                        for (i32 k = lo; k <= hi; ++k) {
                            const i32 v = mirrored[static_cast<std::size_t>(delta - k - rlo)];
                            s.B[static_cast<std::size_t>(k - lo)] =
                                v == NotReachedForward ? NotReachedBackward : N - 2 - v;
                        }
                    },
                    {});
            for (i32 inside = 0; inside < inBatch; ++inside) {
                const i32 i = batchStart + inside;
                const i32 p = fw.p0 + i;
                if (i == 0 && round > 0)
                    continue; // the last sweep of the round before
                std::swap(before, now);
                std::swap(now, batch[static_cast<std::size_t>(inside)]); // the older sweep's tables are filled again
                if (!now.forwardOk || !now.backwardOk)
                    return std::nullopt;
                if (p == first)
                    continue;
                // the checks of sweep p in the band search's order (SweepOrder.h): a forward value
                // meets the backward one of the sweep before, except on diagonal delta (stepped after
                // the backward runs, which hold delta unless it is 0); a backward value meets the
                // forward one of this sweep, except on diagonal delta (not stepped yet) outside 0
                std::optional<TRowCut> hit;
                const auto forwardMeets = [&](i32 k) {
                    const i32 f = now.At(now.F, k, NotReachedForward);
                    const i32 v = k == delta && delta != 0 ? now.At(now.B, k, NotReachedBackward)
                                                           : before.At(before.B, k, NotReachedBackward);
                    if (f >= v)
                        hit = TRowCut{f - k, f};
                };
                const auto backwardMeets = [&](i32 k) {
                    const i32 v = now.At(now.B, k, NotReachedBackward);
                    const i32 f = k == delta && delta != 0 ? before.At(before.F, k, NotReachedForward)
                                                           : now.At(now.F, k, NotReachedForward);
                    if (v <= f)
                        hit = TRowCut{v - k, v};
                };
                SweepInOrder(p, delta, [&](auto forward, auto run, i32 firstK, i32 lastK) {
                    const i32 step = run() == TSweepRun::Above ? -1 : 1;
                    for (i32 k = firstK; !hit && (step > 0 ? k <= lastK : k >= lastK); k += step) {
                        if constexpr (decltype(forward)::value)
                            forwardMeets(k);
                        else
                            backwardMeets(k);
                    }
                    return hit.has_value();
                });
                if (hit)
                    return hit;
            }
        }
    }
    return std::nullopt;
}

TRowsPass RunRowsPass(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, std::int32_t p0,
                      std::int32_t count, const TTuning& tuning)
{
    const i32 M = static_cast<i32>(a.size()), N = static_cast<i32>(b.size());
    const TColumns cols(a, b);
    TRowsPass out;
    TRows rows;
    rows.p0 = p0;
    rows.count = count;
    if (count > 0)
        rows.Resize(static_cast<std::size_t>(M + 1) * count);
    RunPass(cols, M, N, count > 0 ? &rows : nullptr, {}, tuning, out.lcs);
    if (count > 0) {
        out.e0.assign(rows.e0.get(), rows.e0.get() + static_cast<std::size_t>(M + 1) * count);
        out.e1.assign(rows.e1.get(), rows.e1.get() + static_cast<std::size_t>(M + 1) * count);
    }
    return out;
}

} // namespace textdiff
