#pragma once

#include "core/compare/AlignedComparison.h"
#include "core/files/TextFile.h"
#include "textdiff/Diff.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// How two texts are compared.
struct CompareOptions {
    bool ignoreCase = false;
    bool ignoreWhitespace = false;
    textdiff::TDiffAlgorithm algorithm = textdiff::algNP;
    bool operator==(const CompareOptions&) const = default;
};

// A text and where each of its lines lies in it: UTF-16, or valid UTF-8 kept as it was read
// (its lines are compared by their bytes, which for valid UTF-8 are equal exactly when their
// characters are, and decoded only when asked for).
class LinedText {
public:
    LinedText() = default;
    // Splits at CR LF, a lone CR or a lone LF; throws std::length_error past 4 Gi code units.
    explicit LinedText(std::u16string text);
    // The same for valid UTF-8 (ReadUtf8File); throws std::length_error past 4 Gi bytes.
    explicit LinedText(Utf8Text utf8);

    std::size_t Count() const { return FSpans.size(); }
    bool IsUtf8() const { return FUtf8.block != nullptr; }
    // line i of a UTF-16 text
    std::u16string_view Line(std::size_t i) const
    {
        const LineSpan& span = FSpans[i];
        return std::u16string_view(FText).substr(span.start, span.size);
    }
    // line i of a UTF-8 text, as bytes
    std::string_view Utf8Line(std::size_t i) const
    {
        const LineSpan& span = FSpans[i];
        return FUtf8.bytes.substr(span.start, span.size);
    }
    // line i of either, as UTF-16
    std::u16string LineText(std::size_t i) const;
    // the whole text of a UTF-16 text
    const std::u16string& Text() const { return FText; }
    // A UTF-8 text becomes UTF-16 (the same lines); a UTF-16 text stays as it is.
    void ToUtf16();
    // A UTF-8 text comes with the hash of every line's bytes (TLineClasses::HashOf), made while
    // it was split; the first numbering takes them over, later ones hash again.
    bool HasLineHashes() const { return !FLineHashes.empty() && FLineHashes.size() == FSpans.size(); }
    std::vector<std::uint32_t> TakeLineHashes();

private:
    std::u16string FText;
    Utf8Text FUtf8;
    std::vector<LineSpan> FSpans;
    std::vector<std::uint32_t> FLineHashes;
};

// A file as the result window reads it: a byte-order mark decides the encoding, otherwise the
// code page; the text ends at its first NUL. Nothing for a file that is not there. A file with a
// UTF-8 mark (the hand-over files) is kept as its bytes, its lines hashed while they are split.
// Throws TextFileError naming the file.
std::optional<LinedText> ReadComparedFile(const std::string& fileName, const char* codePage);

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
    void SetOptions(const CompareOptions& options);
    const CompareOptions& Options() const { return FOptions; }

    // Makes the texts UTF-16 when the options need it (ignoring case or white space), as Run
    // would; called before a run on another thread, so that the run changes no text that a
    // reader on this thread may look at meanwhile.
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

    std::array<LinedText, 2> FTexts;
    std::array<std::vector<std::uint32_t>, 2> FClasses;
    bool FClassesValid = false;
    bool FCompared = false;
    CompareOptions FOptions;
    textdiff::ProcessMessagesHook FHook;
    std::vector<AlignPoint> FAlignPoints;
    bool FAligned = false; // the records are FAlignedRecords
    std::vector<textdiff::TCompareRec> FAlignedRecords;
    textdiff::TDiffStats FAlignedStats;
    AlignedProgress FAlignedProgress;
    std::unique_ptr<textdiff::TDiff> FDiff = std::make_unique<textdiff::TDiff>();
};

} // namespace core
