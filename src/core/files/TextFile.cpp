#include "core/files/TextFile.h"

#include "platform/CodePage.h"

#include "platform/FileAccess.h"
#include "platform/LargePages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

namespace core {

namespace {

constexpr std::size_t ChunkSize = 1 << 20;

[[noreturn]] void fail(const std::string& fileName, int err)
{
    throw TextFileError(fileName + ": " + std::strerror(err));
}

std::string byteCount(std::uint64_t n)
{
    std::string digits = std::to_string(n);
    for (auto i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<std::size_t>(i), ",");
    return digits;
}

// An opened input that counts what it reads against the rules' limit.
class Input {
public:
    // notRegularIsError false: what is not a regular file is left closed (IsOpen() false)
    Input(const std::string& fileName, const InputRules& rules, bool notRegularIsError = true)
        : FName(fileName), FMax(rules.maxBytes)
    {
        switch (FFile.Open(fileName, rules.allowStreams, rules.followLinks)) {
        case platform::InputFile::Opened::Ok:
            break;
        case platform::InputFile::Opened::NotRegular:
            if (!notRegularIsError) {
                FOpen = false;
                return;
            }
            throw TextFileError(fileName +
                                (rules.allowStreams ? ": a device, not a file or a pipe" : ": not a regular file"));
        case platform::InputFile::Opened::Failed:
            fail(fileName, FFile.Error());
        }
        if (FFile.IsRegular() && FFile.Size() > FMax)
            throw TextFileError(fileName + ": too large (" + byteCount(FFile.Size()) + " bytes; at most " +
                                byteCount(FMax) + " can be read)");
    }
    bool IsOpen() const { return FOpen; }
    // the size of a regular file, 0 for a stream
    std::size_t SizeHint() const { return static_cast<std::size_t>(FFile.Size()); }

    // Fills buf with up to size bytes (fewer only at the end); 0 at the end.
    std::size_t Read(char* buf, std::size_t size)
    {
        // never a byte past the first one beyond the limit: an endless input stops there
        if (FMax - std::min(FTotal, FMax) < size)
            size = static_cast<std::size_t>(FMax - std::min(FTotal, FMax) + 1);
        std::size_t got = 0;
        while (got < size) {
            const std::ptrdiff_t n = FFile.Read(buf + got, size - got);
            if (n < 0)
                fail(FName, FFile.Error());
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        FTotal += got;
        if (FTotal > FMax)
            throw TextFileError(FName + ": too large (more than " + byteCount(FMax) + " bytes)");
        return got;
    }

private:
    const std::string& FName;
    std::uint64_t FMax;
    std::uint64_t FTotal = 0;
    bool FOpen = true;
    platform::InputFile FFile;
};

// Strict UTF-8, scanned and (with Write) decoded into o, which has room for n code units:
// returns how many bytes of in were consumed (a sequence cut at the end is left for the next
// call unless final), or npos on an invalid sequence; produced says how many units were written.
template <bool Write>
std::size_t scanUtf8(const unsigned char* in, std::size_t n, char16_t* const start, bool final, std::size_t& produced)
{
    char16_t* o = start;
    std::size_t i = 0;
    auto finish = [&](std::size_t consumed) {
        produced = static_cast<std::size_t>(o - start);
        return consumed;
    };
    while (i < n) {
        if constexpr (!Write) {
            // checking only: plain ASCII 32 bytes at a time
            while (i + 32 <= n) {
                std::uint64_t w[4];
                std::memcpy(w, in + i, 32);
                if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ull)
                    break;
                i += 32;
            }
        }
        // plain ASCII, eight bytes at a time
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, in + i, 8);
            if (w & 0x8080808080808080ull)
                break;
            if constexpr (Write) {
                for (int k = 0; k < 8; ++k)
                    o[k] = static_cast<char16_t>(in[i + k]);
                o += 8;
            }
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned c = in[i];
        if (c < 0x80) {
            if constexpr (Write)
                *o++ = static_cast<char16_t>(c);
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return finish(std::string::npos);
        }
        std::size_t k = 1;
        for (; k < len && i + k < n; ++k) {
            const unsigned t = in[i + k];
            if (t < (k == 1 ? lo : 0x80u) || t > (k == 1 ? hi : 0xBFu))
                return finish(std::string::npos);
            cp = (cp << 6) | (t & 0x3F);
        }
        if (k < len) // cut off by the end of the chunk
            return finish(final ? std::string::npos : i);
        if constexpr (Write) {
            if (cp >= 0x10000) {
                cp -= 0x10000;
                *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
                *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            } else {
                *o++ = static_cast<char16_t>(cp);
            }
        }
        i += len;
    }
    return finish(i);
}

// Incremental strict UTF-8 decoder, appending to out: returns how many bytes of in were consumed
// (a sequence cut at the end of a chunk is left for the next one), or npos on an invalid
// sequence. It decodes piece by piece through a small buffer and appends, so out is written
// once (a resize would fill it with zeros first).
std::size_t decodeUtf8Chunk(const unsigned char* in, std::size_t n, std::u16string& out, bool final)
{
    constexpr std::size_t Piece = 16384;
    char16_t piece[Piece]; // never more code units than bytes
    std::size_t i = 0;
    while (i < n) {
        const std::size_t take = std::min(n - i, Piece);
        const bool last = i + take == n;
        std::size_t produced = 0;
        const std::size_t used = scanUtf8<true>(in + i, take, piece, final && last, produced);
        if (used == std::string::npos)
            return used;
        out.append(piece, produced);
        i += used;
        if (used < take && last) // a sequence cut off by the end of the chunk
            break;
    }
    return i;
}

void decodeUtf16Chunk(const unsigned char* in, std::size_t n, bool bigEndian, std::u16string& out)
{
    for (std::size_t i = 0; i + 1 < n; i += 2)
        out.push_back(bigEndian ? static_cast<char16_t>((in[i] << 8) | in[i + 1])
                                : static_cast<char16_t>(in[i] | (in[i + 1] << 8)));
}

// A code page through the system's converter; every byte decodes.
void decodeWithIconv(const std::string& bytes, const char* codePage, std::u16string& out, const std::string& fileName)
{
    if (!platform::DecodeCodePage(bytes, codePage, out))
        throw TextFileError(fileName + ": the code page " + codePage + " is not available");
}

template <class Char> std::vector<LineSpan> splitLineSpans(std::basic_string_view<Char> text)
{
    if (text.size() > UINT32_MAX)
        throw std::length_error("a text of more than 4 Gi characters");
    std::vector<LineSpan> spans;
    platform::ReserveLarge(spans, text.size() / 32 + 16); // a guess; typical lines are longer
    ForEachLine(text, [&](std::size_t start, std::size_t size) {
        spans.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(size)});
    });
    return spans;
}

} // namespace

