#include "Diff_ND.h"

#include "platform/LargePages.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#if defined(__x86_64__)
#define VELQUIST_ND_VECTOR_STEPS 1
#include <immintrin.h>
#else
#define VELQUIST_ND_VECTOR_STEPS 0
#endif

namespace textdiff {

namespace {

constexpr const char* UnitName = "textdiff\\Diff_ND";

// Step D of MiddleSnake reads both arrays on these diagonals: the forward paths lie within
// -D .. D, the backward ones within delta - D .. delta + D, and both stay within -N .. M; each
// looks at its neighbours on either side.
std::int32_t ReadFrom(std::int32_t D, std::int32_t M, std::int32_t N)
{
    return std::max(std::min(0, M - N) - D, -N) - 1;
}
std::int32_t ReadTo(std::int32_t D, std::int32_t M, std::int32_t N)
{
    return std::min(std::max(0, M - N) + D, M) + 1;
}

// entries before and after the diagonals in each buffer: a vector step loads the 32 entries
// around the diagonals it works on, some of them beyond the range's band
constexpr std::int32_t DiagPadding = 32;

// a step during which the paths did not meet
constexpr std::int32_t NoMeeting = std::numeric_limits<std::int32_t>::min();

#if VELQUIST_ND_VECTOR_STEPS
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's intrinsics start some results from an undefined register, which it then reports
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The snakes of the diagonals a vector step put aside (later: pairs of kc and the lanes, bit j
// for diagonal kc - 2j), up to the one where the paths met (the split reads its entry).
template <bool Forward>
inline std::int32_t FollowSnakes(const std::uint32_t* a, const std::uint32_t* b, std::int32_t M, std::int32_t N,
                                 std::int32_t* own, const std::int32_t* other, bool check, const std::int32_t* later,
                                 std::int32_t pending, std::int32_t meeting)
{
    for (std::int32_t i = 0; i < pending; ++i) {
        const std::int32_t kc = later[2 * i];
        for (auto snakes = static_cast<std::uint32_t>(later[2 * i + 1]); snakes != 0; snakes &= snakes - 1) {
            const std::int32_t k = kc - 2 * __builtin_ctz(snakes);
            if (k < meeting)
                return meeting;
            std::int32_t x = own[k];
            if constexpr (Forward) {
                ++x; // the first comparison was equal
                while (x < M - 1 && x - k < N - 1 && a[x + 1] == b[x - k + 1])
                    ++x;
            } else {
                --x;
                while (x > -1 && x - k > -1 && a[x] == b[x - k])
                    --x;
            }
            own[k] = x;
            // checked after the snake, as the plain loop does (a snake can make the paths meet
            // only where the other side's entry is a start that no snake has followed)
            if (check && (Forward ? x >= other[k] : x <= other[k]))
                return k;
        }
    }
    return meeting;
}

// The elements list[index] of the lanes in mask (index >= 0 there). The indices of a step's
// neighbouring diagonals mostly lie close together, falling (Falling) or rising from lane to
// lane: when those of the lanes fit in the 64 elements from lane 0's, four loads and two
// permutations, else a gather (wide bands of long snakes spread them far apart).
template <bool Falling>
__attribute__((target("avx512f"))) inline __m512i Elements(const std::uint32_t* list, __m512i index, __mmask16 mask,
                                                           std::int32_t length)
{
    constexpr std::int32_t Window = 64;
    const std::int32_t first = _mm_cvtsi128_si32(_mm512_castsi512_si128(index));
    const std::int32_t from = std::max(0, std::min(first - (Falling ? Window - 16 : 16), length - Window));
    const __m512i offset = _mm512_sub_epi32(index, _mm512_set1_epi32(from));
    if (length >= Window && _mm512_mask_cmpgt_epu32_mask(mask, offset, _mm512_set1_epi32(Window - 1)) == 0) {
        const __m512i low =
            _mm512_permutex2var_epi32(_mm512_loadu_si512(list + from), offset, _mm512_loadu_si512(list + from + 16));
        const __m512i high = _mm512_permutex2var_epi32(_mm512_loadu_si512(list + from + 32), offset,
                                                       _mm512_loadu_si512(list + from + 48));
        return _mm512_mask_blend_epi32(_mm512_test_epi32_mask(offset, _mm512_set1_epi32(32)), low, high);
    }
    return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), mask, index, list, 4);
}

// One step of the middle-snake search in list mode, 16 diagonals at a time: the forward step
// (Forward) over the diagonals kTop, kTop - 2, ... down to low, or the backward one. A step's
// diagonals read only entries of the step before (the other parity), so they can be worked on
// together. Lane j holds diagonal kc - 2j, the order of the plain loop. Each lane takes the
// further of its neighbours and makes the first comparison of its snake; the lanes whose first
// comparison is equal follow their snakes after the sweep, one element after another. The
// paths meet on the first diagonal in the plain loop's order whose entry passes the other
// side's: the lowest such lane of the first group of 16 that has one, unless a snake of a
// diagonal before it makes them meet. The entries of the lanes after it are written too, which
// nothing reads: the next range sets its entries before reading them.
// a, b: the two inputs from the range's start, with aLength and bLength elements up to the
// ends of the lists; returns the diagonal where the paths met, or NoMeeting.
template <bool Forward>
__attribute__((target("avx512f"))) std::int32_t
VectorStep(const std::uint32_t* a, const std::uint32_t* b, std::int32_t aLength, std::int32_t bLength, std::int32_t M,
           std::int32_t N, std::int32_t* own, const std::int32_t* other, std::int32_t kTop, std::int32_t low,
           bool check, std::int32_t* later)
{
    // of the 32 entries kc - 31 .. kc: the one of diagonal k - 1 and of k itself, for lane j
    const __m512i pickBelow = _mm512_setr_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i pickSelf = _mm512_setr_epi32(31, 29, 27, 25, 23, 21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1);
    // back again: lane j's entry to position 31 - 2j (the odd positions; the others are not stored)
    const __m512i placeLow = _mm512_setr_epi32(0, 15, 0, 14, 0, 13, 0, 12, 0, 11, 0, 10, 0, 9, 0, 8);
    const __m512i placeHigh = _mm512_setr_epi32(0, 7, 0, 6, 0, 5, 0, 4, 0, 3, 0, 2, 0, 1, 0, 0);
    const __m512i twice = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i one = _mm512_set1_epi32(1);
    // forward: a snake goes on while x < M - 1 and y < N - 1; backward: while x > -1 and y > -1
    const __m512i xLimit = _mm512_set1_epi32(Forward ? M - 1 : -1);
    const __m512i yLimit = _mm512_set1_epi32(Forward ? N - 1 : -1);
    std::int32_t meeting = NoMeeting;
    std::int32_t pending = 0;
    __m512i lastBelow = _mm512_set1_epi32(own[kTop + 1]);
    for (std::int32_t kc = kTop; kc >= low; kc -= 32) {
        const std::int32_t lanes = std::min(16, (kc - low) / 2 + 1);
        const __mmask16 valid = static_cast<__mmask16>((1u << lanes) - 1);
        const std::int32_t* p = own + kc - 31;
        const __m512i below = _mm512_permutex2var_epi32(_mm512_loadu_si512(p), pickBelow, _mm512_loadu_si512(p + 16));
        // the entry of diagonal k + 1 is the one below the lane before; for lane 0, the last
        // lane's of the group before (not read back from memory: the store of that group may
        // not be done yet, and a load that overlaps it would wait for it)
        const __m512i above = _mm512_alignr_epi32(below, lastBelow, 15);
        lastBelow = below;
        const __m512i k = _mm512_sub_epi32(_mm512_set1_epi32(kc), twice);
        __m512i x = Forward ? _mm512_max_epi32(above, _mm512_add_epi32(below, one))
                            : _mm512_min_epi32(below, _mm512_sub_epi32(above, one));
        const __m512i y = _mm512_sub_epi32(x, k);
        // the first comparison of each lane's snake: forward a[x + 1] with b[y + 1], backward a[x]
        // with b[y], on the lanes where the snake can go on
        const __mmask16 inside =
            Forward ? _mm512_mask_cmplt_epi32_mask(_mm512_mask_cmplt_epi32_mask(valid, x, xLimit), y, yLimit)
                    : _mm512_mask_cmpgt_epi32_mask(_mm512_mask_cmpgt_epi32_mask(valid, x, xLimit), y, yLimit);
        __mmask16 snakes = 0;
        if (inside) {
            const __m512i ia = Forward ? _mm512_add_epi32(x, one) : x;
            const __m512i ib = Forward ? _mm512_add_epi32(y, one) : y;
            snakes = _mm512_mask_cmpeq_epi32_mask(inside, Elements<true>(a, ia, inside, aLength),
                                                  Elements<false>(b, ib, inside, bLength));
        }
        const std::uint32_t stored = 0xAAAAAAAAu & (0xFFFFFFFFu << (31 - 2 * (lanes - 1)));
        _mm512_mask_storeu_epi32(own + kc - 31, static_cast<__mmask16>(stored), _mm512_permutexvar_epi32(placeLow, x));
        _mm512_mask_storeu_epi32(own + kc - 15, static_cast<__mmask16>(stored >> 16),
                                 _mm512_permutexvar_epi32(placeHigh, x));
        // the lanes whose snakes go on are followed after the sweep, without a branch here
        // (whether a lane of 16 goes on is a toss-up, and waiting for it would stall the sweep)
        // (later: pairs of kc and the lanes, bit j for diagonal kc - 2j)
        later[2 * pending] = kc;
        later[2 * pending + 1] = snakes;
        pending += snakes != 0;
        if (check) {
            // an entry that has passed the other side's before its snake has passed it after
            const std::int32_t* q = other + kc - 31;
            const __m512i theirs =
                _mm512_permutex2var_epi32(_mm512_loadu_si512(q), pickSelf, _mm512_loadu_si512(q + 16));
            const __mmask16 met = Forward ? _mm512_mask_cmpge_epi32_mask(valid, x, theirs)
                                          : _mm512_mask_cmple_epi32_mask(valid, x, theirs);
            if (met) [[unlikely]] {
                meeting = kc - 2 * __builtin_ctz(met);
                break;
            }
        }
    }
    return FollowSnakes<Forward>(a, b, M, N, own, other, check, later, pending, meeting);
}

// Lane j of the 16 entries lo, hi (diagonals kc - 15 .. kc): the entry of diagonal kc - 2j - 1
// (Odd false) or of kc - 2j (Odd true).
template <bool Odd> __attribute__((target("avx2"))) inline __m256i PickLanes(__m256i lo, __m256i hi)
{
    constexpr int pick = Odd ? _MM_SHUFFLE(3, 1, 3, 1) : _MM_SHUFFLE(2, 0, 2, 0);
    // (lo 0 2, hi 0 2, lo 4 6, hi 4 6) of the even ones, put in falling order
    const __m256i mixed =
        _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(lo), _mm256_castsi256_ps(hi), pick));
    return _mm256_permutevar8x32_epi32(mixed, _mm256_setr_epi32(7, 6, 3, 2, 5, 4, 1, 0));
}

