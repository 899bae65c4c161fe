#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace core {

enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Ansi };

// Raised for a file that cannot be opened, read or decoded; the message names the file.
class TextFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text as read from a file, with the encoding that decoded it.
struct DecodedText {
    std::u16string text;
    TextEncoding encoding = TextEncoding::Utf8;
};

// Strict UTF-8 to UTF-16: false on any invalid byte sequence (overlong forms, surrogates,
// code points above U+10FFFF, a sequence cut off at the end).
bool DecodeUtf8(std::string_view bytes, std::u16string& out);

// Appends the UTF-8 form of text to out.
void EncodeUtf8(std::u16string_view text, std::string& out);

// How a file without a byte-order mark is decoded.
enum class Utf8Attempt {
    ThenCodePage, // UTF-8 when all of it is valid UTF-8, else the code page (read again)
    Only,         // UTF-8; invalid bytes raise the encoding error
    Never,        // the code page
};

// Reads a whole file: a byte-order mark (UTF-8, UTF-16 LE or BE) decides the encoding and is
// dropped; otherwise as attempt says. Throws TextFileError naming the file; a UTF-8 mark
// followed by invalid bytes is always an encoding error.
DecodedText ReadTextFileAuto(const std::string& fileName, const char* codePage = "CP1252",
                             Utf8Attempt attempt = Utf8Attempt::ThenCodePage);

// The file decoded with encoding (Utf8, or Ansi in codePage) unless a byte-order mark decides.
DecodedText ReadTextFile(const std::string& fileName, TextEncoding encoding, const char* codePage);

// Splits at CR LF, a lone CR or a lone LF; a break at the very end starts no further line.
std::vector<std::u16string_view> SplitLines(std::u16string_view text);

// Where a line lies in its text: 8 bytes a line, for texts of up to 4 Gi code units.
struct LineSpan {
    std::uint32_t start, size;
};

// The lines of SplitLines as spans; throws std::length_error for a text too long for them.
std::vector<LineSpan> SplitLineSpans(std::u16string_view text);

} // namespace core
