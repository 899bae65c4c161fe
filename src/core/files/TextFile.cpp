/*
 * Reads whole inputs under a size limit, decides their encoding and decodes them to UTF-16 or
 * finds their lines. The read functions open an Input, which enforces the InputRules, and take its
 * bytes as a string, a large-page block or a mapping. DecideEncoding then picks an encoding from
 * the mark, the rules and a UTF-8 check, and DecodeText relies on that choice, including the mark
 * length to skip. Failures to open, read or decode, and lack of memory while reading, surface as a
 * TextFileError that begins with the file name.
 */
#include "core/files/TextFile.h"

#include "platform/CodePage.h"
#include "platform/FileAccess.h"
#include "platform/LargePages.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

namespace core {

void ThrowFileError(const std::string& fileName, std::string_view reason)
{
    std::string message = fileName;
    message += ": ";
    message += reason;
    throw TextFileError(message);
}

namespace {

constexpr std::size_t ChunkSize = 1 << 20;

[[noreturn]] void OutOfMemory(const std::string& fileName)
{
    ThrowFileError(fileName, "not enough memory to read it");
}

std::string byteCount(std::uint64_t n)
{
    // grouped in thousands: 1,234,567
    const std::string digits = std::to_string(n);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits is left: for 1234567 before index 1
        // (six left) and index 4 (three left), never at the front.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

// An opened input that counts what it reads against the rules' limit.
class Input {
public:
    // missingIsNothing: a file that is not there is left closed (IsOpen() false), no error
    Input(const std::string& fileName, const InputRules& rules, bool missingIsNothing = false)
        : FName(fileName), FMax(rules.maxBytes), FMapLarge(rules.mapLargeFiles)
    {
        switch (FFile.Open(fileName, rules.allowStreams, rules.followLinks)) {
        case platform::InputFile::Opened::Ok:
            break;
        case platform::InputFile::Opened::NotRegular:
            ThrowFileError(fileName, rules.allowStreams ? "a device, not a file or a pipe" : "not a regular file");
        case platform::InputFile::Opened::Failed:
            // Only ENOENT counts as not there; a file that exists but cannot be opened is still an
            // error. Callers that pass missingIsNothing must ask IsOpen() before they read.
            if (missingIsNothing && FFile.Error() == ENOENT) {
                FOpen = false;
                return;
            }
            ThrowFileError(fileName, std::strerror(FFile.Error()));
        }
        // Refuses a regular file by its size before anything is allocated for it. Streams, and
        // files that grow after this point, are caught by the running total in Read.
        if (FFile.IsRegular() && FFile.Size() > FMax)
            ThrowFileError(fileName, "too large (" + byteCount(FFile.Size()) + " bytes; at most " + byteCount(FMax) +
                                         " can be read)");
    }
    bool IsOpen() const { return FOpen; }
    // the size of a regular file, 0 for a stream
    std::size_t SizeHint() const { return static_cast<std::size_t>(FFile.Size()); }
    // the whole of a regular file of MapFileFrom bytes or more, mapped; null otherwise
    std::shared_ptr<const char[]> Map()
    {
        if (!FMapLarge || !FFile.IsRegular() || FFile.Size() < MapFileFrom)
            return nullptr;
        return platform::MapFileBytes(FFile.Descriptor(), SizeHint());
    }

    // Fills buf with up to size bytes (fewer only at the end); 0 at the end.
    std::size_t Read(char* buf, std::size_t size)
    {
        // never a byte past the first one beyond the limit: an endless input stops there
        if (FMax - std::min(FTotal, FMax) < size)
            size = static_cast<std::size_t>(FMax - std::min(FTotal, FMax) + 1);
        // With a limit of 10 and 8 bytes already read, a request for 100 is cut to 3: getting the
        // third proves the input too large, while getting 2 means it ended exactly at the limit.
        std::size_t got = 0;
        // A pipe may hand over less than was asked for, so reading goes on until the buffer is
        // full or the input ends. Callers depend on this: they take a short count as the end.
        while (got < size) {
            const std::ptrdiff_t n = FFile.Read(buf + got, size - got);
            if (n < 0)
                ThrowFileError(FName, std::strerror(FFile.Error()));
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        FTotal += got;
        // A request that was cut and then filled always ends here, so a short count that is
        // returned can only mean the end of the input.
        if (FTotal > FMax)
            ThrowFileError(FName, "too large (more than " + byteCount(FMax) + " bytes)");
        return got;
    }

private:
    // A reference, not a copy: the caller's string must outlive the Input.
    const std::string& FName;
    std::uint64_t FMax;
    bool FMapLarge;
    std::uint64_t FTotal = 0;
    bool FOpen = true;
    platform::InputFile FFile;
};

// The whole input in one block of large pages, its pages made ready in one call: the file's
// size and a byte more, to notice a file that grew since (a stream grows the block as it goes).
FileBlock readBlock(Input& in)
{
    // A file of 4 bytes gets room for 5; reading 4 leaves the block short of full, which ends the
    // loop below without another allocation. A stream starts at a capacity of 1 and doubles. An
    // empty input gives a block of size 0.
    std::size_t capacity = in.SizeHint() + 1;
    FileBlock block{platform::AllocateLargeArray<char>(capacity), 0};
    platform::PrepareBlock(block.data.get(), capacity);
    block.size = in.Read(block.data.get(), capacity);
    // A full block cannot tell whether more follows, so it is enlarged and read again until some
    // room stays unused.
    while (block.size == capacity) {
        platform::LargeArray<char> larger = platform::AllocateLargeArray<char>(capacity * 2);
        std::memcpy(larger.get(), block.data.get(), block.size);
        block.data = std::move(larger);
        capacity *= 2;
        block.size += in.Read(block.data.get() + block.size, capacity - block.size);
    }
    return block;
}

template <class Char> std::vector<LineSpan> splitLineSpans(std::basic_string_view<Char> text)
{
    // LineSpan holds 32-bit offsets, so a longer text would have its positions cut off by the
    // casts below.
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

std::string ReadFileBytes(const std::string& fileName, const InputRules& rules)
{
    try {
        Input in(fileName, rules);
        std::string bytes;
        // Room for the size plus one chunk: the string is always resized a chunk ahead of what was
        // read, so a file that keeps its size never makes it reallocate.
        bytes.reserve(in.SizeHint() + ChunkSize);
        std::size_t size = 0;
        for (;;) {
            bytes.resize(size + ChunkSize);
            const std::size_t got = in.Read(bytes.data() + size, ChunkSize);
            size += got;
            // A file of exactly 1 MiB fills the first chunk and needs a second read, which returns
            // 0, to end the loop.
            if (got < ChunkSize)
                break;
        }
        // Drops the zero bytes that the last resize added past the end of the input.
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
        return readBlock(in);
    } catch (const std::bad_alloc&) {
        OutOfMemory(fileName);
    }
}

std::optional<FileBlock> ReadFileBlockIfThere(const std::string& fileName, const InputRules& rules)
{
    try {
        Input in(fileName, rules, true);
        if (!in.IsOpen())
            return std::nullopt;
        return readBlock(in);
    } catch (const std::bad_alloc&) {
        OutOfMemory(fileName);
    }
}

namespace {

SharedFileBytes readShared(Input& in)
{
    SharedFileBytes bytes;
    // When there is no mapping, the input has not been read from yet, so readBlock starts at its
    // first byte.
    if ((bytes.block = in.Map())) {
        bytes.size = in.SizeHint();
        bytes.mapped = true;
        return bytes;
    }
    FileBlock block = readBlock(in);
    bytes.size = block.size;
    // The shared pointer takes over the array together with its deleter, so the bytes are not
    // copied.
    bytes.block = std::move(block.data);
    return bytes;
}

} // namespace

SharedFileBytes ReadSharedFileBytes(const std::string& fileName, const InputRules& rules)
{
    try {
        Input in(fileName, rules);
        return readShared(in);
    } catch (const std::bad_alloc&) {
        OutOfMemory(fileName);
    }
}

std::optional<SharedFileBytes> ReadSharedFileBytesIfThere(const std::string& fileName, const InputRules& rules)
{
    try {
        Input in(fileName, rules, true);
        if (!in.IsOpen())
            return std::nullopt;
        return readShared(in);
    } catch (const std::bad_alloc&) {
        OutOfMemory(fileName);
    }
}

void CheckNotLost(const SharedFileBytes& bytes, const std::string& fileName)
{
    // This tells only about bytes already touched, so it belongs after the last pass over them, as
    // DecodeText or a split, and before the result is used.
    if (bytes.Lost())
        ThrowFileError(fileName, "it changed while it was read (it became shorter)");
}

std::optional<FileEncoding> FindByteOrderMark(std::string_view bytes)
{
    // substr gives what there is for shorter input, so an empty or one-byte file simply matches no
    // mark.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return FileEncoding{TextEncoding::Utf8, 3};
    if (bytes.substr(0, 2) == "\xFF\xFE")
        return FileEncoding{TextEncoding::Utf16LE, 2};
    if (bytes.substr(0, 2) == "\xFE\xFF")
        return FileEncoding{TextEncoding::Utf16BE, 2};
    return std::nullopt;
}

FileEncoding DecideEncoding(std::string_view bytes, const DecodeRules& rules, const std::string& fileName)
{
    return DecideEncoding(bytes, FindByteOrderMark(bytes), rules, fileName);
}

FileEncoding DecideEncoding(std::string_view bytes, const std::optional<FileEncoding>& mark, const DecodeRules& rules,
                            const std::string& fileName)
{
    // A UTF-16 mark is final: neither the rules nor the content are looked at.
    if (mark && mark->encoding != TextEncoding::Utf8)
        return *mark;
    if (mark) {
        if (IsValidUtf8(bytes.substr(mark->markLength)))
            return *mark;
        // The mark length is kept, so the three mark bytes are still skipped and do not show up as
        // code page characters.
        if (rules.markedInvalidAsCodePage)
            return {TextEncoding::Ansi, mark->markLength};
    } else {
        // Returns before the validity check, so even bytes that are valid UTF-8 are read in the
        // code page.
        if (rules.unmarked == Utf8Attempt::Never)
            return {TextEncoding::Ansi, 0};
        if (IsValidUtf8(bytes))
            return {TextEncoding::Utf8, 0};
        if (rules.unmarked == Utf8Attempt::ThenCodePage)
            return {TextEncoding::Ansi, 0};
    }
    // Reached with invalid UTF-8 in two cases: after a UTF-8 mark when markedInvalidAsCodePage is
    // off, or without a mark when the attempt is Utf8Attempt::Only.
    ThrowFileError(fileName, "No mapping for the Unicode character exists in the target multi-byte code page");
}

std::u16string DecodeText(std::string_view bytes, const FileEncoding& encoding, const char* codePage,
                          const std::string& fileName)
{
    // substr throws std::out_of_range for a start past the end, hence the min.
    const std::string_view text = bytes.substr(std::min(encoding.markLength, bytes.size()));
    std::u16string out;
    switch (encoding.encoding) {
    case TextEncoding::Utf8:
        if (!DecodeUtf8(text, out))
            ThrowFileError(fileName, "No mapping for the Unicode character exists in the target multi-byte code page");
        break;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        const bool bigEndian = encoding.encoding == TextEncoding::Utf16BE;
        const auto* in = reinterpret_cast<const unsigned char*>(text.data());
        out.reserve(text.size() / 2);
        platform::AdviseLargePages(out.data(), out.capacity() * sizeof(char16_t));
        // Five bytes give two units. The bytes 41 00 become 0x0041 in little-endian order and
        // 0x4100 in big-endian. Units are copied as they are, so unpaired surrogates pass through.
        for (std::size_t i = 0; i + 1 < text.size(); i += 2) // a last odd byte is no character
            out.push_back(bigEndian ? static_cast<char16_t>((in[i] << 8) | in[i + 1])
                                    : static_cast<char16_t>(in[i] | (in[i + 1] << 8)));
        break;
    }
    case TextEncoding::Ansi:
        if (!platform::DecodeCodePage(text, codePage, out))
            ThrowFileError(fileName, std::string("the code page ") + codePage + " is not available");
        break;
    }
    return out;
}

DecodedText ReadDecodedFile(const std::string& fileName, const char* codePage, Utf8Attempt attempt,
                            const InputRules& rules)
{
    try {
        DecodedText result;
        const FileBlock file = ReadFileBlock(fileName, rules);
        const FileEncoding encoding = DecideEncoding(file.View(), {codePage, attempt, false}, fileName);
        result.encoding = encoding.encoding;
        result.text = DecodeText(file.View(), encoding, codePage, fileName);
        return result;
    } catch (const std::bad_alloc&) {
        // ReadFileBlock already reports its own lack of memory; this covers the decoding.
        OutOfMemory(fileName);
    }
}

DecodedText ReadTextFile(const std::string& fileName, TextEncoding encoding, const char* codePage)
{
    // A mark in the file overrides the encoding asked for. Without one, Utf8 accepts only valid
    // UTF-8, and any other value reads the bytes in codePage.
    return ReadDecodedFile(fileName, codePage, encoding == TextEncoding::Utf8 ? Utf8Attempt::Only : Utf8Attempt::Never);
}

std::vector<std::u16string_view> SplitLines(std::u16string_view text)
{
    std::vector<std::u16string_view> lines;
    lines.reserve(text.size() / 32 + 16); // a guess; typical lines are longer
    // The views point into the caller's text, which must stay alive and unchanged while they are
    // used.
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

} // namespace core
