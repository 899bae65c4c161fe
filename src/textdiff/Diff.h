#pragma once

#include "Diff_ND.h"
#include "Diff_NP.h"

namespace textdiff {

// Facade over the two engines: runs the selected one and reads its results.
// Each engine keeps its own results until its next run.
class TDiff {
public:
    TDiff() = default;
    TDiff(const TDiff&) = delete;
    TDiff& operator=(const TDiff&) = delete;

    bool Execute(std::span<const std::uint32_t> alist1, std::span<const std::uint32_t> alist2,
                 TDiffAlgorithm aDiffAlgorithm);
    bool Execute(std::u16string_view s1, std::u16string_view s2, TDiffAlgorithm aDiffAlgorithm, bool bIgnoreCase);

    void Cancel();
    void Clear() { Selected().Clear(); }

    int Count() const { return Selected().Count(); }
    TCompareRec Compares(int index) const { return Selected().Compares(index); }
    TDiffStats DiffStats() const { return Selected().DiffStats(); }
    // during a run, from the hook: the share of the work done (TDiffEngine::Progress)
    double Progress() const { return Selected().Progress(); }
    bool Cancelled() const { return FCancelled; }
    bool Executing() const { return FExecuting; }
    TDiffAlgorithm DiffAlgorithm() const { return FDiffAlgorithm; }
    void SetDiffAlgorithm(TDiffAlgorithm algorithm) { FDiffAlgorithm = algorithm; }
    // all records of the selected engine, without copying
    const std::vector<TCompareRec>& CompareList() const { return Selected().CompareList(); }

    // Called every 1024 sweeps (sequence comparison; also while it waits for its second thread to
    // finish a range) or 200 edit steps (difference).
    void SetProcessMessages(const ProcessMessagesHook& hook);

private:
    TDiffEngine& Selected() { return FDiffAlgorithm == algND ? static_cast<TDiffEngine&>(FDiff_ND) : FDiff_NP; }
    const TDiffEngine& Selected() const
    {
        return FDiffAlgorithm == algND ? static_cast<const TDiffEngine&>(FDiff_ND) : FDiff_NP;
    }
    template <class Run> bool Guarded(TDiffAlgorithm algorithm, Run run);

    std::atomic<bool> FCancelled = false; // Cancel may come from another thread
    bool FExecuting = false;
    TDiffAlgorithm FDiffAlgorithm = algNP;
    TNDDiff FDiff_ND;
    TNPDiff FDiff_NP;
};

} // namespace textdiff
