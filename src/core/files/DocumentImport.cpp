#include "core/files/DocumentImport.h"

#include "platform/CodePage.h"
#include "platform/PdfDocument.h"
#include "platform/WordDocument.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace core {

namespace {

// the extension of a file name's last part, lower-cased (A-Z only), dot included; empty for none
std::string LowerExtension(const std::string& fileName)
{
    const auto slash = fileName.find_last_of('/');
    const std::string last = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const auto dot = last.find_last_of('.');
    if (dot == std::string::npos)
        return {};
    std::string ext = last.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

} // namespace

bool IsWordDocumentName(const std::string& fileName)
{
    const std::string ext = LowerExtension(fileName);
    return ext == ".doc" || ext == ".docx";
}

bool IsConvertedDocumentName(const std::string& fileName)
{
    const std::string ext = LowerExtension(fileName);
    return ext == ".doc" || ext == ".docx" || ext == ".odt" || ext == ".rtf" || ext == ".html" || ext == ".htm";
}

bool IsPdfName(const std::string& fileName)
{
    return LowerExtension(fileName) == ".pdf";
}

bool IsDocumentName(const std::string& fileName)
{
    return IsConvertedDocumentName(fileName) || IsPdfName(fileName);
}

DecodedText ReadDocument(const std::string& fileName, const InputRules& rules)
{
    return ReadDocument(fileName, rules, nullptr);
}

DecodedText ReadDocument(const std::string& fileName, const InputRules& rules, const std::atomic<bool>* cancel)
{
    if (IsConvertedDocumentName(fileName) && platform::IsWordInstalled()) {
        DecodedText result;
        result.text = platform::WordDocToText(fileName, platform::WordTimeoutMs, rules.maxBytes, cancel);
        return result;
    }
    if (IsPdfName(fileName) && platform::CanReadPdf()) {
        DecodedText result;
        result.text = platform::PdfToText(fileName, rules.maxBytes, cancel);
        return result;
    }
    return ReadDecodedFile(fileName, platform::AnsiCodePage().c_str(), Utf8Attempt::ThenCodePage, rules);
}

namespace {

// Whether a text file's bytes are ASCII alone after a UTF-8 mark (mark: its byte-order mark);
// then they become the pane's bytes in place: the mark dropped, CR LF and a lone CR become LF,
// the last line ended too.
bool MakeAsciiText(FileBlock& file, const std::optional<FileEncoding>& mark)
{
    char* const text = file.data.get();
    // a UTF-16 mark is no ASCII: its bytes are from 0x80 up
    const std::size_t from = mark && mark->encoding == TextEncoding::Utf8 ? mark->markLength : 0;
    // any byte from 0x80 up, eight at a time
    std::uint64_t high = 0;
    std::size_t i = from;
    for (; i + 8 <= file.size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + i, 8);
        high |= word;
    }
    for (; i < file.size; ++i)
        high |= static_cast<unsigned char>(text[i]);
    if (high & 0x8080808080808080u)
        return false;
    std::size_t out = 0;
    if (from > 0 || std::memchr(text, '\r', file.size) != nullptr) {
        for (std::size_t k = from; k < file.size; ++k) {
            char c = text[k];
            if (c == '\r') {
                c = '\n';
                if (k + 1 < file.size && text[k + 1] == '\n')
                    ++k;
            }
            text[out++] = c;
        }
        file.size = out;
    }
    if (file.size > 0 && text[file.size - 1] != '\n')
        text[file.size++] = '\n'; // the block has a byte to spare
    return true;
}

// In place: CR LF and a lone CR become LF, and the last line is ended too.
void EndLinesWithLf(std::u16string& text)
{
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'\r') {
            c = u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        }
        text[out++] = c;
    }
    text.resize(out);
    if (!text.empty() && text.back() != u'\n')
        text.push_back(u'\n');
}

} // namespace

std::optional<FileBlock> FileToAsciiText(const std::string& fileName)
{
    if (IsDocumentName(fileName))
        return std::nullopt;
    FileBlock file = ReadFileBlock(fileName);
    if (!MakeAsciiText(file, FindByteOrderMark(file.View())))
        return std::nullopt;
    return file;
}

PaneFileText ReadPaneFile(const std::string& fileName)
{
    PaneFileText read;
    if (IsDocumentName(fileName)) {
        read.text = FileToText(fileName, u"\n");
        return read;
    }
    FileBlock file = ReadFileBlock(fileName);
    const std::optional<FileEncoding> mark = FindByteOrderMark(file.View());
    const std::string codePage = platform::AnsiCodePage();
    // an ASCII text's line ends from its bytes, before they are made the pane's
    FileEncoding utf8;
    if (mark && mark->encoding == TextEncoding::Utf8)
        utf8 = *mark;
    TextFormat asciiFormat;
    if (!mark || mark->encoding == TextEncoding::Utf8)
        asciiFormat = FindTextFormat(utf8, codePage, file.View().substr(utf8.markLength));
    if (MakeAsciiText(file, mark)) {
        read.ascii = std::move(file);
        read.format = std::move(asciiFormat);
        return read;
    }
    // the same bytes decoded: the file is not read again
    try {
        const FileEncoding encoding =
            DecideEncoding(file.View(), mark, {codePage.c_str(), Utf8Attempt::ThenCodePage, false}, fileName);
        read.text = DecodeText(file.View(), encoding, codePage.c_str(), fileName);
        // from the decoded text, whose lines are those the pane gets (a mixed file's are hashed)
        read.format = FindTextFormat(encoding, codePage, read.text);
    } catch (const std::bad_alloc&) {
        ThrowFileError(fileName, "not enough memory to read it");
    }
    file = {};
    EndLinesWithLf(read.text);
    return read;
}

std::u16string FileToText(const std::string& fileName, std::u16string_view lineEnd)
{
    return FileToText(fileName, lineEnd, nullptr);
}

std::u16string FileToText(const std::string& fileName, std::u16string_view lineEnd, const std::atomic<bool>* cancel)
{
    DecodedText doc = ReadDocument(fileName, {}, cancel);
    std::u16string& text = doc.text;
    if (lineEnd == u"\n") {
        EndLinesWithLf(text);
        return std::move(text);
    }
    std::u16string joined;
    joined.reserve(text.size() + text.size() / 16 + 2);
    for (const auto line : SplitLines(text)) {
        joined.append(line);
        joined.append(lineEnd);
    }
    return joined;
}

} // namespace core