// The elements list[index] of the lanes in mask, 8 lanes at a time, the others list[0]: one
// element after another, faster on AVX2 processors than a gather, or than loads of the elements
// around lane 0's (whether the lanes' lie close together is a toss-up there, and mispredicted
// branches cost more than the loads).
__attribute__((target("avx2"))) inline __m256i Elements8(const std::uint32_t* list, __m256i index, __m256i mask)
{
    alignas(32) std::int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_and_si256(index, mask));
    return _mm256_setr_epi32(static_cast<int>(list[at[0]]), static_cast<int>(list[at[1]]),
                             static_cast<int>(list[at[2]]), static_cast<int>(list[at[3]]),
                             static_cast<int>(list[at[4]]), static_cast<int>(list[at[5]]),
                             static_cast<int>(list[at[6]]), static_cast<int>(list[at[7]]));
}

// The same step as VectorStep, 8 diagonals at a time with AVX2, for the processors without
// AVX-512: lane j holds diagonal kc - 2j. A group's 16 entries are loaded and stored whole (its
// entries of the step before written back as they were), so that no load overlaps a store not
// yet done.
template <bool Forward>
__attribute__((target("avx2"))) std::int32_t
VectorStep8(const std::uint32_t* a, const std::uint32_t* b, std::int32_t M, std::int32_t N, std::int32_t* own,
            const std::int32_t* other, std::int32_t kTop, std::int32_t low, bool check, std::int32_t* later)
{
    const __m256i twice = _mm256_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14);
    const __m256i laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i rotate = _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6);
    // lane j's entry back to position 15 - 2j (hi: lanes 3 .. 0, lo: lanes 7 .. 4)
    const __m256i placeHigh = _mm256_setr_epi32(0, 3, 0, 2, 0, 1, 0, 0);
    const __m256i placeLow = _mm256_setr_epi32(0, 7, 0, 6, 0, 5, 0, 4);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i xLimit = _mm256_set1_epi32(Forward ? M - 1 : -1);
    const __m256i yLimit = _mm256_set1_epi32(Forward ? N - 1 : -1);
    std::int32_t meeting = NoMeeting;
    std::int32_t pending = 0;
    // lane 0: the entry of diagonal kTop + 1
    __m256i lastRotated = _mm256_set1_epi32(own[kTop + 1]);
    for (std::int32_t kc = kTop; kc >= low; kc -= 16) {
        const std::int32_t lanes = std::min(8, (kc - low) / 2 + 1);
        std::int32_t* const p = own + kc - 15;
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8));
        const __m256i below = PickLanes<false>(lo, hi);
        // the entry of diagonal k + 1 is the one below the lane before; for lane 0, the last
        // lane's of the group before
        const __m256i rotated = _mm256_permutevar8x32_epi32(below, rotate);
        const __m256i above = _mm256_blend_epi32(rotated, lastRotated, 0x01);
        lastRotated = rotated;
        const __m256i k = _mm256_sub_epi32(_mm256_set1_epi32(kc), twice);
        const __m256i x = Forward ? _mm256_max_epi32(above, _mm256_add_epi32(below, one))
                                  : _mm256_min_epi32(below, _mm256_sub_epi32(above, one));
        const __m256i y = _mm256_sub_epi32(x, k);
        const __m256i valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(lanes), laneIndex);
        const __m256i inside =
            Forward ? _mm256_and_si256(valid,
                                       _mm256_and_si256(_mm256_cmpgt_epi32(xLimit, x), _mm256_cmpgt_epi32(yLimit, y)))
                    : _mm256_and_si256(valid,
                                       _mm256_and_si256(_mm256_cmpgt_epi32(x, xLimit), _mm256_cmpgt_epi32(y, yLimit)));
        std::uint32_t snakes = 0;
        if (!_mm256_testz_si256(inside, inside)) {
            const __m256i ia = Forward ? _mm256_add_epi32(x, one) : x;
            const __m256i ib = Forward ? _mm256_add_epi32(y, one) : y;
            const __m256i ea = Elements8(a, ia, inside);
            const __m256i eb = Elements8(b, ib, inside);
            snakes = static_cast<std::uint32_t>(
                _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(inside, _mm256_cmpeq_epi32(ea, eb)))));
        }
        if (lanes == 8) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p),
                                _mm256_blend_epi32(lo, _mm256_permutevar8x32_epi32(x, placeLow), 0xAA));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 8),
                                _mm256_blend_epi32(hi, _mm256_permutevar8x32_epi32(x, placeHigh), 0xAA));
        } else {
            alignas(32) std::int32_t xs[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(xs), x);
            for (std::int32_t j = 0; j < lanes; ++j)
                own[kc - 2 * j] = xs[j];
        }
        later[2 * pending] = kc;
        later[2 * pending + 1] = static_cast<std::int32_t>(snakes);
        pending += snakes != 0;
        if (check) {
            // an entry that has passed the other side's before its snake has passed it after
            const std::int32_t* q = other + kc - 15;
            const __m256i theirs = PickLanes<true>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)),
                                                   _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 8)));
            // forward x >= theirs: not theirs > x; backward x <= theirs: not x > theirs
            const __m256i passed = Forward ? _mm256_cmpgt_epi32(theirs, x) : _mm256_cmpgt_epi32(x, theirs);
            const auto met =
                static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(passed, valid))));
            if (met) [[unlikely]] {
                meeting = kc - 2 * __builtin_ctz(met);
                break;
            }
        }
    }
    return FollowSnakes<Forward>(a, b, M, N, own, other, check, later, pending, meeting);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

} // namespace

