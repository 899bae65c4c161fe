#include "ResultGridDelegate.h"

#include "ResultModel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

using namespace textdiff;

namespace {

// Fills the background of the changed characters of a line cell. The text is laid out as
// QPainter::drawText lays out one line with Qt::TextExpandTabs (same font and device, a tab
// stop every eight widths of an 'x'), so the shade sits exactly behind the characters drawn.
void PaintChangedChars(QPainter* painter, const QRect& cell, const QRect& textRect, const QString& text,
                       const std::vector<core::CharRange>& ranges, const QColor& color)
{
    QTextLayout layout(text, painter->font(), painter->device());
    QTextOption option;
    option.setTextDirection(painter->layoutDirection());
    option.setTabStopDistance(QFontMetricsF(painter->font(), painter->device()).horizontalAdvance(u'x') * 8);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    line.setLineWidth(cell.width()); // no wrapping: the whole line is laid out
    layout.endLayout();
    for (const core::CharRange& r : ranges) {
        const qreal x1 = line.cursorToX(static_cast<int>(r.start));
        const qreal x2 = line.cursorToX(static_cast<int>(r.start + r.length));
        if (textRect.left() + std::min(x1, x2) > cell.right())
            break;
        painter->fillRect(QRectF(textRect.left() + std::min(x1, x2), cell.top(), std::abs(x2 - x1), cell.height()),
                          color);
    }
}

} // namespace

QColor KindColor(TChangeKind kind)
{
    switch (kind) {
    case ckAdd:
        return QColor(170, 170, 255); // light blue
    case ckDelete:
        return QColor(255, 170, 170); // light red
    case ckModify:
        return QColor(170, 255, 170); // light green
    case ckNone:
        break;
    }
    return QColor(255, 255, 255);
}

QColor ChangedCharsColor(TChangeKind kind)
{
    return QColor::fromRgb(KindColor(kind).darker(130).rgb()); // plain 8-bit channels
}

void TResultGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int col = index.column();
    const QRect rect = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const QVariant kind = index.data(TResultModel::KindRole);
    const QPalette& pal = option.palette;

    // number cells take the button colour once there are records, line cells their kind's
    QColor fill = kind.isValid() ? pal.color(QPalette::Button) : QColor(Qt::white);
    QColor text = Qt::black;
    if (selected && (col == 0 || col == 2)) {
        fill = pal.color(QPalette::Highlight);
        text = pal.color(QPalette::HighlightedText);
    }
    if ((col == 1 || col == 3) && kind.isValid())
        fill = KindColor(static_cast<TChangeKind>(kind.toInt()));

    painter->save();
    painter->fillRect(rect, fill);
    const QString cell = index.data(Qt::DisplayRole).toString();
    if (!cell.isEmpty()) {
        painter->setPen(text);
        painter->setClipRect(rect);
        const QRect textRect = rect.adjusted(3, 2, 0, 0);
        const QVariant changes = index.data(TResultModel::LineChangesRole);
        if (changes.isValid() && kind.isValid())
            PaintChangedChars(painter, rect, textRect, cell, changes.value<std::vector<core::CharRange>>(),
                              ChangedCharsColor(static_cast<TChangeKind>(kind.toInt())));
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs, cell);
        painter->setClipping(false);
    }
    if (index.data(TResultModel::SeparatorsRole).toBool()) {
        // separator lines down each column
        const int top = rect.top(), bottom = rect.bottom();
        if (col == 0 || col == 2) {
            painter->setPen(Qt::white);
            painter->drawLine(rect.right(), top, rect.right(), bottom);
        } else if (col == 1) {
            painter->setPen(QColor(0x33, 0x33, 0x33));
            painter->drawLine(rect.right(), top, rect.right(), bottom);
            painter->setPen(QColor(0xC0, 0xC0, 0xC0));
            painter->drawLine(rect.left(), top, rect.left(), bottom);
        } else {
            painter->setPen(QColor(0xC0, 0xC0, 0xC0));
            painter->drawLine(rect.left(), top, rect.left(), bottom);
        }
    }
    if (selected && (col == 1 || col == 3)) {
        // the focus frame spans the row from the left edge of the grid
        QPen pen(Qt::black, 1, Qt::DotLine);
        painter->setPen(pen);
        painter->drawRect(QRect(QPoint(0, rect.top()), rect.bottomRight()).adjusted(0, 0, -1, 0));
    }
    painter->restore();
}
