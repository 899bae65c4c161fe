#include "ResultGridDelegate.h"

#include "ResultModel.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

using namespace textdiff;

namespace {

// A tab stop every eight widths of an 'x', as QPainter::drawText expands tabs.
QTextOption CellTextOption(const QFont& font, const QPaintDevice* device, bool wrap)
{
    QTextOption option;
    option.setTabStopDistance(QFontMetricsF(font, device).horizontalAdvance(u'x') * 8);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return option;
}

// Lays a cell's text out as QPainter::drawText lays out one line with Qt::TextExpandTabs (same
// font and device), or wrapped at width; y of each text line from the layout's top.
void LayOut(QTextLayout& layout, const QFont& font, QPaintDevice* device, bool wrap, qreal width,
            Qt::LayoutDirection direction = Qt::LeftToRight)
{
    QTextOption option = CellTextOption(font, device, wrap);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(font, device).leading();
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(width, 1)); // without wrapping the whole line is laid out
        line.setPosition(QPointF(0, y));
        y += line.height() + std::max<qreal>(leading, 0);
        if (!wrap)
            break;
    }
    layout.endLayout();
}

// Fills the background of ranges of a laid-out text, line by line.
void PaintRanges(QPainter* painter, const QTextLayout& layout, const QPointF& origin, const QRect& cell,
                 const std::vector<core::CharRange>& ranges, const QColor& color, bool wholeRowHeight)
{
    for (int l = 0; l < layout.lineCount(); ++l) {
        const QTextLine line = layout.lineAt(l);
        const auto lineStart = static_cast<std::size_t>(line.textStart());
        const auto lineEnd = lineStart + static_cast<std::size_t>(line.textLength());
        for (const core::CharRange& r : ranges) {
            const std::size_t start = std::max(r.start, lineStart), end = std::min(r.start + r.length, lineEnd);
            if (start >= end)
                continue;
            const qreal x1 = line.cursorToX(static_cast<int>(start)), x2 = line.cursorToX(static_cast<int>(end));
            const qreal left = origin.x() + std::min(x1, x2);
            if (left > cell.right())
                break;
            const qreal top = wholeRowHeight ? cell.top() : origin.y() + line.y();
            const qreal height = wholeRowHeight ? cell.height() : line.height();
            painter->fillRect(QRectF(left, top, std::abs(x2 - x1), height), color);
        }
    }
}

} // namespace

