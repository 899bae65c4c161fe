// The sequence comparison's planner: which strategy finds the cut of a range, on the work
// list's thread and on the second thread alike, and what a run prepares for them. Every
// threshold and switch comes from TTuning. The strategies' searches live in their own files
// (RowCut.cpp, Diff_NPEvents.cpp, Diff_NPSecondThread.cpp; the plain sweeps and the records of
// a range without a common value in Diff_NP.cpp) and are called from here.
//
// A range first has its common ends left out (Trim) and, when one side is empty or both have
// one element, gets its records at once. Any other range goes down the strategy rows below, in
// order, until one answers: each row says whether the strategy runs in character mode and on
// the second thread, when it applies to a range, and what does it. A strategy that applies may
// still decline (the rows can't tell, the events do not pay, the second thread is busy): then
// the next row tries. The plain sweeps always answer. Every strategy gives the cut of the plain
// sweeps (or their records), so the plan changes how fast a range is done, never its records.
#include "Diff_NP.h"

#include "RowCut.h"

#include <optional>
#include <span>

namespace textdiff {

template <class Access> TNPDiff::TOutcome TNPDiff::SearchRange(const Access& acc, const TSearcher& s, TSearch& search)
{
    using TApplies = bool (TNPDiff::*)(const Access&, const TSearcher&, const TSearch&) const;
    using TAttempt = TOutcome (TNPDiff::*)(const Access&, const TSearcher&, TSearch&);
    struct TStrategy {
        bool characters; // also in character mode
        bool ahead;      // also on the second thread, searching ahead
        TApplies applies;
        TAttempt attempt;
    };
    static constexpr TStrategy Strategies[] = {
        // no common value: the records from the two lengths (TTuning::disjoint)
        {true, true, &TNPDiff::DisjointApplies<Access>, &TNPDiff::SolveWithoutSearch<Access>},
        // few distinct values, a wide band: the cut from rows of the edit graph (TTuning::rows)
        {false, true, &TNPDiff::RowsApply<Access>, &TNPDiff::CutByRows<Access>},
        // long ranges: the band search driven by events (TTuning::events)
        {false, true, &TNPDiff::EventsApply<Access>, &TNPDiff::CutByEvents<Access>},
        // the backward sweeps on the second thread (TTuning::secondThread)
        {false, false, &TNPDiff::SharedApplies<Access>, &TNPDiff::CutBySharedSweeps<Access>},
        // the plain band sweeps: the reference, and the last resort
        {true, true, &TNPDiff::PlainApplies<Access>, &TNPDiff::CutByPlainSweeps<Access>},
    };
    // where the events do not pay early on, they give the range up at once when the shared
    // sweeps will take it, and otherwise go on by the plain sweeps themselves
    search.eventsMayGiveUp = SharedApplies(acc, s, search);
    for (const TStrategy& strategy : Strategies) {
        if ((Access::CharacterMode && !strategy.characters) || (!s.workList && !strategy.ahead) ||
            !(this->*strategy.applies)(acc, s, search))
            continue;
        const TOutcome outcome = (this->*strategy.attempt)(acc, s, search);
        if (outcome != TOutcome::Declined)
            return outcome;
    }
    return TOutcome::Stopped; // not reached: the plain sweeps answer
}

// --- when each strategy applies ---

template <class Access> bool TNPDiff::DisjointApplies(const Access&, const TSearcher&, const TSearch& search) const
{
    return TriesDisjoint(search.range.len1, search.range.len2);
}

template <class Access> bool TNPDiff::RowsApply(const Access& acc, const TSearcher& s, const TSearch& search) const
{
    if constexpr (Access::CharacterMode) {
        return false;
    } else {
        if (FTuning.rows != TUse::Auto)
            return FTuning.rows == TUse::Always;
        const TPendingRange& r = search.range;
        const std::span a(acc.a + r.offset1, static_cast<std::size_t>(r.len1));
        const std::span b(acc.b + r.offset2, static_cast<std::size_t>(r.len2));
        if (r.len1 + r.len2 <= FTuning.rowsBoundsUpTo) {
            if (!RowsMayPay(a, b, FTuning))
                return false;
            if (!s.common.Ready())
                s.common.Prepare(acc);
            const TCommonValues::TChangeBounds bounds =
                s.common.FewestChangesBounds(r.offset1, r.offset2, r.len1, r.len2);
            const auto len1 = static_cast<std::size_t>(r.len1), len2 = static_cast<std::size_t>(r.len2);
            const double words = FTuning.rowsStepsPerWord * RowWordsOfPass(len1, len2);
            if (BandStepsToMeet(bounds.high, len1, len2) <= words)
                return false;
            if (BandStepsToMeet(bounds.low, len1, len2) > words)
                return true;
        }
        return RowsLikelyFaster(a, b, FTuning);
    }
}

template <class Access> bool TNPDiff::EventsApply(const Access&, const TSearcher&, const TSearch& search) const
{
    // positions are made only for list inputs (WantsPositions); where the events gave way on a
    // range, ranges up to its length are alike and go by the plain sweeps from the start
    if (!FPositions.Ready())
        return false;
    const std::int32_t length = search.range.len1 + search.range.len2;
    return FTuning.events == TUse::Always ||
           (length >= FTuning.eventsFrom && length > FNoEventsUpTo.load(std::memory_order_relaxed));
}

template <class Access> bool TNPDiff::SharedApplies(const Access&, const TSearcher& s, const TSearch& search) const
{
    // the second thread runs only on list inputs (WantsSecondThread)
    return s.workList && FSearchingAhead &&
           (FTuning.secondThread == TUse::Always || search.range.len1 + search.range.len2 >= FTuning.sharedFrom);
}

template <class Access> bool TNPDiff::PlainApplies(const Access&, const TSearcher&, const TSearch&) const
{
    return true;
}

// --- how each strategy is called ---

template <class Access>
TNPDiff::TOutcome TNPDiff::SolveWithoutSearch(const Access& acc, const TSearcher& s, TSearch& search)
{
    const TPendingRange& r = search.range;
    if (!SharesNoValue(s.common, acc, r.offset1, r.offset2, r.len1, r.len2))
        return TOutcome::Declined;
    if (s.workList) // the second thread leaves it to the work list, which appends the records
        SolveDisjoint(acc, r.offset1, r.offset2, r.len1, r.len2);
    return TOutcome::Solved;
}

template <class Access> TNPDiff::TOutcome TNPDiff::CutByRows(const Access& acc, const TSearcher& s, TSearch& search)
{
    if constexpr (Access::CharacterMode) {
        return TOutcome::Declined;
    } else {
        // few distinct values and a wide band: the meeting point from the edit graph's rows
        const TPendingRange& r = search.range;
        const std::span<const std::uint32_t> a(acc.a + r.offset1, static_cast<std::size_t>(r.len1));
        const std::span<const std::uint32_t> b(acc.b + r.offset2, static_cast<std::size_t>(r.len2));
        const std::optional<TRowCut> rows = FindCutByRows(a, b, s.rowsStop, s.workList, FTuning.wideRowSteps);
        if (rows) {
            search.cut = {rows->x, rows->y};
            return TOutcome::Cut;
        }
        return Halted(s) ? TOutcome::Stopped : TOutcome::Declined;
    }
}

template <class Access> TNPDiff::TOutcome TNPDiff::CutByEvents(const Access& acc, const TSearcher& s, TSearch& search)
{
    const TPendingRange& r = search.range;
    bool gaveUp = false;
    const bool found =
        FindCut(acc, s.band, r, search.cut, s.stop, nullptr, &s.events, search.eventsMayGiveUp ? &gaveUp : nullptr);
    if (s.events.GaveWay())
        EventsGaveWay(r.len1 + r.len2);
    if (gaveUp)
        return TOutcome::Declined;
    return found ? TOutcome::Cut : TOutcome::Stopped;
}

template <class Access>
TNPDiff::TOutcome TNPDiff::CutBySharedSweeps(const Access& acc, const TSearcher& s, TSearch& search)
{
    if constexpr (Access::CharacterMode) {
        return TOutcome::Declined;
    } else {
        if (!ShareSearch(search.range)) // the second thread is busy
            return TOutcome::Declined;
        return FindCutTogether(acc, search.range, search.cut, s.stop) ? TOutcome::Cut : TOutcome::Stopped;
    }
}

template <class Access>
TNPDiff::TOutcome TNPDiff::CutByPlainSweeps(const Access& acc, const TSearcher& s, TSearch& search)
{
    return FindCut(acc, s.band, search.range, search.cut, s.stop) ? TOutcome::Cut : TOutcome::Stopped;
}

// --- what a run prepares ---

bool TNPDiff::SearchesAhead(const TPendingRange& r) const
{
    return FTuning.secondThread == TUse::Always || r.len1 + r.len2 >= FTuning.aheadFrom;
}

bool TNPDiff::WantsPositions(std::int64_t elements) const
{
    return FTuning.events == TUse::Always || (FTuning.events == TUse::Auto && elements >= FTuning.eventsFrom);
}

bool TNPDiff::WantsSecondThread(std::int64_t elements) const
{
    return FTuning.secondThread == TUse::Always ||
           (FTuning.secondThread == TUse::Auto && elements >= FTuning.secondThreadFrom);
}

void TNPDiff::ConfigureEvents(TBandEvents& events, const TTuning& tuning)
{
    // Always: from the first sweep on, to the end; Auto: after the plain sweeps of the first
    // eventsAfter, handing back where they do not pay
    const bool always = tuning.events == TUse::Always;
    events.startAfter = always ? 0 : tuning.eventsAfter;
    events.yield = !always;
    events.farApart = tuning.eventsFarApart;
    events.costFrom = tuning.eventsCostFrom;
    events.costLength = tuning.eventsCostLength;
    events.workWeight = tuning.eventsWorkWeight;
}

template TNPDiff::TOutcome TNPDiff::SearchRange(const TListAccess&, const TSearcher&, TSearch&);
template TNPDiff::TOutcome TNPDiff::SearchRange(const TCharAccess&, const TSearcher&, TSearch&);

} // namespace textdiff