bool DecodeUtf8(std::string_view bytes, std::u16string& out)
{
    out.clear();
    out.reserve(bytes.size());
    platform::AdviseLargePages(out.data(), out.capacity() * sizeof(char16_t));
    return decodeUtf8Chunk(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out, true) ==
           bytes.size();
}

void EncodeUtf8(std::u16string_view text, std::string& out)
{
    // plain ASCII straight into place, eight units at a time while they are all ASCII
    const std::size_t base = out.size();
    const std::size_t n = text.size();
    out.resize(base + n);
    char* const o = out.data() + base;
    const char16_t* const t = text.data();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        char16_t any = 0;
        for (int k = 0; k < 8; ++k)
            any |= t[i + k];
        if (any >= 0x80)
            break;
        for (int k = 0; k < 8; ++k)
            o[i + k] = static_cast<char>(t[i + k]);
    }
    for (; i < n && t[i] < 0x80; ++i)
        o[i] = static_cast<char>(t[i]);
    out.resize(base + i);
    char buf[4];
    for (const char16_t *u = t + i, *end = t + n; u < end;) {
        if (*u < 0x80)
            out.push_back(static_cast<char>(*u++));
        else
            out.append(buf, static_cast<std::size_t>(EncodeUtf8Char(u, end, buf) - buf));
    }
}

char* EncodeUtf8Char(const char16_t*& t, const char16_t* end, char* o)
{
    std::uint32_t c = *t++;
    if (c >= 0xD800 && c <= 0xDBFF && t < end && *t >= 0xDC00 && *t <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (*t - 0xDC00);
        ++t;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = 0xFFFD; // a lone surrogate has no UTF-8 form
    }
    if (c < 0x80) {
        *o++ = static_cast<char>(c);
        return o;
    }
    if (c < 0x800) {
        *o++ = static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
        *o++ = static_cast<char>(0xE0 | (c >> 12));
        *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
        *o++ = static_cast<char>(0xF0 | (c >> 18));
        *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
    return o;
}

namespace {

[[noreturn]] void OutOfMemory(const std::string& fileName)
{
    throw TextFileError(fileName + ": not enough memory to read it");
}

struct ByteOrderMark {
    TextEncoding encoding;
    std::size_t length;
};

// the byte-order mark that starts data, if any
std::optional<ByteOrderMark> FindByteOrderMark(const unsigned char* data, std::size_t size)
{
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        return ByteOrderMark{TextEncoding::Utf8, 3};
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE)
        return ByteOrderMark{TextEncoding::Utf16LE, 2};
    if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF)
        return ByteOrderMark{TextEncoding::Utf16BE, 2};
    return std::nullopt;
}

} // namespace

