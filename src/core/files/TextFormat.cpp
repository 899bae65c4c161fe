/*
 * Works out how a text file was written and turns an edited text back into bytes of that form. One
 * scan counts the three kinds of line end; only when more than one kind occurs does a second scan
 * record each line's end and a hash of its text. On saving, the edited lines are matched against
 * those hashes from the top and from the bottom, so unchanged lines there get their own ends back.
 * The result is built in UTF-16, line ends included, and encoded as the last step.
 */
#include "core/files/TextFormat.h"

#include "core/files/Utf8.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <array>

namespace core {

namespace {

// Each unit goes in as two bytes, low then high, so "A" hashes alike as char and as char16_t:
// 0x41, then 0. A non-ASCII character has different units in UTF-8 and UTF-16, so such hashes are
// not comparable.
template <class Char> std::uint32_t hashUnits(std::basic_string_view<Char> line)
{
    // FNV-1a over the code units' values
    std::uint32_t h = 2166136261u;
    for (const Char c : line) {
        // Made unsigned first: a negative char would be sign-extended and fill the bits that unit
        // >> 8 takes.
        const auto unit = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(c));
        h = (h ^ (unit & 0xFF)) * 16777619u;
        h = (h ^ (unit >> 8)) * 16777619u;
    }
    return h;
}

template <class Char>
TextFormat findFormat(const FileEncoding& encoding, const std::string& codePage, std::basic_string_view<Char> text)
{
    TextFormat format;
    format.encoding = encoding.encoding;
    format.codePage = encoding.encoding == TextEncoding::Ansi ? codePage : std::string();
    format.byteOrderMark = encoding.markLength > 0;
    // each line break: where its line starts and ends, and how it ends
    auto forEachEnd = [&text](auto onEnd) {
        const std::size_t n = text.size();
        std::size_t start = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const Char c = text[i];
            if (c > Char('\r') || (c != Char('\r') && c != Char('\n')))
                continue;
            FileLineEnd end = FileLineEnd::Lf;
            const std::size_t lineEnd = i;
            if (c == Char('\r')) {
                end = FileLineEnd::Cr;
                if (i + 1 < n && text[i + 1] == Char('\n')) {
                    end = FileLineEnd::CrLf;
                    // The LF belongs to this end and must not be counted again as its own.
                    ++i;
                }
            }
            onEnd(start, lineEnd, end);
            start = i + 1;
        }
        // Where the text after the last break starts; equal to text.size() when nothing follows
        // it.
        return start;
    };
    std::array<std::size_t, 3> counts{};
    const std::size_t rest =
        forEachEnd([&counts](std::size_t, std::size_t, FileLineEnd end) { ++counts[static_cast<std::size_t>(end)]; });
    format.finalLineEnd = rest == text.size(); // an empty text too: nothing is added to it
    const auto most = std::max_element(counts.begin(), counts.end());
    // The counts are indexed by FileLineEnd, so the position is the kind. On a tie max_element
    // returns the first: Lf, then CrLf, then Cr.
    format.lineEnd = *most == 0 ? FileLineEnd::Lf : static_cast<FileLineEnd>(most - counts.begin());
    // Mixed means at least two counts are not zero: {1, 2, 0} is mixed with CrLf as the common
    // end, {5, 0, 0} is not.
    format.mixed = std::count(counts.begin(), counts.end(), std::size_t(0)) < 2;
    if (format.mixed) {
        // only now each line's own end and text (a file of one style needs neither)
        forEachEnd([&](std::size_t start, std::size_t lineEnd, FileLineEnd end) {
            // ends and hashes must grow together, as EncodeForFormat indexes both by the size of
            // ends.
            format.ends.push_back(end);
            format.hashes.push_back(hashUnits(text.substr(start, lineEnd - start)));
        });
        if (!format.finalLineEnd) {
            format.hashes.push_back(hashUnits(text.substr(rest))); // the pane ends this line too
            format.ends.push_back(format.lineEnd);                 // only if lines come after it
        }
    }
    return format;
}

void appendEnd(std::u16string& out, FileLineEnd end)
{
    switch (end) {
    case FileLineEnd::Lf:
        out.push_back(u'\n');
        break;
    case FileLineEnd::CrLf:
        out.append(u"\r\n");
        break;
    case FileLineEnd::Cr:
        out.push_back(u'\r');
        break;
    }
}

} // namespace

