#include "core/files/Readers.h"

#include "core/files/DocumentImport.h"
#include "platform/WordDocument.h"

#include <cstring>
#include <memory>
#include <new>

namespace core {

namespace {

// the part of the bytes after their mark, kept as UTF-8 bytes that share the block when they
// are UTF-8 (checked while they are split); nothing otherwise
std::optional<LinedText> keptAsBytes(const SharedFileBytes& file, std::size_t markLength, const std::string& fileName)
{
    std::optional<LinedText> text = LinedText::IfUtf8(Utf8Text{file.block, file.View().substr(markLength)});
    CheckNotLost(file, fileName); // every byte has been read by now
    return text;
}

// the bytes decoded, given back before the text is split
LinedText decoded(SharedFileBytes&& file, const FileEncoding& encoding, const char* codePage,
                  const std::string& fileName)
{
    std::u16string text = DecodeText(file.View(), encoding, codePage, fileName);
    CheckNotLost(file, fileName);
    file = {};
    if (text.size() > UINT32_MAX)
        ThrowFileError(fileName, "the file is too large");
    return LinedText(std::move(text));
}

} // namespace

std::optional<LinedText> ReadComparedFile(const std::string& fileName, const char* codePage)
{
    try {
        std::optional<SharedFileBytes> file = ReadSharedFileBytesIfThere(fileName);
        if (!file)
            return std::nullopt;
        // the bytes after a UTF-8 mark as they are: no UTF-16 copy (the listing decodes the
        // lines it shows)
        const std::optional<FileEncoding> mark = FindByteOrderMark(file->View());
        if (mark && mark->encoding == TextEncoding::Utf8)
            if (std::optional<LinedText> text = keptAsBytes(*file, mark->markLength, fileName))
                return text;
        // (the bytes after a UTF-8 mark that are not UTF-8 are the decoder's error)
        const FileEncoding encoding =
            DecideEncoding(file->View(), mark, {codePage, Utf8Attempt::Never, false}, fileName);
        return decoded(std::move(*file), encoding, codePage, fileName);
    } catch (const std::bad_alloc&) {
        ThrowFileError(fileName, "not enough memory for its lines");
    }
}

LinedText ReadReportFile(const std::string& fileName, bool keepUtf8, const char* codePage)
{
    try {
        if (IsWordDocumentName(fileName) && platform::IsWordInstalled())
            return LinedText(ReadDocument(fileName).text);
        InputRules rules;
        rules.allowStreams = true;
        rules.mapLargeFiles = true; // velquist-diff's run ends soon after
        SharedFileBytes file = ReadSharedFileBytes(fileName, rules);
        const std::optional<FileEncoding> mark = FindByteOrderMark(file.View());
        if (keepUtf8 && (!mark || mark->encoding == TextEncoding::Utf8))
            if (std::optional<LinedText> text = keptAsBytes(file, mark ? mark->markLength : 0, fileName))
                return std::move(*text);
        // not UTF-8 (after a UTF-8 mark: the decoder's error), or not to be kept as bytes
        const FileEncoding encoding =
            DecideEncoding(file.View(), mark, {codePage, Utf8Attempt::ThenCodePage, false}, fileName);
        return decoded(std::move(file), encoding, codePage, fileName);
    } catch (const std::bad_alloc&) {
        ThrowFileError(fileName, "not enough memory for its lines");
    }
}

namespace {

// Splits units of size unitBytes (1 or 2, with bigEndian for 2) from offset on.
void splitLines(RawText& raw, std::size_t offset, std::size_t unitBytes, bool bigEndian)
{
    const auto* b = reinterpret_cast<const unsigned char*>(raw.bytes.data());
    offset = std::min(offset, raw.bytes.size());
    const std::size_t n = unitBytes == 1 ? raw.bytes.size() : offset + ((raw.bytes.size() - offset) & ~std::size_t(1));
    auto unit = [&](std::size_t i) -> unsigned {
        if (unitBytes == 1)
            return b[i];
        return bigEndian ? (unsigned(b[i]) << 8 | b[i + 1]) : (unsigned(b[i + 1]) << 8 | b[i]);
    };
    std::size_t start = offset;
    if (unitBytes == 1 && std::memchr(b + offset, '\r', n - offset) == nullptr) {
        // bytes without any CR: the library's search for LF
        for (const void* lf; (lf = std::memchr(b + start, '\n', n - start)) != nullptr;) {
            const auto i = static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - b);
            raw.lines.push_back({start, i, i + 1});
            start = i + 1;
        }
        if (start < n)
            raw.lines.push_back({start, n, n});
        if (!raw.lines.empty())
            raw.lines.front().start = 0;
        return;
    }
    for (std::size_t i = offset; i < n; i += unitBytes) {
        const unsigned c = unit(i);
        if (c != '\r' && c != '\n')
            continue;
        std::size_t end = i + unitBytes;
        if (c == '\r' && end < n && unit(end) == '\n')
            end += unitBytes;
        raw.lines.push_back({start, i, end});
        start = end;
        i = end - unitBytes;
    }
    if (start < n)
        raw.lines.push_back({start, n, n});
    if (!raw.lines.empty())
        raw.lines.front().start = 0; // the byte-order mark goes with the first line
}

} // namespace

RawText SplitRawText(std::string bytes, const FileEncoding& encoding)
{
    RawText raw;
    raw.bytes = std::move(bytes);
    switch (encoding.encoding) {
    case TextEncoding::Utf16LE:
        raw.utf16LE = true;
        splitLines(raw, encoding.markLength, 2, false);
        break;
    case TextEncoding::Utf16BE:
        splitLines(raw, encoding.markLength, 2, true);
        break;
    default:
        splitLines(raw, encoding.markLength, 1, false);
        break;
    }
    return raw;
}

RawText SplitRawText(std::string bytes)
{
    const FileEncoding encoding = FindByteOrderMark(bytes).value_or(FileEncoding{});
    return SplitRawText(std::move(bytes), encoding);
}

RawFile ReadPatchFile(const std::string& fileName, const char* codePage)
{
    try {
        InputRules rules;
        rules.allowStreams = true;
        rules.mapLargeFiles = true; // velquist-diff's run ends soon after
        RawFile file;
        const SharedFileBytes bytes = ReadSharedFileBytes(fileName, rules);
        const std::optional<FileEncoding> mark = FindByteOrderMark(bytes.View());
        FileEncoding encoding;
        std::optional<LinedText> utf8;
        // UTF-8 is compared as its bytes, which the text shares with the file's
        if (!mark || mark->encoding == TextEncoding::Utf8)
            utf8 = keptAsBytes(bytes, mark ? mark->markLength : 0, fileName);
        if (utf8) {
            encoding = {TextEncoding::Utf8, mark ? mark->markLength : 0};
            file.text = std::move(*utf8);
        } else {
            encoding = DecideEncoding(bytes.View(), mark, {codePage, Utf8Attempt::ThenCodePage, true}, fileName);
            file.text = LinedText(DecodeText(bytes.View(), encoding, codePage, fileName));
            CheckNotLost(bytes, fileName);
        }
        // the patch's own copy of the bytes
        file.raw = SplitRawText(std::string(bytes.View()), encoding);
        if (file.raw.lines.size() != file.text.Count())
            ThrowFileError(fileName, "its lines could not be found in its bytes");
        return file;
    } catch (const std::bad_alloc&) {
        ThrowFileError(fileName, "not enough memory for its lines");
    }
}

} // namespace core
