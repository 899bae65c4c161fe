#pragma once

#include <cstdint>

namespace textdiff {

// How an engine uses one of its strategies: not at all, where the thresholds of TTuning say it
// pays (Auto), or on every range where it can tell the answer (Always, so that tests can compare
// it with the plain search on small inputs).
enum class TUse : std::uint8_t { Never, Auto, Always };

// Every threshold and switch of the two engines. The default is what the program runs with;
// Plain() is the reference that every strategy must agree with: each range searched by the
// plain band sweeps (the middle-snake search of the difference algorithm), one diagonal at a
// time. A strategy's thresholds are read only where it is Auto.
struct TTuning {
    // Ranges whose two sides share no value (both engines): their records depend on the two
    // lengths alone and are made without a search.
    TUse disjoint = TUse::Auto;
    std::int32_t disjointFrom = 16; // both sides together; below, the search is as quick as the check

    // The sequence comparison's cut from rows of the edit graph (RowCut.h), lists only.
    TUse rows = TUse::Auto;
    std::int32_t rowsFrom = 2048;   // the shorter side; any number of distinct values
    std::int32_t rowsSample = 4096; // the band search's steps estimated from a leading sample this long
    double rowsStepsPerWord = 3;    // taken when the steps would be more than this many per row word
    // eight row words a step where the processor can (AVX-512). Off by default: the rows' pass
    // for lines of any number of values changed how the eight-word steps count toward the
    // targets, and that path has not yet run on a processor with AVX-512; the property tests
    // force it on (CutsFromRowsAreTheBandSearchCuts) and check it against the plain search there
    bool wideRowSteps = false;
    // On a range up to this long (both sides together) that the rows' quick look leaves open, the
    // band search's steps are first bounded from the values' counts and a common subsequence
    // of the values found once on each side (TCommonValues::FewestChangesBounds, linear in the
    // range): steps surely below rowsStepsPerWord per row word decline the rows, steps surely
    // above take them, both without the leading sample, whose pass costs as much as the band
    // search on ranges of a few thousand elements with a few hundred changes (far-apart
    // releases of a source file). In between, the sample decides.
    std::int32_t rowsBoundsUpTo = 1 << 16;

    // The rows' passes of a long range as a wavefront of tiles on several threads (RowWave.h):
    // from rowsWaveFrom row words a pass, in bands of rowsWaveRows rows by blocks of at least
    // rowsWaveWords words, on rowsWaveThreads threads (0: one per core, the calling one among them).
    std::int64_t rowsWaveFrom = std::int64_t(1) << 26;
    std::int32_t rowsWaveRows = 4096;
    std::int32_t rowsWaveWords = 256;
    std::int32_t rowsWaveThreads = 0;
    // and from rowsBothFrom row words a pass, the passes each way at once where the caller has
    // no thread of its own for the second
    std::int64_t rowsBothFrom = std::int64_t(1) << 20;

    // The sequence comparison's band search driven by events (Diff_NPEvents.h), lists only.
    TUse events = TUse::Auto;
    std::int32_t eventsFrom = 2048;        // both sides together, for a range and for a run's positions
    std::int32_t eventsAfter = 511;        // the plain sweep after which the events take over (Always: 0)
    std::int32_t eventsFarApart = 1 << 16; // lengths further apart: the plain sweeps go on
    std::int32_t eventsCostFrom = 2048;    // the sweep from which their cost is weighed against the plain steps
    std::int32_t eventsCostLength = 512;   // and on long ranges from sweep (both sides together) / this
    std::int32_t eventsWorkWeight = 16;    // a unit of their work in plain steps, where weighed

    // The sequence comparison's second thread (Diff_NPSecondThread.cpp), lists only.
    TUse secondThread = TUse::Auto;
    std::int32_t secondThreadFrom = 20000; // both lists together
    std::int32_t sharedFrom = 4096;        // a range whose backward sweeps it makes, both sides together
    std::int32_t aheadFrom = 1024;         // a range whose cut it finds ahead, both sides together
    // the threads that find cuts ahead, the second thread among them: 0, one per core beyond the
    // work list's, at most 8 (each keeps diagonal arrays as long as the lists)
    std::int32_t aheadThreads = 0;
    // a range shorter than the lists together / (this * (threads + 1)) is solved whole by the
    // thread that takes it ahead, a longer one only cut
    std::int32_t aheadWhole = 4;

    // The difference algorithm's steps several diagonals at a time where the processor can:
    // sixteen with AVX-512, eight with AVX2; lists only.
    bool vectorSteps = true;
    // The difference algorithm's middle snakes from rows of the edit graph (Diff_NDRows.h),
    // lists only: weighed once a range's plain search has made ndRowsAfter times its length in
    // steps (and again at twice the step), its elements set aside where the steps expected
    // ahead are at least ndRowsSetAside times its length, and taken where those steps cost
    // more than the row words at ndRowsWordCost steps each.
    TUse ndRows = TUse::Auto;
    std::int32_t ndRowsFrom = 256; // both sides together
    std::int32_t ndRowsAfter = 16;
    double ndRowsSetAside = 200;
    double ndRowsSetAsideKnown = 1; // where the range's edits are known (the steps ahead, too)
    double ndRowsWordCost = 2;
    bool ndRowsTwoThreads = true; // the passes each way at once on long ranges

    // The sequence comparison's band search by events on two threads, lists only, where the
    // second thread runs: on a range of at least this many elements (both sides together), a
    // thread that waits for work (none is kept for it) sweeps one half of the band (below or
    // above the middle diagonals) while the search's own thread sweeps the other, the two
    // meeting after every sweep for its checks; it leaves where one half has nearly all the work.
    std::int32_t eventsPartnerFrom = 1 << 22;
    std::int32_t eventsPartnerCores = 4; // only where the run may use this many cores

    // the reference: no strategy, the plain steps
    static constexpr TTuning Plain()
    {
        TTuning t;
        t.disjoint = t.rows = t.events = t.secondThread = t.ndRows = TUse::Never;
        t.wideRowSteps = t.vectorSteps = false;
        return t;
    }
};

} // namespace textdiff
