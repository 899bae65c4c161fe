#pragma once

#include "core/editing/TextBuffer.h"
#include "core/files/TextFile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// How a text file was written, so that a text loaded from it can be saved back as it was: its
// encoding, its byte-order mark, its line ends and whether its last line had one.
enum class FileLineEnd : std::uint8_t { Lf, CrLf, Cr };

struct TextFormat {
    TextEncoding encoding = TextEncoding::Utf8;
    std::string codePage; // the iconv name, for TextEncoding::Ansi
    bool byteOrderMark = false;
    // every line ends so, unless mixed
    FileLineEnd lineEnd = FileLineEnd::Lf;
    bool finalLineEnd = true;
    // Files whose lines end in more than one way: each line's own end and a hash of its text,
    // so that after an edit the lines that are still there keep theirs (empty otherwise).
    bool mixed = false;
    std::vector<FileLineEnd> ends;
    std::vector<std::uint32_t> hashes;
};

// The format of a text as read: its encoding (as DecideEncoding decided it, the mark included)
// and the line ends of its text, taken from text (bytes of an 8-bit encoding, or the decoded
// UTF-16; lines break at CR LF, a lone CR and a lone LF as the readers split them). A text
// without any line end is taken as LF.
TextFormat FindTextFormat(const FileEncoding& encoding, const std::string& codePage, std::string_view text);
TextFormat FindTextFormat(const FileEncoding& encoding, const std::string& codePage, std::u16string_view text);

// A hash of one line's text, the same for its ASCII bytes and its UTF-16.
std::uint32_t LineTextHash(std::string_view line);
std::uint32_t LineTextHash(std::u16string_view line);

// A pane's text (lines ending with LF) as the bytes of a file in format: each LF written as the
// line's end (for a mixed format, the lines kept from the file keep theirs: those up to the
// first changed line and those after the last one; new lines take the file's most common
// end), the mark if the file had one, and no end after the last line when the file had none.
// Throws TextFileError naming the file when a character has no form in the file's code page.
std::string EncodeForFormat(const TextBuffer& text, const TextFormat& format, const std::string& fileName);

} // namespace core
