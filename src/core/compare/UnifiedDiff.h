#pragma once

#include "core/compare/TextComparison.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace core {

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

// Splits a file's bytes into its lines: in 16-bit units after a UTF-16 byte-order mark, in bytes
// otherwise (CR and LF are single bytes in UTF-8 and in every ANSI code page).
RawText SplitRawText(std::string bytes);

// A file's bytes and its text as the comparison reads it: a byte-order mark decides the
// encoding, else UTF-8 when valid, else codePage.
struct RawFile {
    RawText raw;
    LinedText text;
};
// "-" is the standard input; pipes are read once. Throws TextFileError naming the file.
RawFile ReadRawFile(const std::string& fileName, const char* codePage);

// The lines of a text, each as UTF-8 followed by lineEnd (what a pane's Save writes).
RawText RawTextOfLines(const LinedText& text, std::string_view lineEnd = "\r\n");

// A text whose lines end with LF as the bytes a pane's Save writes: UTF-8, each LF as lineEnd.
RawText RawTextOfText(std::u16string_view text, std::string_view lineEnd = "\r\n");

// A file's name and time in a patch's header.
struct PatchFileLabel {
    std::string name;
    std::string time; // FormatPatchTime
};

// "2026-12-16 15:22:25.123456789 +0100", in local time.
std::string FormatPatchTime(std::timespec time);
// A file's name with its modification time (now for a stream or a file that cannot be looked at).
PatchFileLabel PatchLabelOfFile(const std::string& fileName);

// A unified diff of two texts, from the records of their comparison (a modified record is a
// deletion and an addition): "---" and "+++" with the labels, then "@@ -a,b +c,d @@" hunks
// with context lines of unchanged text around each change and "\ No newline at end of file"
// after a last line without a line end. Lines are their bytes. Lines the comparison matched
// but whose bytes differ (their line ends, their encoding) are a change, so that the patch
// turns the first file into the second exactly; with ignoring true (the comparison ignored
// case or white space) such lines stay context, printed as the first text has them, unless
// their line ends differ. A patch line ends at a line feed: lines that end in a lone CR are
// grouped with the lines after them up to one that ends in a line feed.
// Empty when the two files are the same byte for byte. Throws std::invalid_argument when the
// records do not fit the lines.
std::string MakeUnifiedDiff(const std::vector<textdiff::TCompareRec>& records, const RawText& first,
                            const RawText& second, bool ignoring, int context, const PatchFileLabel& label1,
                            const PatchFileLabel& label2);

// Reads and compares two files with options and gives their unified diff (velquist-diff -u):
// the two files on two threads, "-" read once when both are the standard input. Throws
// TextFileError naming a file that cannot be read.
std::string UnifiedDiffOfFiles(const std::string& file1, const std::string& file2, const CompareOptions& options,
                               int context, const char* codePage);

} // namespace core
