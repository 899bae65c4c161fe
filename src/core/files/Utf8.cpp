#include "core/files/Utf8.h"

#include "platform/LargePages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace core {

namespace {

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

// Strict UTF-8 decoder, appending to out: returns how many bytes of in were consumed, or npos on
// an invalid sequence. It decodes piece by piece through a small buffer and appends, so out is
// written once (a resize would fill it with zeros first).
std::size_t decodeUtf8(const unsigned char* in, std::size_t n, std::u16string& out)
{
    constexpr std::size_t Piece = 16384;
    char16_t piece[Piece]; // never more code units than bytes
    std::size_t i = 0;
    while (i < n) {
        const std::size_t take = std::min(n - i, Piece);
        std::size_t produced = 0;
        // a sequence cut by the end of a piece is left for the next one
        const std::size_t used = scanUtf8<true>(in + i, take, piece, i + take == n, produced);
        if (used == std::string::npos)
            return used;
        out.append(piece, produced);
        i += used;
    }
    return i;
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    std::size_t produced = 0;
    return scanUtf8<false>(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr, true,
                           produced) == bytes.size();
}

bool DecodeUtf8(std::string_view bytes, std::u16string& out)
{
    out.clear();
    out.reserve(bytes.size());
    platform::AdviseLargePages(out.data(), out.capacity() * sizeof(char16_t));
    return decodeUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out) == bytes.size();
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

} // namespace core
