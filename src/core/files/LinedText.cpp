#include "core/files/LinedText.h"

#include "platform/LargePages.h"
#include "textdiff/LineClasses.h"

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

LineEnd LinedText::LineEndOf(std::size_t i) const
{
    const LineSpan& span = FSpans[i];
    const std::size_t at = std::size_t(span.start) + span.size;
    auto ending = [at](auto text) {
        if (at >= text.size())
            return LineEnd::None;
        if (text[at] == '\n')
            return LineEnd::Lf;
        return at + 1 < text.size() && text[at + 1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
    };
    return IsUtf8() ? ending(FUtf8.bytes) : ending(std::u16string_view(FText));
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

} // namespace core
