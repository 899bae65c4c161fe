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

// Reads a whole file: a byte-order mark (UTF-8, UTF-16 LE or BE) decides the encoding and is
// dropped; otherwise UTF-8 when all of it is valid UTF-8, else the fallback single-byte code
// page. Throws TextFileError naming the file.
// With tryUtf8 false, a file without a mark goes straight to the fallback code page.
DecodedText ReadTextFileAuto(const std::string& fileName, const char* fallbackCodePage = "CP1252",
                             bool tryUtf8 = true);

// Splits at CR LF, a lone CR or a lone LF; a break at the very end starts no further line.
std::vector<std::u16string_view> SplitLines(std::u16string_view text);

} // namespace core