DecodedText ReadTextFile(const std::string& fileName, TextEncoding encoding, const char* codePage)
{
    return ReadTextFileAuto(fileName, codePage,
                            encoding == TextEncoding::Utf8 ? Utf8Attempt::Only : Utf8Attempt::Never);
}

std::string ReadFileBytes(const std::string& fileName, const InputRules& rules)
{
    try {
        Input in(fileName, rules);
        std::string bytes;
        bytes.reserve(in.SizeHint() + ChunkSize);
        std::size_t size = 0;
        for (;;) {
            bytes.resize(size + ChunkSize);
            const std::size_t got = in.Read(bytes.data() + size, ChunkSize);
            size += got;
            if (got < ChunkSize)
                break;
        }
        bytes.resize(size);
        return bytes;
    } catch (const std::bad_alloc&) {
        OutOfMemory(fileName);
    }
}

FileBlock ReadFileBlock(const std::string& fileName, const InputRules& rules)
{
    try {
        Input in(fileName, rules);
        // the file's size and a byte more, to notice a file that grew since
        std::size_t capacity = in.SizeHint() + 1;
        FileBlock block{platform::AllocateLargeArray<char>(capacity), 0};
        platform::PrepareBlock(block.data.get(), capacity);
        block.size = in.Read(block.data.get(), capacity);
        while (block.size == capacity) {
            platform::LargeArray<char> larger = platform::AllocateLargeArray<char>(capacity * 2);
            std::memcpy(larger.get(), block.data.get(), block.size);
            block.data = std::move(larger);
            capacity *= 2;
            block.size += in.Read(block.data.get() + block.size, capacity - block.size);
        }
        return block;
    } catch (const std::bad_alloc&) {
        OutOfMemory(fileName);
    }
}

bool IsValidUtf8(std::string_view bytes)
{
    std::size_t produced = 0;
    return scanUtf8<false>(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr, true,
                           produced) == bytes.size();
}

namespace {

const char* const NoMapping = ": No mapping for the Unicode character exists in the target multi-byte code page";

} // namespace

std::optional<Utf8Text> ReadUtf8File(const std::string& fileName, std::uint64_t maxBytes)
{
    try {
        InputRules rules;
        rules.maxBytes = maxBytes;
        // without streams, anything but a regular file is only looked at, never opened
        Input in(fileName, rules, false);
        if (!in.IsOpen())
            return std::nullopt;
        // one block of the file's size, and a byte more to notice a file that grew since; in
        // large pages, its pages made ready in one call
        auto allocate = [](std::size_t bytes) {
            std::shared_ptr<char[]> block(static_cast<char*>(platform::AllocateLarge(bytes)),
                                          platform::LargeMemoryDeleter{bytes});
            platform::PrepareBlock(block.get(), bytes);
            return block;
        };
        std::size_t capacity = in.SizeHint() + 1;
        std::shared_ptr<char[]> block = allocate(capacity);
        std::size_t size = in.Read(block.get(), capacity);
        while (size == capacity) {
            std::shared_ptr<char[]> larger = allocate(capacity * 2);
            std::memcpy(larger.get(), block.get(), size);
            block = std::move(larger);
            capacity *= 2;
            size += in.Read(block.get() + size, capacity - size);
        }
        const auto mark = FindByteOrderMark(reinterpret_cast<const unsigned char*>(block.get()), size);
        if (mark && mark->encoding == TextEncoding::Utf8) {
            const std::string_view bytes(block.get() + 3, size - 3);
            if (!IsValidUtf8(bytes))
                throw TextFileError(fileName + NoMapping);
            return Utf8Text{std::move(block), bytes};
        }
        if (mark)
            return std::nullopt; // UTF-16
        const std::string_view bytes(block.get(), size);
        if (!IsValidUtf8(bytes))
            return std::nullopt;
        return Utf8Text{std::move(block), bytes};
    } catch (const std::bad_alloc&) {
        OutOfMemory(fileName);
    }
}

