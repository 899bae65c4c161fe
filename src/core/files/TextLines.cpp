/*
 * Bridges SplitLines to Qt by copying each line it finds, so the results do not depend on text
 * staying alive, and trims by moving two indexes inward.
 */
#include "core/files/TextLines.h"

namespace core {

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
    // A text of blanks only ends with begin == end and gives an empty string.
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace core