int TNDDiff::VectorStepLanes()
{
#if VELQUIST_ND_VECTOR_STEPS
    // (the checks include whether the system saves the registers)
    static const int lanes = [] {
        __builtin_cpu_init(); // in case this runs before the library's own start-up
        if (__builtin_cpu_supports("avx512f"))
            return 16;
        return __builtin_cpu_supports("avx2") ? 8 : 0;
    }();
    return lanes;
#else
    return 0;
#endif
}

bool TNDDiff::VectorStepsAvailable()
{
    return VectorStepLanes() != 0;
}

void TNDDiff::AllocateBuffers(std::int32_t M, std::int32_t N, std::int32_t L1, std::int32_t L2)
{
    const std::int32_t larger = std::max(M, N);
    if (larger > MaxDiagonal)
        throw EDiffTooLarge("the difference algorithm cannot compare more than " + std::to_string(MaxDiagonal) +
                            " differing elements (" + std::to_string(larger) + " given)");
    const std::size_t size = 2 * static_cast<std::size_t>(larger) + 3 + 2 * DiagPadding;
    // room for every record the run can make (at most one per element of either input), so
    // that the list never grows by copying
    platform::ReserveLarge(FCompareList, static_cast<std::size_t>(L1) + static_cast<std::size_t>(L2));
    // every element of the longer input gets a record of its own or shares one: that part of
    // the list is always written, so its pages are made in one call
    platform::PrepareBlock(FCompareList.data(), static_cast<std::size_t>(std::max(L1, L2)) * sizeof(TCompareRec));
    FDiagBuffer.Allocate(size);
    bDiagBuffer.Allocate(size);
    // a step covers at most larger + 1 diagonals, in groups of 16 (two entries per group)
    FSnakeLanes.Allocate(2 * (static_cast<std::size_t>(larger) / 8 + 4));
}

