#pragma once

#include "core/files/Utf8.h"
#include "platform/LargePages.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Reading files: their bytes (bounded, never waiting on a FIFO), the one rule that decides how
// bytes are taken as text, and splitting text into lines. The readers for each purpose (a pane,
// the result window, velquist-diff) are in Readers.h and DocumentImport.h.

enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Ansi };

// Raised for a file that cannot be opened, read or decoded; the message is "NAME: reason".
class TextFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws the TextFileError "NAME: reason": the one form of every reading error.
[[noreturn]] void ThrowFileError(const std::string& fileName, std::string_view reason);

// Text as read from a file, with the encoding that decoded it.
struct DecodedText {
    std::u16string text;
    TextEncoding encoding = TextEncoding::Utf8;
};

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
    // A regular file of MapFileFrom bytes or more is mapped instead of read (ReadSharedFileBytes).
    // Only for a run that ends soon after: another program's write to the file shows through a
    // mapping, so a window that keeps the text for long reads it instead.
    bool mapLargeFiles = false;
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
// The same, but nothing for a file that is not there.
std::optional<FileBlock> ReadFileBlockIfThere(const std::string& fileName, const InputRules& rules = {});

// A file's bytes to be read and never written, shared by the texts made of them: with
// rules.mapLargeFiles, a regular file of MapFileFrom bytes or more is mapped (platform::MapFileBytes: nothing copied,
// no fresh memory), anything else read as ReadFileBlock reads it.
struct SharedFileBytes {
    std::shared_ptr<const char[]> block;
    std::size_t size = 0;
    bool mapped = false;
    std::string_view View() const { return {block.get(), size}; }
    // Whether a part of a mapped file was lost since it was mapped (it shrank, or could not be
    // read): those bytes read as zeros.
    bool Lost() const { return mapped && platform::MappedBytesLost(block.get()); }
};
inline constexpr std::size_t MapFileFrom = std::size_t{64} << 10;
// Throws TextFileError as ReadFileBytes does.
SharedFileBytes ReadSharedFileBytes(const std::string& fileName, const InputRules& rules = {});
// The same, but nothing for a file that is not there.
std::optional<SharedFileBytes> ReadSharedFileBytesIfThere(const std::string& fileName, const InputRules& rules = {});
// Throws the TextFileError that says the file changed while it was read when bytes lost some.
void CheckNotLost(const SharedFileBytes& bytes, const std::string& fileName);

// How bytes without a byte-order mark are taken.
enum class Utf8Attempt {
    ThenCodePage, // UTF-8 when all of it is valid UTF-8, else the code page
    Only,         // UTF-8; invalid bytes are the encoding error
    Never,        // the code page
};

struct DecodeRules {
    const char* codePage = "CP1252"; // an iconv name
    Utf8Attempt unmarked = Utf8Attempt::ThenCodePage;
    // a UTF-8 mark followed by bytes that are not UTF-8: the encoding error, or (true) the bytes
    // after the mark in the code page, as every byte decodes there
    bool markedInvalidAsCodePage = false;
};

// How a file's bytes are decoded, and how many of them are its byte-order mark.
struct FileEncoding {
    TextEncoding encoding = TextEncoding::Utf8;
    std::size_t markLength = 0;
};

// The byte-order mark that starts bytes, if any: UTF-8 (EF BB BF), UTF-16 LE (FF FE) or BE (FE FF).
std::optional<FileEncoding> FindByteOrderMark(std::string_view bytes);

// The one rule for every reader: a byte-order mark decides the encoding (and is no part of the
// text); bytes without one are taken as rules.unmarked says. Throws TextFileError naming the file
// (the encoding error) for bytes that must be UTF-8 and are not.
FileEncoding DecideEncoding(std::string_view bytes, const DecodeRules& rules, const std::string& fileName);
// The same for a reader that has looked for the mark already: mark is FindByteOrderMark(bytes).
FileEncoding DecideEncoding(std::string_view bytes, const std::optional<FileEncoding>& mark, const DecodeRules& rules,
                            const std::string& fileName);

// The text of bytes (the mark included) in the encoding decided, as UTF-16: UTF-16 without its
// mark, UTF-8 (valid: as decided), or the code page, where every byte decodes.
std::u16string DecodeText(std::string_view bytes, const FileEncoding& encoding, const char* codePage,
                          const std::string& fileName);

// A whole file decoded: read once (a pipe is never read twice), its encoding decided by
// DecideEncoding. Throws TextFileError naming the file; a UTF-8 mark followed by invalid bytes
// is the encoding error.
DecodedText ReadDecodedFile(const std::string& fileName, const char* codePage = "CP1252",
                            Utf8Attempt attempt = Utf8Attempt::ThenCodePage, const InputRules& rules = {});

// The file decoded with encoding (Utf8, or Ansi in codePage) unless a byte-order mark decides.
DecodedText ReadTextFile(const std::string& fileName, TextEncoding encoding, const char* codePage);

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

} // namespace core
