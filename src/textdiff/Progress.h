#pragma once

#include <algorithm>
#include <cstdint>

namespace textdiff {

// An engine's estimate of how much of a run's work is done, for the caller's progress bar.
// Work is counted in diagonal steps of the band searches. A range still to be solved is
// estimated from what the ranges searched so far cost for their size (work grows with the
// square of the size for a given share of differences): twice its search, since its parts
// together cost about as much again. The range being searched is extrapolated from how far its
// forward path has come: the paths meet about halfway.
struct TWorkEstimate {
    // the work between two calls of the caller's hook in list mode (some milliseconds)
    static constexpr double HookWork = 1 << 22;

    double current = 0;        // work of the range being searched
    double sinceHook = 0;      // work since the hook was last called
    double done = 0;           // work of the searches finished (or the estimate of a range solved without one)
    double pendingSquares = 0; // sum of (m + n)^2 over the ranges still to solve
    double searchedWork = 0;   // work and squared sizes of the ranges searched
    double searchedSquares = 0;

    static double Square(std::int64_t m, std::int64_t n)
    {
        return static_cast<double>(m + n) * static_cast<double>(m + n);
    }
    double Kappa() const { return searchedSquares > 0 ? searchedWork / searchedSquares : 0; }
    // a range's search has been done: its work, or none counted (an estimate is taken)
    void Searched(double work, std::int64_t m, std::int64_t n)
    {
        if (work > 0) {
            done += work;
            searchedWork += work;
            searchedSquares += Square(m, n);
        } else {
            done += Kappa() * Square(m, n);
        }
    }
    // the share done, with currentWork done and remainingCurrent left in the range being searched
    double Fraction(double currentWork = 0, double remainingCurrent = 0) const
    {
        const double finished = done + currentWork;
        const double total = finished + std::max(0.0, remainingCurrent) + 2 * Kappa() * std::max(0.0, pendingSquares);
        return total > 0 ? std::clamp(finished / total, 0.0, 1.0) : 0.0;
    }
    // The range being searched, at step `step` of at most `lastStep`; `reached` is the share of
    // the range its forward path has passed. cost(s) is the work of the steps up to s.
    template <class Cost>
    static double RemainingSearch(std::int64_t step, std::int64_t lastStep, double reached, Cost cost)
    {
        // the paths meet about halfway: the forward one has reached half at the last step
        const double share = std::clamp(2 * reached, 1e-9, 1.0);
        const double end = std::clamp(static_cast<double>(step) / share, static_cast<double>(step) + 1,
                                      static_cast<double>(std::max(lastStep, step + 1)));
        // the rest of the search, and its parts after it (about as much again)
        return 2 * cost(end) - cost(static_cast<double>(step));
    }
};

} // namespace textdiff
