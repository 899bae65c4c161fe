#pragma once

#include <cstdint>
#include <type_traits>

namespace textdiff {

// The order of one sweep of the sequence comparison's band search, in one place: the plain
// sweeps (TNPDiff::FindCut) step and check the diagonals in it, the second thread's halves of a
// shared search step in it, the rows (RowCut.cpp) check their rebuilt sweeps in it and the
// events (Diff_NPEvents.cpp) step their parts in it. Where the paths first meet depends on it.
//
// Diagonal k holds the points with y - x = k, delta = N - M. Sweep p steps the forward values
// on diagonals min(0, delta) - p .. max(0, delta) + p and the backward ones likewise, in three
// runs each: the diagonals below the side's middle diagonal (delta forward, 0 backward) rising
// towards it, those above falling towards it, and the middle diagonal last, from both new
// neighbours. The forward runs come before the backward ones; of a side's two outer runs, the
// one that faces the other side's middle diagonal comes first (delta = 0: below forward, above
// backward).
enum class TSweepRun : std::uint8_t { Below, Above, Middle };

template <bool Forward> using TSweepSide = std::integral_constant<bool, Forward>;
template <TSweepRun Run> using TSweepPart = std::integral_constant<TSweepRun, Run>;

// Calls step(side, run, first, last) for the runs of sweep p in order, where side is a
// TSweepSide (true: forward), run a TSweepPart, and the run steps from diagonal first to last
// (Below: rising, Above: falling, Middle: first == last, stepped as a rising run of one); a
// step returning true (the paths met) ends the sweep, and SweepInOrder returns true.
template <class Step> inline bool SweepInOrder(std::int32_t p, std::int32_t delta, Step&& step)
{
    constexpr TSweepSide<true> forward;
    constexpr TSweepSide<false> backward;
    constexpr TSweepPart<TSweepRun::Below> below;
    constexpr TSweepPart<TSweepRun::Above> above;
    constexpr TSweepPart<TSweepRun::Middle> middle;
    if (delta >= 0) {
        if (step(forward, below, -p, delta - 1) || step(forward, above, delta + p, delta + 1) ||
            step(backward, above, delta + p, 1) || step(backward, below, -p, -1))
            return true;
    } else {
        if (step(forward, above, p, delta + 1) || step(forward, below, delta - p, delta - 1) ||
            step(backward, below, delta - p, -1) || step(backward, above, p, 1))
            return true;
    }
    return step(forward, middle, delta, delta) || step(backward, middle, 0, 0);
}

} // namespace textdiff
