#include "core/files/DocumentImport.h"

#include "platform/CodePage.h"
#include "platform/WordDocument.h"

#include <cstdint>
#include <cstring>

namespace core {

bool IsWordDocumentName(const std::string& fileName)
{
    const auto slash = fileName.find_last_of('/');
    const std::string last = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const auto dot = last.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = last.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext == ".doc" || ext == ".docx";
}

DecodedText ReadDocument(const std::string& fileName, const InputRules& rules)
{
    return ReadDocument(fileName, rules, nullptr);
}

DecodedText ReadDocument(const std::string& fileName, const InputRules& rules, const std::atomic<bool>* cancel)
{
    if (IsWordDocumentName(fileName) && platform::IsWordInstalled()) {
        DecodedText result;
        result.text = platform::WordDocToText(fileName, platform::WordTimeoutMs, rules.maxBytes, cancel);
        // the document's text ends at a NUL, if it holds one
        if (const auto nul = result.text.find(u'\0'); nul != std::u16string::npos)
            result.text.resize(nul);
        return result;
    }
    return ReadTextFileAuto(fileName, platform::AnsiCodePage().c_str(), Utf8Attempt::ThenCodePage, rules);
}

std::optional<FileBlock> FileToAsciiText(const std::string& fileName)
{
    if (IsWordDocumentName(fileName))
        return std::nullopt;
    FileBlock file = ReadFileBlock(fileName);
    char* const text = file.data.get();
    std::size_t from = 0;
    if (file.size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
        from = 3;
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
        return std::nullopt;
    // in place: the mark dropped, CR LF and a lone CR become LF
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
        text[file.size++] = '\n'; // the last line is ended too (the block has a byte to spare)
    return file;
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
        // in place: CR LF and a lone CR become LF, and the last line is ended too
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
