#include "core/compare/TextComparison.h"

#include "platform/LargePages.h"
#include "textdiff/LineClasses.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>

namespace core {

LinedText::LinedText(std::u16string text) : FText(std::move(text)), FSpans(SplitLineSpans(FText))
{
}

LinedText::LinedText(Utf8Text utf8) : FUtf8(std::move(utf8))
{
    if (!FUtf8.block) // an empty text still counts as UTF-8
        FUtf8.block = std::make_shared<char[]>(1);
    const std::string_view bytes = FUtf8.bytes;
    if (bytes.size() > UINT32_MAX)
        throw std::length_error("a text of more than 4 Gi bytes");
    // the lines' hashes while they are at hand (the numbering needs them: see TakeLineHashes)
    const std::size_t guess = bytes.size() / 32 + 16; // typical lines are longer
    platform::ReserveLarge(FSpans, guess);
    platform::ReserveLarge(FLineHashes, guess);
    ForEachLine(bytes, [&](std::size_t start, std::size_t size) {
        FSpans.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(size)});
        FLineHashes.push_back(textdiff::TLineClasses::HashOf(bytes.substr(start, size)));
    });
}

std::vector<std::uint32_t> LinedText::TakeLineHashes()
{
    std::vector<std::uint32_t> hashes;
    hashes.swap(FLineHashes);
    return hashes;
}

std::u16string LinedText::LineText(std::size_t i) const
{
    if (!IsUtf8())
        return std::u16string(Line(i));
    std::u16string line;
    DecodeUtf8(Utf8Line(i), line); // valid: checked when the file was read
    return line;
}

void LinedText::ToUtf16()
{
    if (!IsUtf8())
        return;
    std::u16string text;
    DecodeUtf8(FUtf8.bytes, text);
    FUtf8 = {};
    std::vector<LineSpan>().swap(FSpans);
    std::vector<std::uint32_t>().swap(FLineHashes);
    *this = LinedText(std::move(text));
}

std::optional<LinedText> ReadComparedFile(const std::string& fileName, const char* codePage)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(fileName, error);
    if (!std::filesystem::exists(status))
        return std::nullopt;
    bool utf8 = false;
    if (std::filesystem::is_regular_file(status)) // only looked into: a FIFO could wait for ever
        if (std::FILE* file = std::fopen(fileName.c_str(), "rb")) {
            char mark[3] = {};
            utf8 = std::fread(mark, 1, 3, file) == 3 && std::memcmp(mark, "\xEF\xBB\xBF", 3) == 0;
            std::fclose(file);
        }
    if (utf8) {
        // the bytes as they are: no UTF-16 copy (the listing decodes the lines it shows)
        if (std::optional<Utf8Text> bytes = ReadUtf8File(fileName)) {
            if (const std::size_t nul = bytes->bytes.find('\0'); nul != std::string_view::npos)
                bytes->bytes = bytes->bytes.substr(0, nul);
            return LinedText(std::move(*bytes));
        }
    }
    DecodedText decoded = ReadTextFile(fileName, TextEncoding::Ansi, codePage);
    if (const auto nul = decoded.text.find(u'\0'); nul != std::u16string::npos)
        decoded.text.resize(nul);
    return LinedText(std::move(decoded.text));
}

void TextComparison::SetText(int side, LinedText text)
{
    FTexts[Index(side)] = std::move(text);
    FClassesValid = false;
    FCompared = false;
}

void TextComparison::SetOptions(const CompareOptions& options)
{
    if (options.ignoreCase != FOptions.ignoreCase || options.ignoreWhitespace != FOptions.ignoreWhitespace)
        FClassesValid = false;
    if (!(options == FOptions))
        FCompared = false;
    FOptions = options;
}

void TextComparison::PrepareTexts()
{
    // Two UTF-8 texts without ignore options are numbered from their bytes; otherwise every
    // text is numbered in UTF-16 (a UTF-8 one is decoded for it now)
    const bool noOptions = !FOptions.ignoreCase && !FOptions.ignoreWhitespace;
    if (!(noOptions && FTexts[0].IsUtf8() && FTexts[1].IsUtf8()))
        for (LinedText& text : FTexts)
            text.ToUtf16();
}

void TextComparison::NumberLines()
{
    PrepareTexts();
    const bool bytes = FTexts[0].IsUtf8() && FTexts[1].IsUtf8();
    textdiff::TLineClasses classes(FOptions.ignoreCase, FOptions.ignoreWhitespace);
    classes.Reserve(FTexts[0].Count() + FTexts[1].Count());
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
    // then number them, fetching the table slots ahead; one table, so one thread
    for (std::size_t side = 0; side < 2; ++side) {
        const LinedText& text = FTexts[side];
        if (bytes)
            classes.NumberLines(FClasses[side], [&text](std::size_t i) { return text.Utf8Line(i); });
        else
            classes.NumberLines(FClasses[side], [&text](std::size_t i) { return text.Line(i); });
    }
    FClassesValid = true;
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
    FCompared = true;
    return true;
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
    FAligned = false;
    std::vector<textdiff::TCompareRec>().swap(FAlignedRecords);
    FDiff = std::make_unique<textdiff::TDiff>(); // both engines' records go
    FDiff->SetProcessMessages(FHook);
}

} // namespace core
