#pragma once

#include "core/compare/TextComparison.h"
#include "core/files/Readers.h" // RawText, ReadPatchFile

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The result window's name for ReadPatchFile (Save as patch reads a loaded file's bytes with it).
inline RawFile ReadRawFile(const std::string& fileName, const char* codePage)
{
    return ReadPatchFile(fileName, codePage);
}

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

// A file's name as a patch's header gives it, as GNU diff quotes it: in double quotes with C
// escapes (\n, \t, \\, \", \a \b \f \r \v, and three octal digits for every other control
// byte, DEL and every byte from 0x80 up) when it holds any of them; otherwise as it is. So no
// name can end the header line or be cut at a tab.
std::string QuotePatchName(std::string_view name);

// A unified diff of two texts, from the records of their comparison (a modified record is a
// deletion and an addition): "---" and "+++" with the labels (names quoted by QuotePatchName),
// then "@@ -a,b +c,d @@" hunks with context lines of unchanged text around each change and
// "\ No newline at end of file" after a last line without a line end. Lines are their bytes. Lines
// the comparison matched but whose bytes differ (their line ends, their encoding) are a change,
// so that the patch turns the first file into the second exactly; with ignoring true (the
// comparison ignored case or white space) such lines stay context, printed as the first text
// has them, unless their line ends differ. A patch line ends at a line feed: lines that end in
// a lone CR are grouped with the lines after them up to one that ends in a line feed. Empty
// when the two files are the same byte for byte. Throws std::invalid_argument when the records
// do not fit the lines.
std::string MakeUnifiedDiff(const std::vector<textdiff::TCompareRec>& records, const RawText& first,
                            const RawText& second, bool ignoring, int context, const PatchFileLabel& label1,
                            const PatchFileLabel& label2);

// What besides the records decides a patch: whether the comparison makes lines equal that are
// not equal byte for byte (ignoring: then matched lines stay context, printed as the first file
// has them), whether their line ends must then still be equal (with the white-space options of
// GNU diff a line end is white space too: anyLineEnd), whether a CR before a line feed counts
// (stripTrailingCr), and the ignored blocks of changes (-B, -I), which are left out, as GNU
// diff leaves them out: unless they lie within the context of a change that is printed.
struct PatchOptions {
    bool ignoring = false;
    bool anyLineEnd = false;
    bool stripTrailingCr = false;
    const IgnoredChanges* ignored = nullptr;
};
PatchOptions PatchOptionsOf(const CompareOptions& options, const IgnoredChanges* ignored);

std::string MakeUnifiedDiff(const std::vector<textdiff::TCompareRec>& records, const RawText& first,
                            const RawText& second, const PatchOptions& options, int context,
                            const PatchFileLabel& label1, const PatchFileLabel& label2);

// Reads and compares two files with options and gives their unified diff (velquist-diff -u):
// the two files on two threads, "-" read once when both are the standard input. Throws
// TextFileError naming a file that cannot be read.
std::string UnifiedDiffOfFiles(const std::string& file1, const std::string& file2, const CompareOptions& options,
                               int context, const char* codePage);

} // namespace core
