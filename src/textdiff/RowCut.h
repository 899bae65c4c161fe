#pragma once

#include "Tuning.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace textdiff {

// Where the sequence comparison's band search first meets on a trimmed list range, found
// from rows of the edit graph instead of sweeps over its diagonals.
//
// After sweep p, the forward value of diagonal k is the furthest point of k that a path from
// the start reaches with at most p + max(0, -delta) deletions and p + max(0, delta)
// insertions (delta = N - M); the backward value is the same from the end. Both come from
// the longest common subsequences of every row's prefixes, 64 columns a machine word. The
// paths can meet only once 2p reaches the range's fewest deletions (or insertions, when the
// first list is the longer), so the sweeps just after that are rebuilt from the rows and
// checked in the band search's own order.
//
// Pays where the band grows wide on lists of few distinct values (repetitive input): there
// the band search's steps grow with the square of the length as the rows do, but each row
// word does 64 columns. Gives nothing (the caller sweeps instead) where the rows can't tell
// the answer: the paths touch the range's far edges, or meet outside the sweeps rebuilt.
struct TRowCut {
    std::int32_t x, y; // the meeting point, relative to the range's start
};

// a, b: the range (common ends already left out; M, N >= 1, not both 1).
// Asked every few thousand rows on the calling thread, told the row words done since the last
// call (a row word: 64 columns of one row); true: give up.
using TRowsStop = std::function<bool(double)>;

// stop: see TRowsStop; nothing is returned when it gives up. twoThreads: the backward rows on
// a thread of their own. wideSteps: eight words a step where the processor can (AVX-512). The
// calling thread makes the first pass and then one pass per 16 sweeps rebuilt (two when
// twoThreads is false), each of len1 rows of (len2 + 63) / 64 words.
std::optional<TRowCut> FindCutByRows(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b,
                                     const TRowsStop& stop, bool twoThreads, bool wideSteps);
// The same with the passes' settings of tuning (wideRowSteps, rowsWave...).
std::optional<TRowCut> FindCutByRows(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b,
                                     const TRowsStop& stop, bool twoThreads, const TTuning& tuning);

// One forward pass of the rows on its own (for tests): the length of the longest common
// subsequence and, for the sweeps p0 .. p0 + count - 1 (count 0: none), each row's targets,
// count entries a row from row -1 on.
struct TRowsPass {
    std::int32_t lcs = 0;
    std::vector<std::int32_t> e0, e1;
};
TRowsPass RunRowsPass(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, std::int32_t p0,
                      std::int32_t count, const TTuning& tuning);

// Whether the rows are likely to be cheaper than the band search on this range: the shorter
// list is long enough, the second list has few distinct values and a sample of the two lists
// is far apart (the thresholds: tuning.rows...).
bool RowsLikelyFaster(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, const TTuning& tuning);
// Its first part alone, without the sample: the shorter list long enough, and a quick look at
// the leading elements leaves open that the two lists are far apart.
bool RowsMayPay(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, const TTuning& tuning);
// What it weighs: the band search's steps until its paths meet, for a range of M and N
// elements whose fewest deletions (insertions where the first is the longer) are changes, and
// the words of one pass of the rows.
double BandStepsToMeet(double changes, std::size_t M, std::size_t N);
double RowWordsOfPass(std::size_t M, std::size_t N);

} // namespace textdiff
