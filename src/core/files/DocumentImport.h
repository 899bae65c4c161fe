#pragma once

#include "core/files/TextFile.h"
#include "core/files/TextFormat.h"

#include <atomic>
#include <optional>
#include <string>

namespace core {

// The text of a file as it is loaded into a pane or compared: Word documents (".doc", ".docx",
// in any letter case), OpenDocument text, RTF and HTML through the converter when one is
// installed, PDF files through Poppler; everything else (and those documents without a
// converter) as a text file: a byte-order mark decides, else UTF-8 when
// valid, else the user's ANSI code page. Only a regular file is read unless rules allow
// streams; at most rules.maxBytes of text. A NUL is a character like any other. Throws naming
// the file.
DecodedText ReadDocument(const std::string& fileName, const InputRules& rules = {});
// The same, given up when *cancel is set: a Word document's conversion then ends at once and
// platform::ConversionCancelled is thrown (a text file is read whole).
DecodedText ReadDocument(const std::string& fileName, const InputRules& rules, const std::atomic<bool>* cancel);

// The document's lines, each followed by lineEnd (CR LF unless asked otherwise); empty for a
// file without lines.
std::u16string FileToText(const std::string& fileName, std::u16string_view lineEnd = u"\r\n");
// The same, given up when *cancel is set, as ReadDocument.
std::u16string FileToText(const std::string& fileName, std::u16string_view lineEnd, const std::atomic<bool>* cancel);

// The same with LF as the line end, in one byte a character, for a text file of ASCII characters
// alone (after a UTF-8 mark, which is dropped): no UTF-16 copy. Nothing for a Word document's
// name or a file with any other byte; FileToText then reads it. Throws as FileToText does.
std::optional<FileBlock> FileToAsciiText(const std::string& fileName);

// A file as a pane loads it (Load..., a drop, the command line), read once: a text file of
// ASCII alone as FileToAsciiText gives it (ascii), anything else as FileToText(fileName, u"\n")
// gives it (text), and how a text file was written (format; nothing for a document, whose
// text cannot be saved back into it). Throws as FileToText does.
struct PaneFileText {
    std::optional<FileBlock> ascii;
    std::u16string text;
    std::optional<TextFormat> format;
};
PaneFileText ReadPaneFile(const std::string& fileName);

// Whether a file name marks a Word document: its extension, lower-cased (A-Z only), is
// exactly ".doc" or ".docx".
bool IsWordDocumentName(const std::string& fileName);
// Whether it marks a document that the converter turns into text: a Word document, or
// OpenDocument text (".odt"), RTF (".rtf") or HTML (".html", ".htm").
bool IsConvertedDocumentName(const std::string& fileName);
// Whether it marks a PDF file (".pdf"), read through Poppler.
bool IsPdfName(const std::string& fileName);
// either of the two: a file whose text is not its bytes
bool IsDocumentName(const std::string& fileName);

} // namespace core