void TNDDiff::InitDiagonals(std::int32_t maxD, std::int32_t M, std::int32_t N)
{
    // diagonals -(maxD+1) .. maxD+1 laid over the start of the buffers. Only the diagonals that
    // the first step (D = 1) reads are set to "not reached" here; each further step sets the
    // ones it adds (MiddleSnake), so a range costs nothing for the length of the buffers.
    fDiag = FDiagBuffer.data() + DiagPadding + (maxD + 1);
    bDiag = bDiagBuffer.data() + DiagPadding + (maxD + 1);
    for (std::int32_t k = ReadFrom(1, M, N); k <= ReadTo(1, M, N); ++k) {
        fDiag[k] = NotReachedForward;
        bDiag[k] = NotReachedBackward;
    }
    fDiag[0] = -1;
    bDiag[M - N] = M - 1;
}

template <class Recurse>
void TNDDiff::Split(std::int32_t o1, std::int32_t o2, std::int32_t m1, std::int32_t n1, std::int32_t r1,
                    std::int32_t r2, std::int32_t m2, std::int32_t n2, std::int32_t M, std::int32_t N, Recurse recurse)
{
    // the range's search is done; its right part waits while the left one is solved
    FWork.Searched(FWork.current, M, N);
    FWork.current = 0;
    FWork.pendingSquares += TWorkEstimate::Square(m2, n2);
    recurse(o1, o2, m1, n1, 0);
    FWork.pendingSquares -= TWorkEstimate::Square(m2, n2);
    recurse(r1, r2, m2, n2, 1);
}

