#include "core/files/TextSave.h"

#include "core/files/TextFile.h"
#include "platform/LargePages.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace core {

namespace {

// UTF-8 of text into out, each LF as CR LF; out holds at least 3 bytes a unit. Returns the
// bytes written.
std::size_t EncodeWithCrLf(std::u16string_view text, char* const out)
{
    char* o = out;
    const char16_t* t = text.data();
    const char16_t* const end = t + text.size();
    while (t < end) {
        // a run of plain ASCII, eight units at a time
        while (end - t >= 8) {
            char16_t any = 0;
            for (int k = 0; k < 8; ++k)
                any |= t[k];
            if (any >= 0x80)
                break;
            bool lf = false;
            for (int k = 0; k < 8; ++k) {
                lf |= t[k] == u'\n';
                o[k] = static_cast<char>(t[k]);
            }
            if (lf)
                break; // written again below, unit by unit
            t += 8;
            o += 8;
        }
        const char16_t* const stop = std::min(end, t + 8);
        while (t < stop) {
            if (*t >= 0x80) {
                o = EncodeUtf8Char(t, end, o);
                continue;
            }
            if (*t == u'\n')
                *o++ = '\r';
            *o++ = static_cast<char>(*t++);
        }
    }
    return static_cast<std::size_t>(o - out);
}

} // namespace

namespace {

// what a data or hand-over file is made in: one piece at a time, so that a text of any size
// needs no more than this beside it
constexpr std::size_t PieceBytes = std::size_t(1) << 20;

} // namespace

void SaveTextUtf8(const QString& fileName, QStringView text, bool byteOrderMark, WriteTarget target)
{
    const std::u16string_view all(reinterpret_cast<const char16_t*>(text.utf16()),
                                  static_cast<std::size_t>(text.size()));
    if (target != WriteTarget::UserFile) {
        WriteFileSafely(
            fileName,
            [&](const platform::PieceWriter& put) {
                // at most 3 bytes a unit: the units of a piece fit, a pair of surrogates is never cut
                constexpr std::size_t units = PieceBytes / 3 - 2;
                const auto buffer = std::make_unique_for_overwrite<char[]>(PieceBytes);
                std::size_t used = 0;
                if (byteOrderMark)
                    for (const char c : {'\xEF', '\xBB', '\xBF'})
                        buffer[used++] = c;
                for (std::size_t at = 0; at < all.size();) {
                    std::size_t n = std::min(units, all.size() - at);
                    if (at + n < all.size() && all[at + n - 1] >= 0xD800 && all[at + n - 1] < 0xDC00)
                        ++n; // the low half goes with its high half
                    used += EncodeWithCrLf(all.substr(at, n), buffer.get() + used);
                    at += n;
                    if (const int err = put(buffer.get(), used))
                        return err;
                    used = 0;
                }
                return used > 0 ? put(buffer.get(), used) : 0;
            },
            target);
        return;
    }
    // one buffer for the most the text can take (only what is written is ever touched)
    const platform::LargeArray<char> bytes = platform::AllocateLargeArray<char>(3 * all.size() + 3);
    std::size_t size = 0;
    if (byteOrderMark)
        for (const char c : {'\xEF', '\xBB', '\xBF'})
            bytes[size++] = c;
    size += EncodeWithCrLf(all, bytes.get() + size);
    WriteFileSafely(fileName, QByteArrayView(bytes.get(), static_cast<qsizetype>(size)), target);
}

void SaveAsciiTextUtf8(const QString& fileName, std::string_view text, bool byteOrderMark, WriteTarget target)
{
    if (target != WriteTarget::UserFile) {
        WriteFileSafely(
            fileName,
            [&](const platform::PieceWriter& put) {
                const auto buffer = std::make_unique_for_overwrite<char[]>(PieceBytes);
                std::size_t used = 0;
                if (byteOrderMark)
                    for (const char c : {'\xEF', '\xBB', '\xBF'})
                        buffer[used++] = c;
                // runs up to each LF copied whole, as far as the piece has room
                for (std::size_t at = 0; at < text.size();) {
                    if (PieceBytes - used < 3) {
                        if (const int err = put(buffer.get(), used))
                            return err;
                        used = 0;
                    }
                    const std::size_t most = std::min(text.size() - at, PieceBytes - used - 2);
                    const void* lf = std::memchr(text.data() + at, '\n', most);
                    const std::size_t n =
                        lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - (text.data() + at)) : most;
                    std::memcpy(buffer.get() + used, text.data() + at, n);
                    used += n;
                    at += n;
                    if (lf) {
                        buffer[used++] = '\r';
                        buffer[used++] = '\n';
                        ++at;
                    }
                }
                return used > 0 ? put(buffer.get(), used) : 0;
            },
            target);
        return;
    }
    // one buffer for the most the text can take (only what is written is ever touched)
    const platform::LargeArray<char> bytes = platform::AllocateLargeArray<char>(2 * text.size() + 3);
    char* o = bytes.get();
    if (byteOrderMark)
        for (const char c : {'\xEF', '\xBB', '\xBF'})
            *o++ = c;
    // runs up to each LF copied whole
    for (std::size_t at = 0; at < text.size();) {
        const void* lf = std::memchr(text.data() + at, '\n', text.size() - at);
        const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) : text.size();
        std::memcpy(o, text.data() + at, end - at);
        o += end - at;
        if (!lf)
            break;
        *o++ = '\r';
        *o++ = '\n';
        at = end + 1;
    }
    WriteFileSafely(fileName, QByteArrayView(bytes.get(), static_cast<qsizetype>(o - bytes.get())), target);
}

} // namespace core
