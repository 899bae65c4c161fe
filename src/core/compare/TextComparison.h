#pragma once

#include "core/compare/AlignedComparison.h"
#include "core/compare/CompareOptions.h"
#include "core/files/LinedText.h"
#include "core/files/Readers.h" // ReadComparedFile, the result window's reader
#include "textdiff/Diff.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

class CompiledFilters;

// Two texts compared line by line. Every line is hashed with the options and given a class
// number (equal numbers exactly for lines equal after the options); the engine aligns the two
// number lists. A change of options redoes only what it affects: the algorithm alone reruns
// the engine on the numbers it has.
class TextComparison {
public:
    TextComparison() = default;
    TextComparison(const TextComparison&) = delete;
    TextComparison& operator=(const TextComparison&) = delete;

    void SetText(int side, LinedText text); // side 0: Text #1, side 1: Text #2
    // Throws FilterError (LineFilters.h) for a filter that does not compile; the options
    // stay as they were.
    void SetOptions(const CompareOptions& options);
    const CompareOptions& Options() const { return FOptions; }

    // Makes the texts UTF-16 unless both are UTF-8 (which are compared as their bytes, or under
    // options as keys made of them), as Run would; called before a run on another thread, so that the run changes no
    // text that a reader on this thread may look at meanwhile.
    void PrepareTexts();

    // Compares the two texts. False when the engine refused the run (one is already going on)
    // or the run was cancelled; Compared() then stays false.
    bool Run();
    // Ends a running comparison at its next check; on the thread that runs it (from the hook).
    void Cancel() { FDiff->Cancel(); }
    // Called now and then during a run, on the thread that runs it: the place to report progress
    // and to cancel.
    void SetProcessMessages(const textdiff::ProcessMessagesHook& hook);
    // On the thread that runs it.
    bool Running() const { return FDiff->Executing(); }
    // During a run, from the hook: how much of the work is done, 0 to 1.
    double Progress() const;

    bool Compared() const { return FCompared; }
    // The records of the last run, one a row, in the order of both texts.
    const std::vector<textdiff::TCompareRec>& Records() const
    {
        return FAligned ? FAlignedRecords : FDiff->CompareList();
    }
    textdiff::TDiffStats Stats() const { return FAligned ? FAlignedStats : FDiff->DiffStats(); }
    // The blocks of changes of the last run that the options ignore (-B, -I), and the counters
    // without them (Stats() when nothing is ignored).
    const IgnoredChanges& Ignored() const { return FIgnored; }
    textdiff::TDiffStats CountedStats() const;

    // Lines to stand on one row each (aligned by hand): the next run compares the parts between
    // them on their own (ExecuteAligned). None: the plain run.
    void SetAlignment(std::vector<AlignPoint> points);
    const std::vector<AlignPoint>& Alignment() const { return FAlignPoints; }

    // The class number of every line of a text (equal exactly for lines equal under the options);
    // PrepareClasses numbers the lines when the texts or options changed. Not during a run.
    void PrepareClasses()
    {
        if (!FClassesValid)
            NumberLines();
    }
    const std::vector<std::uint32_t>& Classes(int side) const { return FClasses[Index(side)]; }

    const LinedText& Text(int side) const { return FTexts[Index(side)]; }
    // A line of a text set as UTF-16 (a UTF-8 text becomes UTF-16 only when options need it).
    std::u16string_view Line(int side, std::size_t i) const { return FTexts[Index(side)].Line(i); }
    // A line of either kind of text, as UTF-16.
    std::u16string LineText(int side, std::size_t i) const { return FTexts[Index(side)].LineText(i); }

    // Gives back the texts, numbers and records; not while a run is going on.
    void Clear();

private:
    static std::size_t Index(int side) { return side == 0 ? 0 : 1; }
    void NumberLines();
    void NumberPlainLines(); // without substitution filters

    std::array<LinedText, 2> FTexts;
    std::array<std::vector<std::uint32_t>, 2> FClasses;
    bool FClassesValid = false;
    bool FCompared = false;
    CompareOptions FOptions;
    std::shared_ptr<const CompiledFilters> FFilters; // the options' enabled filters, or none
    IgnoredChanges FIgnored;
    textdiff::ProcessMessagesHook FHook;
    std::vector<AlignPoint> FAlignPoints;
    bool FAligned = false; // the records are FAlignedRecords
    std::vector<textdiff::TCompareRec> FAlignedRecords;
    textdiff::TDiffStats FAlignedStats;
    AlignedProgress FAlignedProgress;
    std::unique_ptr<textdiff::TDiff> FDiff = std::make_unique<textdiff::TDiff>();
};

} // namespace core
