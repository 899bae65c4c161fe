#include "core/files/LinedText.h"

#include "platform/Cores.h"
#include "platform/LargePages.h"
#include "textdiff/LineClasses.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace core {

namespace {

// Where the lines of text start, and its end after them (the lines of ForEachLine).
template <class Char> std::shared_ptr<std::uint32_t[]> lineStarts(std::basic_string_view<Char> text, std::size_t& count)
{
    if (text.size() > UINT32_MAX)
        throw std::length_error("a text of more than 4 Gi code units");
    std::vector<std::uint32_t> starts;
    platform::ReserveLarge(starts, text.size() / 32 + 16); // a guess; typical lines are longer
    ForEachLine(text, [&](std::size_t start, std::size_t) { starts.push_back(static_cast<std::uint32_t>(start)); });
    count = starts.size();
    std::shared_ptr<std::uint32_t[]> out(platform::AllocateLargeArray<std::uint32_t>(count + 1));
    std::copy(starts.begin(), starts.end(), out.get());
    out[count] = static_cast<std::uint32_t>(text.size());
    return out;
}

// A part of a UTF-8 text that begins a line; the parts are split on threads of their own.
struct Piece {
    std::size_t from = 0, to = 0; // bytes
    std::size_t lines = 0;        // counted, then the first line's number
    bool valid = true;
};

// how many lines ForEachLine finds in bytes
std::size_t countLines(std::string_view bytes)
{
    const char* const p = bytes.data();
    const std::size_t n = bytes.size();
    if (n == 0)
        return 0;
    std::size_t lines = 0;
    if (std::memchr(p, '\r', n) == nullptr) {
        for (std::size_t i = 0; i < n; ++i) // the compiler does this many bytes at a time
            lines += p[i] == '\n';
        return lines + (p[n - 1] != '\n');
    }
    ForEachLine(bytes, [&](std::size_t, std::size_t) { ++lines; });
    return lines;
}

// The pieces of bytes: cut just after a LF (a line starts there, and a character too).
std::vector<Piece> piecesOf(std::string_view bytes)
{
    // a thread for each 2 MiB at most, up to 4 and the machine's cores (the two texts are read
    // at the same time; 8 a text cost more in thread starts and in the system's page table
    // work than they saved)
    constexpr std::size_t PieceFrom = std::size_t{2} << 20;
    const std::size_t cores = static_cast<std::size_t>(platform::UsableCores());
    const std::size_t count = std::clamp<std::size_t>(bytes.size() / PieceFrom, 1, std::min<std::size_t>(cores, 4));
    std::vector<Piece> pieces;
    std::size_t from = 0;
    for (std::size_t k = 1; k <= count && from < bytes.size(); ++k) {
        std::size_t to = bytes.size();
        if (k < count) {
            const std::size_t at = std::max(from, bytes.size() / count * k);
            const void* lf = std::memchr(bytes.data() + at, '\n', bytes.size() - at);
            to = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1 : bytes.size();
        }
        pieces.push_back({from, to, 0, true});
        from = to;
    }
    return pieces;
}

// work(k) for each piece, on threads when there are several
template <class Work> void onThreads(std::size_t count, Work work)
{
    if (count == 0)
        return;
    std::vector<std::exception_ptr> failed(count);
    auto guarded = [&](std::size_t k) {
        try {
            work(k);
        } catch (...) {
            failed[k] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    std::size_t k = 1;
    try {
        threads.reserve(count);
        for (; k < count; ++k)
            threads.emplace_back(guarded, k);
    } catch (const std::system_error&) {
        for (; k < count; ++k) // no more threads to be had: this one does the rest
            guarded(k);
    }
    guarded(0);
    for (std::thread& t : threads)
        t.join();
    for (const std::exception_ptr& e : failed)
        if (e)
            std::rethrow_exception(e);
}

} // namespace

LinedText::LinedText(std::u16string text) : FText(std::move(text))
{
    FStarts = lineStarts(std::u16string_view(FText), FCount);
}

LinedText::LinedText(Utf8Text utf8) : FUtf8(std::move(utf8))
{
    bool valid = true;
    SplitUtf8(false, valid);
}

std::optional<LinedText> LinedText::IfUtf8(Utf8Text utf8)
{
    LinedText text;
    text.FUtf8 = std::move(utf8);
    bool valid = true;
    text.SplitUtf8(true, valid);
    if (!valid)
        return std::nullopt;
    return text;
}

void LinedText::SplitUtf8(bool check, bool& valid)
{
    if (!FUtf8.block) // an empty text still counts as UTF-8
        FUtf8.block = std::make_shared<char[]>(1);
    const std::string_view bytes = FUtf8.bytes;
    if (bytes.size() > UINT32_MAX)
        throw std::length_error("a text of more than 4 Gi bytes");
    // Each piece is checked and its lines counted, then the lines' starts and hashes are
    // written in place (the hashes for the numbering: see TakeLineHashes), each piece on a
    // thread of its own when the text is large.
    std::vector<Piece> pieces = piecesOf(bytes);
    onThreads(pieces.size(), [&](std::size_t k) {
        Piece& piece = pieces[k];
        const std::string_view part = bytes.substr(piece.from, piece.to - piece.from);
        piece.valid = !check || IsValidUtf8(part);
        if (piece.valid)
            piece.lines = countLines(part);
    });
    std::size_t lines = 0;
    for (Piece& piece : pieces) {
        if (!piece.valid) {
            valid = false;
            return;
        }
        lines += std::exchange(piece.lines, lines);
    }
    FCount = lines;
    // both written whole: their pages made in one call each, not one fault at a time
    FStarts = platform::AllocateLargeArray<std::uint32_t>(lines + 1);
    platform::PrepareBlock(FStarts.get(), (lines + 1) * sizeof(std::uint32_t));
    platform::ReserveLarge(FLineHashes, lines);
    platform::PrepareBlock(FLineHashes.data(), lines * sizeof(std::uint32_t));
    FLineHashes.resize(lines);
    std::uint32_t* const starts = FStarts.get();
    std::uint32_t* const hashes = FLineHashes.data();
    onThreads(pieces.size(), [&](std::size_t k) {
        const Piece& piece = pieces[k];
        const std::string_view part = bytes.substr(piece.from, piece.to - piece.from);
        std::size_t line = piece.lines;
        ForEachLine(part, [&](std::size_t start, std::size_t size) {
            starts[line] = static_cast<std::uint32_t>(piece.from + start);
            hashes[line] = textdiff::TLineClasses::HashOf(part.substr(start, size));
            ++line;
        });
    });
    starts[lines] = static_cast<std::uint32_t>(bytes.size());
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
    auto ending = [this, i](auto text) {
        const std::size_t at = std::size_t(FStarts[i]) + LineOf(text, i).size();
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
    *this = LinedText(std::move(text));
}

} // namespace core
