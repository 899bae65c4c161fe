/*
 * Runs Qt's boundary finder and case folding directly on UTF-16 text and returns plain standard
 * types, with positions counted in code units.
 */
#include "TextBoundaries.h"

#include <QString>
#include <QTextBoundaryFinder>

namespace platform {

namespace {

std::vector<std::size_t> ends(QTextBoundaryFinder::BoundaryType type, std::u16string_view text)
{
    std::vector<std::size_t> result;
    if (text.empty())
        return result;
    QTextBoundaryFinder finder(type, reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
    // The finder starts at 0 and returns -1 after the last boundary, which ends the loop: the
    // graphemes of "ab" give 1, 2, then -1.
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary())
        result.push_back(static_cast<std::size_t>(end));
    return result;
}

} // namespace

std::vector<std::size_t> GraphemeEnds(std::u16string_view text)
{
    return ends(QTextBoundaryFinder::Grapheme, text);
}

std::vector<std::size_t> WordEnds(std::u16string_view text)
{
    return ends(QTextBoundaryFinder::Word, text);
}

std::u16string CaseFolded(std::u16string_view text)
{
    const QString folded = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toCaseFolded();
    return std::u16string(reinterpret_cast<const char16_t*>(folded.utf16()), static_cast<std::size_t>(folded.size()));
}

} // namespace platform
