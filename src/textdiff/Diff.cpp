#include "Diff.h"

namespace textdiff {

template <class Run> bool TDiff::Guarded(TDiffAlgorithm algorithm, Run run)
{
    if (FExecuting)
        return false;
    FCancelled = false;
    FlagGuard executing(FExecuting);
    FDiffAlgorithm = algorithm;
    run(Selected()); // the engine's own result is not passed on: Cancelled tells
    return true;
}

bool TDiff::Execute(std::span<const std::uint32_t> alist1, std::span<const std::uint32_t> alist2,
                    TDiffAlgorithm aDiffAlgorithm)
{
    return Guarded(aDiffAlgorithm, [&](TDiffEngine& engine) { engine.Execute(alist1, alist2); });
}

bool TDiff::Execute(std::u16string_view s1, std::u16string_view s2, TDiffAlgorithm aDiffAlgorithm, bool bIgnoreCase)
{
    return Guarded(aDiffAlgorithm, [&](TDiffEngine& engine) { engine.Execute(s1, s2, bIgnoreCase); });
}

void TDiff::Cancel()
{
    FCancelled = true;
    Selected().Cancel();
}

void TDiff::SetProcessMessages(const ProcessMessagesHook& hook)
{
    FDiff_ND.SetProcessMessages(hook);
    FDiff_NP.SetProcessMessages(hook);
}

} // namespace textdiff