std::int32_t TNDDiff::RowsWeighedAt(std::int32_t M, std::int32_t N, std::int32_t edits) const
{
    // the rows' set-up costs about as much as a few steps per element: weighed once the plain
    // search has spent many times that, so that a range of few changes never pays for it; at
    // once where the range's edits are known to need that many steps
    if (FTuning.ndRows != TUse::Auto || M + N < FTuning.ndRowsFrom)
        return -1;
    if (edits >= 0)
        return 1;
    return static_cast<std::int32_t>(std::ceil(std::sqrt(static_cast<double>(FTuning.ndRowsAfter) * (M + N))));
}

bool TNDDiff::RowsSolve(const TListAccess& acc, std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N,
                        std::int32_t edits, std::int32_t D, double meetEstimate)
{
    const int passes = edits >= 0 ? 2 : 3;
    const double wordCost = FTuning.ndRowsWordCost;
    // the step where the paths meet (D^2 diagonals up to step D): known from the edits, else
    // estimated from how far the search has come
    double meet = edits >= 0 ? (edits + 1) / 2 : std::max<double>(D, meetEstimate);
    if (D > 0 && !FRowsReduced) {
        // setting the elements aside costs a few steps per element: only where many are ahead
        const double ahead = meet * meet - static_cast<double>(D) * D;
        const double setAside = edits >= 0 ? FTuning.ndRowsSetAsideKnown : FTuning.ndRowsSetAside;
        if (ahead < setAside * (static_cast<double>(M) + N))
            return false;
        // nor where the rows cannot pay: the elements set aside are among the range's edits,
        // at most 2 meet (twice that for an estimate), and those left make the rows' words
        const double most = (edits >= 0 ? 2 : 4) * meet;
        const double rowsAtLeast = wordCost * passes * std::max(0.0, M - most) * (std::max(0.0, N - most) / 64);
        if (rowsAtLeast >= ahead)
            return false;
    }
    if (!FRowsReduced) {
        if (!FRows.Ready())
            FRows.Begin(acc.a, acc.size1, acc.b, acc.size2);
        FRowsWords = FRows.Reduce(o1, o2, M, N, FRowsLowerBound);
        FRowsReduced = true;
    }
    const double words = FRowsWords;
    if (D > 0) {
        // the steps left at least, against the passes' row words
        if (edits < 0)
            meet = std::max(meet, static_cast<double>(FRowsLowerBound) / 2);
        if (meet * meet - static_cast<double>(D) * D <= wordCost * passes * words)
            return false;
    }
    // progress: the passes' row words, weighed as steps; the parts after it about as much again
    const double total = wordCost * passes * words;
    double done = 0;
    const TNDRowsStop stop = [&](double w) {
        done += wordCost * w;
        FWork.sinceHook = 0;
        FProgress = FWork.Fraction(FWork.current + done, std::max(0.0, total - done) + total);
        ProcessMessages();
        return FCancelled.load();
    };
    const std::optional<TNDRowsMeeting> meeting = FRows.Meeting(edits, stop, FTuning.ndRowsTwoThreads);
    if (FCancelled)
        return true;
    FWork.current += total;
    if (!meeting)
        return false; // not met (cannot be): the plain search answers
    const TNDRowsMeeting m = *meeting;
    auto recurse = [&](std::int32_t a1, std::int32_t a2, std::int32_t mm, std::int32_t nn, int part) {
        RecursiveDiff(acc, a1, a2, mm, nn, part == 0 ? m.before : m.edits - m.before);
    };
    if (m.forward)
        ForwardMeeting(acc, o1, o2, M, N, m.x, m.x - m.k, recurse);
    else
        BackwardMeeting(acc, o1, o2, M, N, m.x, m.x - m.k, recurse);
    return true;
}

