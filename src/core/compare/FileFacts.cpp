#include "core/compare/FileFacts.h"

#include "core/files/TextFile.h"
#include "core/files/TextFormat.h"

#include <fstream>

namespace core {

namespace {
constexpr std::size_t MostBytes = 64u << 20;
}

FileFacts DescribeBytes(std::string_view b, bool whole, std::string_view lastBytes)
{
    FileFacts f;
    std::size_t start = 0, unit = 1;
    bool bigEndian = false;
    if (const std::optional<FileEncoding> mark = FindByteOrderMark(b)) {
        f.bom = true;
        start = mark->markLength;
        if (mark->encoding == TextEncoding::Utf8) {
            f.encoding = "UTF-8";
        } else {
            bigEndian = mark->encoding == TextEncoding::Utf16BE;
            f.encoding = bigEndian ? "UTF-16 BE" : "UTF-16 LE";
            unit = 2;
        }
    } else {
        // a part cut off in the middle of a character is still UTF-8
        std::string_view text = b;
        if (!whole)
            while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0x80))
                text.remove_suffix(1);
        f.encoding = IsValidUtf8(text) ? "UTF-8" : "ANSI";
    }
    auto at = [&](std::string_view s, std::size_t i) -> unsigned {
        if (unit == 1)
            return static_cast<unsigned char>(s[i]);
        const auto hi = static_cast<unsigned char>(s[bigEndian ? i : i + 1]);
        const auto lo = static_cast<unsigned char>(s[bigEndian ? i + 1 : i]);
        return hi << 8 | lo;
    };
    std::size_t lf = 0, crlf = 0, cr = 0;
    const std::size_t end = start + (b.size() - start) / unit * unit;
    for (std::size_t i = start; i < end; i += unit) {
        const unsigned c = at(b, i);
        if (c == '\n') {
            ++lf;
        } else if (c == '\r') {
            if (i + unit < end && at(b, i + unit) == '\n') {
                ++crlf;
                i += unit;
            } else {
                ++cr;
            }
        }
    }
    const int kinds = (lf > 0) + (crlf > 0) + (cr > 0);
    f.lineEnds = kinds > 1 ? "mixed" : lf ? "LF" : crlf ? "CR LF" : cr ? "CR" : "none";
    const std::string_view tail = whole ? b.substr(start) : lastBytes;
    if (tail.size() >= unit) {
        const unsigned last = at(tail, (tail.size() / unit - 1) * unit);
        f.finalLineEnd = last == '\n' || last == '\r';
    }
    return f;
}

bool DescribeFile(const std::string& fileName, FileFacts& facts)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return false;
    std::string head(MostBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad())
        return false;
    const bool whole = head.size() < MostBytes || in.peek() == std::char_traits<char>::eof();
    std::string tail;
    if (!whole) {
        in.clear();
        in.seekg(-4, std::ios::end);
        tail.resize(4);
        in.read(tail.data(), 4);
        tail.resize(static_cast<std::size_t>(in.gcount()));
    }
    facts = DescribeBytes(head, whole, tail);
    return true;
}

FileFacts FactsOfFormat(const TextFormat& format)
{
    FileFacts f;
    static const char* const encodings[] = {"UTF-8", "UTF-16 LE", "UTF-16 BE", "ANSI"};
    f.encoding = encodings[static_cast<int>(format.encoding)];
    f.bom = format.byteOrderMark;
    static const char* const ends[] = {"LF", "CR LF", "CR"};
    f.lineEnds = format.mixed ? "mixed" : ends[static_cast<int>(format.lineEnd)];
    f.finalLineEnd = format.finalLineEnd;
    return f;
}

std::vector<std::string> FactsThatDiffer(const FileFacts& a, const FileFacts& b)
{
    std::vector<std::string> sides(2);
    auto add = [&](const std::string& x, const std::string& y) {
        for (int s = 0; s < 2; ++s) {
            if (!sides[s].empty())
                sides[s] += ", ";
            sides[s] += s == 0 ? x : y;
        }
    };
    if (a.encoding != b.encoding || a.bom != b.bom)
        add(a.encoding + (a.bom ? " with BOM" : ", no BOM"), b.encoding + (b.bom ? " with BOM" : ", no BOM"));
    if (a.lineEnds != b.lineEnds)
        add("line ends " + a.lineEnds, "line ends " + b.lineEnds);
    if (a.finalLineEnd != b.finalLineEnd)
        add(a.finalLineEnd ? "final line end" : "no final line end",
            b.finalLineEnd ? "final line end" : "no final line end");
    if (sides[0].empty())
        return {};
    return sides;
}

} // namespace core
