#include "core/compare/TextComparison.h"

#include "core/compare/IgnoredChanges.h"
#include "core/compare/LineFilters.h"

#include "platform/LargePages.h"
#include "textdiff/LineClasses.h"

#include <algorithm>
#include <future>

namespace core {

void TextComparison::SetText(int side, LinedText text)
{
    FTexts[Index(side)] = std::move(text);
    FClassesValid = false;
    FCompared = false;
}

namespace {
// whether the line numbers stay the same from one set of options to the other
bool sameLineClasses(const CompareOptions& a, const CompareOptions& b)
{
    auto substitutions = [](const CompareOptions& o) {
        std::vector<SubstitutionFilter> on;
        for (const SubstitutionFilter& f : o.substitutions)
            if (f.enabled)
                on.push_back(f);
        return on;
    };
    return LineOptionsOf(a) == LineOptionsOf(b) && a.compareLineEnds == b.compareLineEnds &&
           (!a.compareLineEnds || a.stripTrailingCr == b.stripTrailingCr) && substitutions(a) == substitutions(b);
}
} // namespace

void TextComparison::SetOptions(const CompareOptions& options)
{
    if (!(options.lineFilters == FOptions.lineFilters && options.substitutions == FOptions.substitutions)) {
        std::shared_ptr<const CompiledFilters> filters;
        if (HasLineFilters(options) || HasSubstitutions(options))
            filters = std::make_shared<const CompiledFilters>(options); // throws for a broken filter
        FFilters = std::move(filters);
    }
    if (!sameLineClasses(options, FOptions))
        FClassesValid = false;
    if (!(options == FOptions))
        FCompared = false;
    FOptions = options;
}

void TextComparison::PrepareTexts()
{
    // Two UTF-8 texts are numbered from their bytes (under options from keys made of them);
    // otherwise every text is numbered in UTF-16 (a UTF-8 one is decoded for it now)
    if (!(FTexts[0].IsUtf8() && FTexts[1].IsUtf8()))
        for (LinedText& text : FTexts)
            text.ToUtf16();
}

void TextComparison::NumberLines()
{
    PrepareTexts();
    const bool substituting = FFilters && FFilters->HasSubstitutions();
    const bool utf8 = FTexts[0].IsUtf8() && FTexts[1].IsUtf8();
    if (substituting || (utf8 && LineOptionsOf(FOptions).Any()))
        NumberKeyedLines(FTexts, FFilters.get(), LineOptionsOf(FOptions), FClasses);
    else
        NumberPlainLines();
    if (FOptions.compareLineEnds)
        NumberLineEnds(FTexts, FOptions.stripTrailingCr, FClasses);
    FClassesValid = true;
}

void TextComparison::NumberPlainLines()
{
    const bool bytes = FTexts[0].IsUtf8() && FTexts[1].IsUtf8();
    textdiff::TLineClasses classes(LineOptionsOf(FOptions));
    // hash every line first: the two texts on two threads when they are large enough to pay
    // for it (the hash reads nothing but the line)
    auto hash = [&classes, bytes, this](std::size_t side) {
        LinedText& text = FTexts[side];
        std::vector<std::uint32_t>& ids = FClasses[side];
        if (bytes && (ids = text.TakeLineHashes()).size() == text.Count())
            return; // hashed as it was read
        ids.clear();
        ids.reserve(text.Count());
        platform::PrepareBlock(ids.data(), ids.capacity() * sizeof(std::uint32_t));
        ids.resize(text.Count());
        if (bytes)
            for (std::size_t i = 0; i < ids.size(); ++i)
                ids[i] = textdiff::TLineClasses::HashOf(text.Utf8Line(i));
        else
            for (std::size_t i = 0; i < ids.size(); ++i)
                ids[i] = classes.HashOf(text.Line(i));
    };
    const bool hashed = bytes && FTexts[0].HasLineHashes() && FTexts[1].HasLineHashes();
    if (!hashed && FTexts[0].Count() + FTexts[1].Count() >= 20000) {
        // the future waits on every way out and hands on the other thread's exception
        std::future<void> second;
        try {
            second = std::async(std::launch::async, hash, 1);
        } catch (const std::system_error&) {
            hash(1); // no thread to be had
        }
        hash(0);
        if (second.valid())
            second.get();
    } else {
        hash(0);
        hash(1);
    }
    // then number them: without ignore options from a table of the first line of each class,
    // on threads when large; with options from one table of the normalized lines
    std::uint32_t count = 0;
    if (bytes) {
        if (textdiff::TLineClasses::NumberPlainLines(
                FClasses[0], FClasses[1], [this](std::size_t side, std::size_t i) { return FTexts[side].Utf8Line(i); },
                count))
            return;
    } else if (!LineOptionsOf(FOptions).Any()) {
        if (textdiff::TLineClasses::NumberPlainLines(
                FClasses[0], FClasses[1], [this](std::size_t side, std::size_t i) { return FTexts[side].Line(i); },
                count))
            return;
    }
    classes.Reserve(FTexts[0].Count() + FTexts[1].Count());
    for (std::size_t side = 0; side < 2; ++side) {
        const LinedText& text = FTexts[side];
        if (bytes)
            classes.NumberLines(FClasses[side], [&text](std::size_t i) { return text.Utf8Line(i); });
        else
            classes.NumberLines(FClasses[side], [&text](std::size_t i) { return text.Line(i); });
    }
}

void TextComparison::SetProcessMessages(const textdiff::ProcessMessagesHook& hook)
{
    FHook = hook;
    FDiff->SetProcessMessages(hook);
}

bool TextComparison::Run()
{
    if (FDiff->Executing())
        return false;
    FCompared = false;
    if (!FClassesValid)
        NumberLines();
    FIgnored = {};
    FAligned = false;
    std::vector<textdiff::TCompareRec>().swap(FAlignedRecords);
    if (!FAlignPoints.empty()) {
        if (!ExecuteAligned(*FDiff, FClasses[0], FClasses[1], FOptions.algorithm, FAlignPoints, FAlignedRecords,
                            FAlignedStats, &FAlignedProgress))
            return false;
        FAligned = true;
        FDiff->Clear(); // the last part's records: the merged list holds them
    } else if (!FDiff->Execute(FClasses[0], FClasses[1], FOptions.algorithm) || FDiff->Cancelled()) {
        return false;
    }
    FIgnored = FindIgnoredChanges(Records(), FTexts, FOptions, FFilters.get());
    FCompared = true;
    return true;
}

textdiff::TDiffStats TextComparison::CountedStats() const
{
    return core::CountedStats(Stats(), FIgnored);
}

void TextComparison::SetAlignment(std::vector<AlignPoint> points)
{
    if (points != FAlignPoints)
        FCompared = false;
    FAlignPoints = std::move(points);
}

double TextComparison::Progress() const
{
    // the engine's estimate of its work, not the rows made so far: a long search makes none
    if (!FAlignPoints.empty())
        return FAlignedProgress.done + FAlignedProgress.part * FDiff->Progress();
    return FDiff->Progress();
}

void TextComparison::Clear()
{
    if (FDiff->Executing())
        return;
    for (std::size_t side = 0; side < 2; ++side) {
        FTexts[side] = LinedText();
        std::vector<std::uint32_t>().swap(FClasses[side]);
    }
    FClassesValid = false;
    FCompared = false;
    FIgnored = {};
    FAligned = false;
    std::vector<textdiff::TCompareRec>().swap(FAlignedRecords);
    FDiff = std::make_unique<textdiff::TDiff>(); // both engines' records go
    FDiff->SetProcessMessages(FHook);
}

} // namespace core