template <class Access, class Recurse>
void TNDDiff::ForwardMeeting(const Access& acc, std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N,
                             std::int32_t xe, std::int32_t ye, Recurse recurse)
{
    // the middle snake ends at (xe, ye): back to its start
    std::int32_t x = xe, y = ye;
    while (x > 0 && y > 0 && acc.Equal(o1 + x - 1, o2 + y - 1)) {
        --x;
        --y;
    }
    Split(o1, o2, x, y, o1 + xe, o2 + ye, M - xe, N - ye, M, N, recurse);
}

template <class Access, class Recurse>
void TNDDiff::BackwardMeeting(const Access& acc, std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N,
                              std::int32_t x, std::int32_t y, Recurse recurse)
{
    // the middle snake starts at (x, y): on to its end
    std::int32_t xs = x, ys = y;
    while (xs < M && ys < N && acc.Equal(o1 + xs, o2 + ys)) {
        ++xs;
        ++ys;
    }
    Split(o1, o2, x, y, o1 + xs, o2 + ys, M - xs, N - ys, M, N, recurse);
}

template <class Access>
bool TNDDiff::MiddleSnake(const Access& acc, std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N,
                          [[maybe_unused]] std::int32_t edits)
{
    const auto eq = [acc](std::int32_t i, std::int32_t j) { return acc.Equal(i, j); }; // a copy, kept in registers
    const std::int32_t maxD = std::min(std::max(M, N), MaxDiagonal);
    InitDiagonals(maxD, M, N);
    std::int32_t* const f = fDiag;
    std::int32_t* const b = bDiag;
    const std::int32_t delta = M - N;
    const bool oddDelta = (delta & 1) != 0;
    auto recurse = [&](std::int32_t a1, std::int32_t a2, std::int32_t m, std::int32_t n, int) {
        RecursiveDiff(acc, a1, a2, m, n);
    };
    // the paths met on diagonal k in the forward step: the middle snake ends at (f[k], f[k] - k)
    const auto forwardMeeting = [&](std::int32_t k) {
        ForwardMeeting(acc, o1, o2, M, N, f[k] + 1, f[k] + 1 - k, recurse);
    };
    // in the backward step: the middle snake starts after (b[k], b[k] - k)
    const auto backwardMeeting = [&](std::int32_t k) {
        BackwardMeeting(acc, o1, o2, M, N, b[k] + 1, b[k] + 1 - k, recurse);
    };
    [[maybe_unused]] std::int32_t rowsAt = -1;
    if constexpr (!Access::CharacterMode) {
        rowsAt = RowsWeighedAt(M, N, edits);
        FRowsReduced = false;
    }
    // the lanes of the vector steps (16 or 8), 0 for the plain loop
    int vectorSteps = 0;
    if constexpr (!Access::CharacterMode)
        vectorSteps = FTuning.vectorSteps ? VectorStepLanes() : 0;
#if VELQUIST_ND_VECTOR_STEPS
    std::int32_t* const snakeLanes = FSnakeLanes.data();
#endif

    // A[x] = first input at o1 + x, B[y] = second input at o2 + y; diagonal k: x - y = k
    for (std::int32_t D = 1, lo = ReadFrom(1, M, N), hi = ReadTo(1, M, N); D <= maxD; ++D) {
        if constexpr (!Access::CharacterMode) {
            if (D == rowsAt) [[unlikely]] {
                // weighed again at twice the step, with a better estimate
                rowsAt = rowsAt <= maxD / 2 ? 2 * rowsAt : -1;
                std::int64_t reach = 0; // elements passed by the forward path that has come furthest
                for (std::int32_t k = std::max({lo, -D, -N}); k <= std::min({hi, D, M}); ++k)
                    if (f[k] > NotReachedForward)
                        reach = std::max<std::int64_t>(reach, 2 * static_cast<std::int64_t>(f[k]) - k + 2);
                // the paths meet about halfway
                const double share = std::clamp(2.0 * static_cast<double>(reach) / (M + N), 1e-9, 1.0);
                if (RowsSolve(acc, o1, o2, M, N, edits, D, D / share))
                    return true;
            }
        }
        if constexpr (Access::CharacterMode) {
            if (D % 200 == 0) {
                ProcessMessages();
                if (FCancelled)
                    return true;
            }
        } else if (const double work = 2 * (2.0 * D + 1);
                   (FWork.current += work, FWork.sinceHook += work) >= TWorkEstimate::HookWork || D % 200 == 0) {
            // list mode: the hook every 200 steps and after TWorkEstimate::HookWork diagonal
            // steps (wide bands), with the progress estimated first
            FWork.sinceHook = 0;
            std::int64_t reach = 0; // elements passed by the forward path that has come furthest
            for (std::int32_t k = std::max({lo, -D, -N}); k <= std::min({hi, D, M}); ++k)
                if (f[k] > NotReachedForward)
                    reach = std::max<std::int64_t>(reach, 2 * static_cast<std::int64_t>(f[k]) - k + 2);
            const auto cost = [](double step) { return 2 * (step + 1) * (step + 1); }; // steps up to step
            FProgress = FWork.Fraction(
                FWork.current, TWorkEstimate::RemainingSearch(D, maxD, static_cast<double>(reach) / (M + N), cost));
            ProcessMessages();
            if (FCancelled)
                return true;
        }
        // the diagonals this step reads that no step before it has
        for (const std::int32_t from = ReadFrom(D, M, N); lo > from;) {
            --lo;
            f[lo] = NotReachedForward;
            b[lo] = NotReachedBackward;
        }
        for (const std::int32_t to = ReadTo(D, M, N); hi < to;) {
            ++hi;
            f[hi] = NotReachedForward;
            b[hi] = NotReachedBackward;
        }
        std::int32_t k = D;
        while (k > M)
            k -= 2;
        if (vectorSteps) {
#if VELQUIST_ND_VECTOR_STEPS
            if constexpr (!Access::CharacterMode) {
                const std::int32_t met = vectorSteps == 16
                                             ? VectorStep<true>(acc.a + o1, acc.b + o2, acc.size1 - o1, acc.size2 - o2,
                                                                M, N, f, b, k, std::max(-D, -N), oddDelta, snakeLanes)
                                             : VectorStep8<true>(acc.a + o1, acc.b + o2, M, N, f, b, k,
                                                                 std::max(-D, -N), oddDelta, snakeLanes);
                if (met != NoMeeting) {
                    forwardMeeting(met);
                    return true;
                }
            }
#endif
        } else {
            for (const std::int32_t low = std::max(-D, -N); k >= low; k -= 2) {
                // max/min give the same picks as the comparisons (ties step from k-1), without a branch
                std::int32_t x = std::max(f[k + 1], f[k - 1] + 1);
                std::int32_t y = x - k;
                assert(x >= -1 && y >= -1);
                while (x < M - 1 && y < N - 1 && eq(o1 + x + 1, o2 + y + 1)) {
                    ++x;
                    ++y;
                }
                f[k] = x;
                if (oddDelta && f[k] >= b[k]) [[unlikely]] {
                    forwardMeeting(k);
                    return true;
                }
            }
        }
        k = delta + D;
        while (k > M)
            k -= 2;
        if (vectorSteps) {
#if VELQUIST_ND_VECTOR_STEPS
            if constexpr (!Access::CharacterMode) {
                const std::int32_t met =
                    vectorSteps == 16 ? VectorStep<false>(acc.a + o1, acc.b + o2, acc.size1 - o1, acc.size2 - o2, M, N,
                                                          b, f, k, std::max(delta - D, -N), true, snakeLanes)
                                      : VectorStep8<false>(acc.a + o1, acc.b + o2, M, N, b, f, k,
                                                           std::max(delta - D, -N), true, snakeLanes);
                if (met != NoMeeting) {
                    backwardMeeting(met);
                    return true;
                }
            }
#endif
        } else {
            for (const std::int32_t low = std::max(delta - D, -N); k >= low; k -= 2) {
                std::int32_t x = std::min(b[k - 1], b[k + 1] - 1);
                std::int32_t y = x - k;
                assert(x < M && y < N);
                while (x > -1 && y > -1 && eq(o1 + x, o2 + y)) {
                    --x;
                    --y;
                }
                b[k] = x;
                if (b[k] <= f[k]) [[unlikely]] {
                    backwardMeeting(k);
                    return true;
                }
            }
        }
    }
    return false;
}