TextFormat FindTextFormat(const FileEncoding& encoding, const std::string& codePage, std::string_view text)
{
    return findFormat(encoding, codePage, text);
}

TextFormat FindTextFormat(const FileEncoding& encoding, const std::string& codePage, std::u16string_view text)
{
    return findFormat(encoding, codePage, text);
}

std::uint32_t LineTextHash(std::string_view line)
{
    return hashUnits(line);
}

std::uint32_t LineTextHash(std::u16string_view line)
{
    return hashUnits(line);
}

std::string EncodeForFormat(const TextBuffer& text, const TextFormat& format, const std::string& fileName)
{
    // the pane's lines: those ended by an LF, and the rest after the last LF (empty when the
    // text ends with one)
    const std::u16string whole = text.Text(0, text.Size());
    const std::u16string_view all(whole);
    std::vector<std::u16string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t lf = all.find(u'\n', start);
        if (lf == std::u16string_view::npos) {
            lines.push_back(all.substr(start));
            break;
        }
        lines.push_back(all.substr(start, lf - start));
        start = lf + 1;
    }
    // lines holds at least one element, so this cannot wrap; an empty text gives 0 and gets no
    // end.
    const std::size_t ended = lines.size() - 1; // lines with an LF after them

    // a mixed file's lines that are still there: those before the first line that changed and
    // after the last one
    std::size_t prefix = 0, suffix = 0;
    if (format.mixed) {
        const std::size_t old = format.ends.size();
        const std::size_t most = std::min(old, ended);
        while (prefix < most && LineTextHash(lines[prefix]) == format.hashes[prefix])
            ++prefix;
        // The limit most - prefix keeps a line from being matched from both sides when equal lines
        // repeat.
        while (suffix < most - prefix && LineTextHash(lines[ended - 1 - suffix]) == format.hashes[old - 1 - suffix])
            ++suffix;
    }
    auto endOf = [&](std::size_t line) {
        if (!format.mixed)
            return format.lineEnd;
        if (line < prefix)
            return format.ends[line];
        if (line >= ended - suffix)
            return format.ends[format.ends.size() - (ended - line)];
        return format.lineEnd;
    };

    std::u16string out;
    out.reserve(whole.size() + whole.size() / 16 + 2);
    // Only one end is held back: without a final end in the file, "a\nb\n" is written as "a\nb",
    // and "a\nb\n\n" keeps its first two.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out.append(lines[i]);
        if (i == ended)
            break;
        // a file without an end after its last line gets none back
        if (i + 1 == ended && lines[ended].empty() && !format.finalLineEnd)
            break;
        appendEnd(out, endOf(i));
    }

    std::string bytes;
    switch (format.encoding) {
    case TextEncoding::Utf8:
        if (format.byteOrderMark)
            bytes = "\xEF\xBB\xBF";
        // Appends to bytes, so the mark stays in front.
        EncodeUtf8(out, bytes);
        break;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        const bool little = format.encoding == TextEncoding::Utf16LE;
        bytes.reserve(2 * out.size() + 2);
        auto unit = [&bytes, little](char16_t c) {
            const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
            bytes.push_back(little ? lo : hi);
            bytes.push_back(little ? hi : lo);
        };
        // The mark passes through unit as well, so its byte order follows the encoding.
        if (format.byteOrderMark)
            unit(u'\uFEFF');
        for (const char16_t c : out)
            unit(c);
        break;
    }
    case TextEncoding::Ansi: {
        std::size_t failedAt = 0;
        if (!platform::EncodeCodePage(out, format.codePage.c_str(), bytes, failedAt)) {
            // An index past the last unit names no character, so the code page itself is reported.
            if (failedAt >= out.size())
                ThrowFileError(fileName, "cannot be saved: the code page " + format.codePage + " is not available");
            std::string shown;
            // failedAt counts units of out, where line ends are already in place; a surrogate pair
            // there is shown as one character.
            const char16_t* t = out.data() + failedAt;
            char utf8[4];
            shown.assign(utf8, EncodeUtf8Char(t, out.data() + out.size(), utf8));
            ThrowFileError(fileName, "cannot be saved in its code page " + format.codePage + ": it has no \"" + shown +
                                         "\"; save it with the Save button, as UTF-8, instead");
        }
        break;
    }
    }
    return bytes;
}

} // namespace core
