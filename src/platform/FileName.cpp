#include "FileName.h"

#include <cstdint>

namespace platform {

namespace {

// the length of the valid UTF-8 sequence at s (of n bytes), or 0
std::size_t Utf8Sequence(const unsigned char* s, std::size_t n)
{
    const unsigned char c = s[0];
    if (c < 0x80)
        return 1;
    std::size_t length;
    std::uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (n < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    // no overlong forms, no surrogates, nothing past U+10FFFF
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString FileNameFromBytes(std::string_view bytes)
{
    QString name;
    name.reserve(static_cast<qsizetype>(bytes.size()));
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = Utf8Sequence(s + i, bytes.size() - i);
        if (length == 0) {
            name += QChar(static_cast<char16_t>(0xDC00 + s[i])); // a byte that is not UTF-8
            ++i;
            continue;
        }
        name += QString::fromUtf8(reinterpret_cast<const char*>(s + i), static_cast<qsizetype>(length));
        i += length;
    }
    return name;
}

std::string FileNameBytes(const QString& name)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(name.size()));
    qsizetype runStart = 0;
    auto flush = [&](qsizetype end) {
        if (end > runStart)
            bytes += QStringView(name).mid(runStart, end - runStart).toUtf8().toStdString();
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool paired = QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(name[i - 1].unicode());
        if (c >= 0xDC80 && c <= 0xDCFF && !paired) {
            flush(i);
            bytes += static_cast<char>(c - 0xDC00);
            runStart = i + 1;
        }
    }
    flush(name.size());
    return bytes;
}

} // namespace platform