template <class Access>
void TNDDiff::RecursiveDiff(const Access& acc, std::int32_t o1, std::int32_t o2, std::int32_t M, std::int32_t N,
                            std::int32_t edits)
{
    // list mode checks its ranges; character mode takes an empty range as it comes
    constexpr bool checked = !Access::CharacterMode;
    if (FCancelled)
        return;
    if (M == 0) {
        if (checked && !(N > 0))
            throw EAssertionFailed("oops!", UnitName, 501);
        AppendChange(acc, o1, N, ckAdd);
        return;
    }
    if (N == 0) {
        AppendChange(acc, o1, M, ckDelete);
        return;
    }
    if (M == 1 && N == 1) {
        if (checked && acc.Equal(o1, o2))
            throw EAssertionFailed("oops!", UnitName, 512);
        AppendChange(acc, o1, 1, ckDelete);
        AppendChange(acc, o1, 1, ckAdd);
        return;
    }
    if (M < 0 || N < 0)
        return;
    if (TriesDisjoint(M, N) && SharesNoValue(FCommonValues, acc, o1, o2, M, N)) {
        // without a pair of equal elements the middle snakes always split the range where the
        // path that deletes first crosses the middle: all of it deleted, then all of it added
        AppendChange(acc, o1, M, ckDelete);
        AppendChange(acc, o1 + M, N, ckAdd);
        return;
    }
    if constexpr (!Access::CharacterMode) {
        FRowsReduced = false;
        if (FTuning.ndRows == TUse::Always && RowsSolve(acc, o1, o2, M, N, edits, 0, 0))
            return;
    }
    if (!MiddleSnake(acc, o1, o2, M, N, edits))
        throw EDiffError(Access::CharacterMode ? "oops - error in RecursiveDiffChr()"
                                               : "oops - error in RecursiveDiffInt()");
}

