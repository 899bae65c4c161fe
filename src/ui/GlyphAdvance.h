#pragma once

#include <QChar>
#include <QFontMetricsF>

// The width of one character in a line measured a character at a time (the panes' and the result
// grid's long lines): nothing for the low half of a surrogate pair (the high half carries the
// pair's width) nor for combining marks and joiners, which stand on the character before.
inline qreal GlyphAdvance(const QFontMetricsF& metrics, char16_t c)
{
    if (QChar::isLowSurrogate(c))
        return 0;
    if (QChar::isHighSurrogate(c))
        return metrics.horizontalAdvance(QChar(0xFFFD));
    const QChar::Category category = QChar::category(char32_t(c));
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing || category == QChar::Other_Format)
        return 0;
    return metrics.horizontalAdvance(QChar(c));
}
