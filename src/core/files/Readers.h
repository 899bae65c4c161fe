#pragma once

#include "core/files/LinedText.h"
#include "core/files/TextFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace core {

// The readers of the comparison, each for its purpose; every one opens its file once and takes
// its encoding from DecideEncoding. (A pane's reader is in DocumentImport.h.)

// A hand-over file as the result window reads it: a byte-order mark decides the encoding,
// otherwise the code page. Read, never mapped: the window keeps the text while other programs
// may write the file. Nothing for a file that is not there. A file with a UTF-8 mark (the
// hand-over files) is kept as its bytes, its lines hashed while they are split. A NUL is a
// character like any other. Throws TextFileError naming the file.
std::optional<LinedText> ReadComparedFile(const std::string& fileName, const char* codePage);

// A file as velquist-diff reads it for its listing, records, counters and report: "-" is the
// standard input, pipes are read too; Word documents through the converter when one is
// installed; otherwise a byte-order mark decides, else UTF-8 when valid, else codePage. With
// keepUtf8 a UTF-8 text is kept as its bytes (its lines compared by them). Throws TextFileError
// naming the file.
LinedText ReadReportFile(const std::string& fileName, bool keepUtf8, const char* codePage);

// A text as the bytes of its file, and where each of its lines lies in them: the lines of the
// comparison (split at CR LF, a lone CR or a lone LF), each with its line end. A patch is made
// of these bytes, so that it gives back the files exactly, whatever their encoding.
struct RawText {
    struct Line {
        std::uint64_t start = 0;   // the first line also holds the byte-order mark, if any
        std::uint64_t textEnd = 0; // where the line end begins
        std::uint64_t end = 0;     // past the line end
    };
    std::string bytes;
    std::vector<Line> lines;
    bool utf16LE = false; // the line feed is followed by a zero byte that belongs to it
};

// Splits a file's bytes into its lines: in 16-bit units when encoding is UTF-16, in bytes
// otherwise (CR and LF are single bytes in UTF-8 and in every ANSI code page), after the mark.
RawText SplitRawText(std::string bytes, const FileEncoding& encoding);
// The same, the encoding told by a byte-order mark, if any.
RawText SplitRawText(std::string bytes);

// A file's bytes and its text as the comparison reads it.
struct RawFile {
    RawText raw;
    LinedText text;
};
// A file as velquist-diff -u reads it: "-" is the standard input; pipes are read once; a
// byte-order mark decides the encoding, else UTF-8 when valid, else codePage; a UTF-8 mark
// followed by bytes that are not UTF-8 is compared in codePage (as its bytes, as GNU diff does).
// Throws TextFileError naming the file.
RawFile ReadPatchFile(const std::string& fileName, const char* codePage);

} // namespace core