template <class Access> bool TNDDiff::Run(const Access& acc)
{
    if (FExecuting)
        return false;
    FlagGuard executing(FExecuting);
    FCancelled = false;
    Clear();
    CheckSize(static_cast<std::size_t>(acc.size1), static_cast<std::size_t>(acc.size2));
    constexpr std::int32_t first = Access::First;
    std::int32_t M = acc.size1;
    std::int32_t N = acc.size2;
    const std::int32_t L1 = M;
    const std::int32_t L2 = N;
    std::int32_t i = first, j = first;

    while (M > 0 && N > 0 && acc.Equal(first + M - 1, first + N - 1)) {
        --M;
        --N;
    }
    if (M != 0 || N != 0) {
        const std::int32_t keptM = M, keptN = N;
        while (M > 0 && N > 0 && acc.Equal(i, j)) {
            if constexpr (Access::CharacterMode) {
                // a repeated character at the edge of the change: keep the whole range
                if (i < L1 && j < L2 && !acc.Equal(i + 1, j + 1) &&
                    (acc.CharsEqual(acc.Chr1(i), acc.Chr1(i + 1)) || acc.Equal(i, j + 1))) {
                    i = first;
                    j = first;
                    M = keptM;
                    N = keptN;
                    break;
                }
            }
            --M;
            --N;
            ++i;
            ++j;
        }
        TDiagBuffersRelease release{FDiagBuffer, bDiagBuffer, FCommonValues};
        const struct TRelease {
            TDiagBuffer& buffer;
            ~TRelease() { buffer.Release(); }
        } releaseSnakeLanes{FSnakeLanes};
        const struct TReleaseRows {
            TNDRows& rows;
            ~TReleaseRows() { rows.Release(); }
        } releaseRows{FRows};
        AllocateBuffers(M, N, L1, L2);
        RecursiveDiff(acc, i, j, M, N);
    }
    if (FCancelled) {
        Clear();
        return false;
    }
    // trailing matches, up to the last element of the first input
    AppendChange(acc, first + L1, 0, ckNone);
    return true;
}

bool TNDDiff::Execute(std::span<const std::uint32_t> alist1, std::span<const std::uint32_t> alist2)
{
    return Run(TListAccess(alist1, alist2));
}

bool TNDDiff::Execute(std::u16string_view s1, std::u16string_view s2, bool bIgnoreCase)
{
    return Run(TCharAccess(s1, s2, bIgnoreCase));
}

} // namespace textdiff