namespace {

DecodedText readTextFile(const std::string& fileName, const char* codePage, Utf8Attempt attempt,
                         const InputRules& rules)
{
    DecodedText result;
    Input in(fileName, rules);
    const std::size_t size = in.SizeHint();
    std::string buf(ChunkSize + 4, '\0');
    std::string bytes;     // for the code page: everything read
    std::size_t carry = 0; // bytes of a cut-off sequence kept from the previous chunk
    bool first = true;
    bool marked = false; // a byte-order mark chose the encoding

    for (;;) {
        const std::size_t got = in.Read(buf.data() + carry, ChunkSize);
        std::size_t n = carry + got;
        std::size_t start = 0;
        const auto* data = reinterpret_cast<const unsigned char*>(buf.data());
        if (first) {
            first = false;
            if (const auto mark = FindByteOrderMark(data, n)) {
                result.encoding = mark->encoding;
                start = mark->length;
                marked = true;
            }
            if (!marked && attempt == Utf8Attempt::Never) {
                bytes.reserve(size);
            } else {
                result.text.reserve(size);
                platform::AdviseLargePages(result.text.data(), result.text.capacity() * sizeof(char16_t));
            }
        }
        if (!marked && attempt == Utf8Attempt::Never) { // everything goes to the code page
            bytes.append(buf.data(), n);
            if (got == 0)
                break;
            continue;
        }
        const bool final = got == 0;
        if (result.encoding == TextEncoding::Utf8) {
            const std::size_t before = result.text.size();
            const std::size_t used = decodeUtf8Chunk(data + start, n - start, result.text, final);
            if (used == std::string::npos) {
                if (marked || attempt == Utf8Attempt::Only) // e.g. a UTF-8 mark with invalid bytes after it
                    throw TextFileError(fileName + NoMapping);
                // Not UTF-8: all of it goes to the code page. What was decoded before this chunk
                // gives back its bytes exactly (strict UTF-8 has one form per character), so
                // nothing is read twice.
                result.text.resize(before);
                bytes.reserve(std::max(size, before + n));
                EncodeUtf8(result.text, bytes);
                std::u16string().swap(result.text);
                bytes.append(buf.data(), n);
                if (!final)
                    for (std::size_t more; (more = in.Read(buf.data(), ChunkSize)) > 0;)
                        bytes.append(buf.data(), more);
                break;
            }
            carry = n - start - used;
            std::memmove(buf.data(), buf.data() + start + used, carry);
        } else {
            const std::size_t even = (n - start) & ~std::size_t(1);
            decodeUtf16Chunk(data + start, even, result.encoding == TextEncoding::Utf16BE, result.text);
            carry = final ? 0 : n - start - even;
            std::memmove(buf.data(), buf.data() + start + even, carry);
        }
        if (final)
            return result;
    }

    result.encoding = TextEncoding::Ansi;
    std::string().swap(buf);
    decodeWithIconv(bytes, codePage, result.text, fileName);
    return result;
}

} // namespace

DecodedText ReadTextFileAuto(const std::string& fileName, const char* codePage, Utf8Attempt attempt,
                             const InputRules& rules)
{
    try {
        return readTextFile(fileName, codePage, attempt, rules);
    } catch (const std::bad_alloc&) {
        OutOfMemory(fileName);
    }
}

std::vector<std::u16string_view> SplitLines(std::u16string_view text)
{
    std::vector<std::u16string_view> lines;
    lines.reserve(text.size() / 32 + 16); // a guess; typical lines are longer
    ForEachLine(text, [&](std::size_t start, std::size_t size) { lines.push_back(text.substr(start, size)); });
    return lines;
}

std::vector<LineSpan> SplitLineSpans(std::u16string_view text)
{
    return splitLineSpans(text);
}

std::vector<LineSpan> SplitLineSpans(std::string_view bytes)
{
    return splitLineSpans(bytes);
}

QStringList SplitTextLines(QStringView text)
{
    QStringList lines;
    for (const std::u16string_view line : SplitLines(std::u16string_view(
             reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()))))
        lines << QString(reinterpret_cast<const QChar*>(line.data()), static_cast<qsizetype>(line.size()));
    return lines;
}

QString TrimBlanks(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace core
