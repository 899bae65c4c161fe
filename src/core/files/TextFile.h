#pragma once

#include "platform/LargePages.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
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

// Whether bytes are strict UTF-8 as DecodeUtf8 takes it.
bool IsValidUtf8(std::string_view bytes);

// Appends the UTF-8 form of text to out.
void EncodeUtf8(std::u16string_view text, std::string& out);

// Writes the UTF-8 form of the character at t (up to 4 bytes) to o and moves t past it: a pair
// of surrogates is one character, a lone surrogate becomes U+FFFD. Returns the end of what it
// wrote.
char* EncodeUtf8Char(const char16_t*& t, const char16_t* end, char* o);

// The most bytes a text file may have: its text must fit the 32-bit line spans (LineSpan).
inline constexpr std::uint64_t MaxTextFileBytes = 0xFFFFFFFFu;

// What may be read, and how much of it.
struct InputRules {
    // "-" for the standard input, pipes, sockets and terminals too (never other devices), read up
    // to maxBytes and not a byte further; otherwise only a
    // regular file (anything else is refused without reading a byte or waiting for a writer)
    bool allowStreams = false;
    // false: a symbolic link as the last part of the name is refused
    bool followLinks = true;
    std::uint64_t maxBytes = MaxTextFileBytes;
};

// All bytes of a file as rules allow; throws TextFileError naming the file (not a regular
// file, too large, not enough memory, or the system's error).
std::string ReadFileBytes(const std::string& fileName, const InputRules& rules = {});

// A file's bytes in one block of large pages, read whole without zero-filling it first: size
// bytes, and room for at least one more.
struct FileBlock {
    platform::LargeArray<char> data;
    std::size_t size = 0;
    std::string_view View() const { return {data.get(), size}; }
};
// Throws TextFileError as ReadFileBytes does.
FileBlock ReadFileBlock(const std::string& fileName, const InputRules& rules = {});

// How a file without a byte-order mark is decoded.
enum class Utf8Attempt {
    ThenCodePage, // UTF-8 when all of it is valid UTF-8, else the code page (read again)
    Only,         // UTF-8; invalid bytes raise the encoding error
    Never,        // the code page
};

// Reads a whole file, once (a pipe is never read twice): a byte-order mark (UTF-8, UTF-16 LE or
// BE) decides the encoding and is dropped; otherwise as attempt says. Throws TextFileError
// naming the file; a UTF-8 mark followed by invalid bytes is always an encoding error.
DecodedText ReadTextFileAuto(const std::string& fileName, const char* codePage = "CP1252",
                             Utf8Attempt attempt = Utf8Attempt::ThenCodePage, const InputRules& rules = {});

// The file decoded with encoding (Utf8, or Ansi in codePage) unless a byte-order mark decides.
DecodedText ReadTextFile(const std::string& fileName, TextEncoding encoding, const char* codePage);

// A file's bytes as they are, when they are valid UTF-8: read whole into one block of the
// file's size (no zero-fill, no growing); bytes lies in block, without a byte-order mark.
// Copies share the block.
struct Utf8Text {
    std::shared_ptr<const char[]> block;
    std::string_view bytes;
};

// A regular file read as UTF-8 text without decoding it: nothing when it is not a regular file
// (which is not opened: a FIFO's writer is not met), has a UTF-16 byte-order mark or is not
// valid UTF-8. Then ReadTextFileAuto decodes it as always. Throws TextFileError as
// ReadTextFileAuto does: the file's errors, and a UTF-8 mark followed by invalid bytes.
std::optional<Utf8Text> ReadUtf8File(const std::string& fileName, std::uint64_t maxBytes = MaxTextFileBytes);

// Calls line(start, size) for each line: breaks at CR LF, a lone CR or a lone LF; a break at
// the very end starts no further line. (SplitLines and SplitLineSpans are made with it.)
template <class Char, class Line> void ForEachLine(std::basic_string_view<Char> text, Line line)
{
    const Char* const data = text.data();
    const std::size_t n = text.size();
    std::size_t start = 0;
    if constexpr (sizeof(Char) == 1) {
        // bytes without any CR: the library's search for LF
        if (std::memchr(data, '\r', n) == nullptr) {
            for (const void* lf; start < n && (lf = std::memchr(data + start, '\n', n - start)) != nullptr;) {
                const auto i = static_cast<std::size_t>(static_cast<const Char*>(lf) - data);
                line(start, i - start);
                start = i + 1;
            }
            if (start < n)
                line(start, n - start);
            return;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Char c = data[i];
        if (c > Char('\r') || (c != Char('\r') && c != Char('\n')))
            continue;
        line(start, i - start);
        if (c == Char('\r') && i + 1 < n && data[i + 1] == Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        line(start, n - start);
}

// Splits at CR LF, a lone CR or a lone LF; a break at the very end starts no further line.
std::vector<std::u16string_view> SplitLines(std::u16string_view text);

// Where a line lies in its text: 8 bytes a line, for texts of up to 4 Gi code units.
struct LineSpan {
    std::uint32_t start, size;
};

// The lines of SplitLines as spans; throws std::length_error for a text too long for them.
std::vector<LineSpan> SplitLineSpans(std::u16string_view text);
// The same for UTF-8 bytes (CR and LF are single bytes there, never part of another character).
std::vector<LineSpan> SplitLineSpans(std::string_view bytes);

// Lines split at CR LF, LF or a lone CR; a break at the very end starts no further line.
QStringList SplitTextLines(QStringView text);

// Text without leading and trailing blanks and control characters (everything up to U+0020).
QString TrimBlanks(const QString& text);

} // namespace core
