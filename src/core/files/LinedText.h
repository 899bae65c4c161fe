#pragma once

#include "core/files/TextFile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// A file's bytes as they are, when they are valid UTF-8, without a byte-order mark: bytes lies
// in block. Copies share the block.
struct Utf8Text {
    std::shared_ptr<const char[]> block;
    std::string_view bytes;
};

// How a line ends: none (the last line of a text without a final line end), LF, CR LF or a lone CR.
enum class LineEnd : std::uint8_t { None, Lf, CrLf, Cr };

// A text and where each of its lines lies in it: UTF-16, or valid UTF-8 kept as it was read
// (its lines are compared by their bytes, which for valid UTF-8 are equal exactly when their
// characters are, and decoded only when asked for).
class LinedText {
public:
    LinedText() = default;
    // Splits at CR LF, a lone CR or a lone LF; throws std::length_error past 4 Gi code units.
    explicit LinedText(std::u16string text);
    // The same for valid UTF-8; throws std::length_error past 4 Gi bytes.
    explicit LinedText(Utf8Text utf8);
    // The lines of bytes that are valid UTF-8, checked while they are split; nothing for others.
    static std::optional<LinedText> IfUtf8(Utf8Text utf8);

    std::size_t Count() const { return FCount; }
    bool IsUtf8() const { return FUtf8.block != nullptr; }
    // line i of a UTF-16 text
    std::u16string_view Line(std::size_t i) const { return LineOf(std::u16string_view(FText), i); }
    // line i of a UTF-8 text, as bytes
    std::string_view Utf8Line(std::size_t i) const { return LineOf(FUtf8.bytes, i); }
    // line i of either, as UTF-16
    std::u16string LineText(std::size_t i) const;
    // how line i ends
    LineEnd LineEndOf(std::size_t i) const;
    // the whole text of a UTF-16 text
    const std::u16string& Text() const { return FText; }
    // A UTF-8 text becomes UTF-16 (the same lines); a UTF-16 text stays as it is.
    void ToUtf16();
    // A UTF-8 text comes with the hash of every line's bytes (TLineClasses::HashOf), made while
    // it was split; the first numbering takes them over, later ones hash again.
    bool HasLineHashes() const { return !FLineHashes.empty() && FLineHashes.size() == FCount; }
    std::vector<std::uint32_t> TakeLineHashes();

private:
    // Where each line starts, and the text's end after them: 4 bytes a line. A line ends
    // before the line end that comes before the next line's start (none, LF, CR LF or CR:
    // never part of a line).
    template <class Char> std::basic_string_view<Char> LineOf(std::basic_string_view<Char> text, std::size_t i) const
    {
        const std::uint32_t start = FStarts[i];
        std::uint32_t end = FStarts[i + 1];
        if (end > start && (text[end - 1] == Char('\n') || text[end - 1] == Char('\r'))) {
            --end;
            if (text[end] == Char('\n') && end > start && text[end - 1] == Char('\r'))
                --end;
        }
        return text.substr(start, end - start);
    }
    void SplitUtf8(bool check, bool& valid);

    std::u16string FText;
    Utf8Text FUtf8;
    std::shared_ptr<std::uint32_t[]> FStarts; // Count() + 1 of them; copies share them
    std::size_t FCount = 0;
    std::vector<std::uint32_t> FLineHashes;
};

} // namespace core
