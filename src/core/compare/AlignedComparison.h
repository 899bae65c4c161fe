#pragma once

#include "textdiff/Diff.h"

#include <cstdint>
#include <span>
#include <vector>

namespace core {

// A line of Text #1 and a line of Text #2 that the user wants on one row (0-based).
struct AlignPoint {
    std::int32_t line1 = 0, line2 = 0;
    bool operator==(const AlignPoint&) const = default;
};

// Adds a point to a list kept in the order of both texts: the points that it crosses or that
// share one of its lines go.
void AddAlignPoint(std::vector<AlignPoint>& points, AlignPoint point);

// The points that can all stand on rows at once, in order: inside the texts, each after the one
// before it on both sides (a point that breaks the order is left out).
std::vector<AlignPoint> UsableAlignPoints(std::span<const AlignPoint> points, std::size_t lines1, std::size_t lines2);

// Where an aligned run stands, for its progress: the share of the lines done before the part now
// being compared, and that part's share.
struct AlignedProgress {
    double done = 0, part = 1;
};

// Compares the class lists in parts split at the points: the lines before the first point, the
// lines between each point and the next, the lines after the last, each part with the engine on
// its own, and each point on a row of its own between them (a match when its lines are equal, a
// modification when not). The parts' records become one list with the line numbers of the whole
// texts, as a plain run makes them (the position of an add or delete record on the other side too),
// and stats counts them. With no points: the engine's run, its records and counters as they are.
// False when the engine refused a run or one was cancelled (records and stats then say nothing).
bool ExecuteAligned(textdiff::TDiff& diff, std::span<const std::uint32_t> classes1,
                    std::span<const std::uint32_t> classes2, textdiff::TDiffAlgorithm algorithm,
                    std::span<const AlignPoint> points, std::vector<textdiff::TCompareRec>& records,
                    textdiff::TDiffStats& stats, AlignedProgress* progress = nullptr);

} // namespace core