bool IsDarkPalette(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor KindColor(TChangeKind kind, bool dark)
{
    if (dark) {
        switch (kind) {
        case ckAdd:
            return QColor(38, 54, 110); // dark blue
        case ckDelete:
            return QColor(110, 38, 44); // dark red
        case ckModify:
            return QColor(30, 80, 38); // dark green
        case ckNone:
            break;
        }
        return QColor(30, 30, 30);
    }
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

QColor ChangedCharsColor(TChangeKind kind, bool dark)
{
    if (dark) {
        switch (kind) {
        case ckAdd:
            return QColor(62, 84, 172);
        case ckDelete:
            return QColor(168, 54, 64);
        case ckModify:
            return QColor(40, 110, 52);
        case ckNone:
            break;
        }
        return QColor(70, 70, 70);
    }
    return QColor::fromRgb(KindColor(kind).darker(130).rgb()); // plain 8-bit channels
}

QColor FindHitColor(bool dark)
{
    return dark ? QColor(150, 110, 0) : QColor(255, 230, 80);
}

int TResultGridDelegate::WrappedHeight(const QString& text, const QFont& font, int width)
{
    if (text.isEmpty())
        return RowHeight;
    QTextLayout layout(text, font);
    LayOut(layout, font, nullptr, true, width - TextLeft);
    // the first text line takes a row's height, each further one its own height
    if (layout.lineCount() <= 1)
        return RowHeight;
    const qreal further = layout.lineAt(layout.lineCount() - 1).rect().bottom() - layout.lineAt(0).rect().bottom();
    return RowHeight + static_cast<int>(std::ceil(further));
}

qreal TResultGridDelegate::TextX(const QString& text, const QFont& font, int position)
{
    QTextLayout layout(text, font);
    LayOut(layout, font, nullptr, false, 0);
    return layout.lineCount() > 0 ? layout.lineAt(0).cursorToX(position) : 0;
}

qreal TResultGridDelegate::TextWidth(QStringView text, const QFont& font)
{
    const QFontMetricsF metrics(font);
    // tabs count as a full stop each, which is at least what they take
    const auto tabs = static_cast<qreal>(text.count(u'\t'));
    return metrics.horizontalAdvance(text.toString()) + tabs * metrics.horizontalAdvance(u'x') * 8;
}

void TResultGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int col = index.column();
    const QRect rect = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const QVariant kind = index.data(TResultModel::KindRole);
    const bool folded = index.data(TResultModel::FoldRole).isValid();
    const QPalette& pal = option.palette;
    // the light colours are those of the design; a dark palette has counterparts of its own
    const bool dark = IsDarkPalette(pal);
    const bool lineCell = col == 1 || col == 3;

    // number cells take the button colour once there are records, line cells their kind's
    QColor fill = kind.isValid() ? pal.color(QPalette::Button) : dark ? pal.color(QPalette::Base) : QColor(Qt::white);
    QColor text = dark ? pal.color(QPalette::Text) : QColor(Qt::black);
    if (selected && !lineCell) {
        fill = pal.color(QPalette::Highlight);
        text = pal.color(QPalette::HighlightedText);
    }
    if (lineCell && kind.isValid())
        fill = KindColor(static_cast<TChangeKind>(kind.toInt()), dark);
    if (folded && lineCell) {
        fill = pal.color(QPalette::AlternateBase);
        text = pal.color(QPalette::PlaceholderText);
    }

    painter->save();
    painter->fillRect(rect, fill);
    const QString cell = index.data(Qt::DisplayRole).toString();
    if (!cell.isEmpty()) {
        painter->setPen(text);
        painter->setClipRect(rect);
        const bool shifted = lineCell && !folded && !FWrap;
        const QRect textRect = rect.adjusted(TextLeft - (shifted ? FOffset : 0), TextTop, 0, 0);
        const QVariant changes = index.data(TResultModel::LineChangesRole);
        const std::vector<core::CharRange> hits =
            lineCell && !folded && FindHits ? FindHits(cell, col == 1 ? 0 : 1) : std::vector<core::CharRange>();
        if (folded) {
            QFont italic = painter->font();
            italic.setItalic(true);
            painter->setFont(italic);
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, cell);
        } else if (FWrap && lineCell) {
            QTextLayout layout(cell, painter->font(), painter->device());
            LayOut(layout, painter->font(), painter->device(), true, rect.width() - TextLeft,
                   painter->layoutDirection());
            const QPointF origin = textRect.topLeft();
            if (changes.isValid() && kind.isValid())
                PaintRanges(painter, layout, origin, rect, changes.value<std::vector<core::CharRange>>(),
                            ChangedCharsColor(static_cast<TChangeKind>(kind.toInt()), dark), false);
            PaintRanges(painter, layout, origin, rect, hits, FindHitColor(dark), false);
            layout.draw(painter, origin);
        } else {
            if ((changes.isValid() && kind.isValid()) || !hits.empty()) {
                QTextLayout layout(cell, painter->font(), painter->device());
                LayOut(layout, painter->font(), painter->device(), false, rect.width(), painter->layoutDirection());
                if (changes.isValid() && kind.isValid())
                    PaintRanges(painter, layout, textRect.topLeft(), rect,
                                changes.value<std::vector<core::CharRange>>(),
                                ChangedCharsColor(static_cast<TChangeKind>(kind.toInt()), dark), true);
                PaintRanges(painter, layout, textRect.topLeft(), rect, hits, FindHitColor(dark), true);
            }
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs, cell);
        }
        painter->setClipping(false);
    }
    if (index.data(TResultModel::SeparatorsRole).toBool()) {
        // separator lines down each column
        const int top = rect.top(), bottom = rect.bottom();
        const QColor light = dark ? pal.color(QPalette::Mid) : QColor(Qt::white);
        const QColor darkLine = dark ? pal.color(QPalette::Shadow) : QColor(0x33, 0x33, 0x33);
        const QColor silver = dark ? pal.color(QPalette::Mid) : QColor(0xC0, 0xC0, 0xC0);
        if (col == 0 || col == 2) {
            painter->setPen(light);
            painter->drawLine(rect.right(), top, rect.right(), bottom);
        } else if (col == 1) {
            painter->setPen(darkLine);
            painter->drawLine(rect.right(), top, rect.right(), bottom);
            painter->setPen(silver);
            painter->drawLine(rect.left(), top, rect.left(), bottom);
        } else {
            painter->setPen(silver);
            painter->drawLine(rect.left(), top, rect.left(), bottom);
        }
    }
    if (selected && lineCell) {
        // the focus frame spans the row from the left edge of the grid
        QPen pen(dark ? pal.color(QPalette::Text) : QColor(Qt::black), 1, Qt::DotLine);
        painter->setPen(pen);
        painter->drawRect(QRect(QPoint(0, rect.top()), rect.bottomRight()).adjusted(0, 0, -1, 0));
    }
    painter->restore();
}

bool TResultGridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const bool lineCell = index.column() == 1 || index.column() == 3;
    if (!lineCell || index.data(TResultModel::FoldRole).isValid() || FWrap)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    // a line cut off at either edge is shown whole
    const bool cut = FOffset > 0 || TextWidth(text, view->font()) + TextLeft > option.rect.width();
    if (text.isEmpty() || !cut) {
        QToolTip::hideText();
        return true;
    }
    constexpr qsizetype Longest = 5000; // a tool tip is no place for a book
    QString shown = text.left(Longest).toHtmlEscaped();
    if (text.size() > Longest)
        shown += QStringLiteral("\u2026");
    QToolTip::showText(event->globalPos(), QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(shown),
                       view->viewport(), option.rect);
    return true;
}
