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

QColor IgnoredFillColor(TChangeKind kind, bool dark)
{
    // a quarter of the kind's colour on the unchanged rows' ground
    const QColor k = KindColor(kind, dark), ground = KindColor(ckNone, dark);
    auto mix = [](int a, int b) { return (a + 3 * b) / 4; };
    return QColor(mix(k.red(), ground.red()), mix(k.green(), ground.green()), mix(k.blue(), ground.blue()));
}

QColor IgnoredTextColor(bool dark)
{
    return dark ? QColor(140, 140, 140) : QColor(128, 128, 128);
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

QColor MovedColor(bool dark)
{
    return dark ? QColor(84, 52, 112) : QColor(222, 190, 255); // violet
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

namespace {

// The ranges that fall into [start, end) of a line, from start.
std::vector<core::CharRange> RangesIn(const std::vector<core::CharRange>& ranges, std::size_t start, std::size_t end)
{
    std::vector<core::CharRange> in;
    for (const core::CharRange& r : ranges) {
        const std::size_t a = std::max(r.start, start), b = std::min(r.start + r.length, end);
        if (a < b)
            in.push_back({a - start, b - a});
    }
    return in;
}

// the colour of a control character's picture: between the text's and the ground's
QColor QuietColor(const QColor& text, const QColor& fill)
{
    return QColor((text.red() + fill.red()) / 2, (text.green() + fill.green()) / 2, (text.blue() + fill.blue()) / 2);
}

// formats that draw the control pictures of a text in a colour
QList<QTextLayout::FormatRange> ControlFormats(const std::vector<int>& controls, const QColor& color)
{
    QList<QTextLayout::FormatRange> formats;
    for (const int at : controls) {
        if (!formats.isEmpty() && formats.back().start + formats.back().length == at) {
            ++formats.back().length;
            continue;
        }
        QTextLayout::FormatRange f;
        f.start = at;
        f.length = 1;
        f.format.setForeground(color);
        formats.append(f);
    }
    return formats;
}

// the part of the view a cell is seen in, in the view's viewport coordinates
QRect SeenPart(const QStyleOptionViewItem& option, const QPainter* painter)
{
    QRect seen = option.rect;
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        seen = seen.intersected(view->viewport()->rect());
    if (painter->hasClipping())
        seen = seen.intersected(painter->clipBoundingRect().toAlignedRect());
    return seen;
}

} // namespace

qreal TResultGridDelegate::StripWidth(const QFont& font, int cellWidth) const
{
    // whole characters of the usual width (every strip of a line of them as long), and one
    // character's room at the right, so that a wider one that crosses the edge still fits
    const qreal x = Pieces(font).TabStop() / 8;
    return std::max(x, (std::floor((cellWidth - TextLeft - 1) / x) - 1) * x);
}

int TResultGridDelegate::WrappedHeight(const TLineData& line, const QFont& font, int width) const
{
    if (!TLinePieces::IsLong(line))
        return WrappedHeight(line.ToString(), font, width);
    const TLinePieces& pieces = Pieces(font);
    const auto strips = static_cast<qreal>(pieces.StripCount(line, StripWidth(font, width)));
    const qreal height = RowHeight + std::ceil((strips - 1) * pieces.LineSpacing());
    return static_cast<int>(std::min<qreal>(height, 1 << 30));
}

QRectF TResultGridDelegate::CharsRect(const TLineData& line, const QFont& font, int cellWidth, std::size_t start,
                                      std::size_t length) const
{
    const std::size_t end = start + length;
    if (!TLinePieces::IsLong(line)) {
        const QString text = Pieces(font).ShownText(line.ToString());
        QTextLayout layout(text, font);
        LayOut(layout, font, nullptr, FWrap, FWrap ? cellWidth - TextLeft : cellWidth);
        for (int l = 0; l < layout.lineCount(); ++l) {
            const QTextLine t = layout.lineAt(l);
            const auto lineEnd = static_cast<std::size_t>(t.textStart() + t.textLength());
            if (start >= lineEnd && l + 1 < layout.lineCount())
                continue;
            const qreal x1 = t.cursorToX(static_cast<int>(start));
            const qreal x2 = t.cursorToX(static_cast<int>(std::min(end, lineEnd)));
            return QRectF(TextLeft - (FWrap ? 0 : FOffset) + std::min(x1, x2), TextTop + t.y(), std::abs(x2 - x1),
                          t.height());
        }
        return QRectF(TextLeft, TextTop, 0, RowHeight - TextTop);
    }
    const TLinePieces& pieces = Pieces(font);
    const qreal x1 = pieces.X(line, start), x2 = pieces.X(line, end);
    if (!FWrap)
        return QRectF(TextLeft + x1 - FOffset, TextTop, x2 - x1, pieces.LineSpacing());
    const qreal strip = StripWidth(font, cellWidth);
    const std::size_t k = pieces.StripOf(line, strip, start);
    const qreal left = pieces.X(line, pieces.StripStart(line, strip, k));
    const qreal right = pieces.X(line, pieces.StripStart(line, strip, k + 1));
    return QRectF(TextLeft + x1 - left, TextTop + static_cast<qreal>(k) * pieces.LineSpacing(),
                  std::min(x2, right) - x1, pieces.LineSpacing());
}

void TResultGridDelegate::PaintLine(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                    const QColor& textColor, const QColor& fill, bool dark) const
{
    const QRect rect = option.rect;
    const auto* model = qobject_cast<const TResultModel*>(index.model());
    QString held; // the line of a model of another kind
    TLineData line;
    if (model) {
        line = model->CellLineData(index.row(), index.column());
    } else {
        held = index.data(Qt::DisplayRole).toString();
        line.utf16 = std::u16string_view(reinterpret_cast<const char16_t*>(held.constData()),
                                         static_cast<std::size_t>(held.size()));
    }
    if (line.Empty())
        return;
    const QFont& font = option.font;
    painter->setFont(font);
    painter->setPen(textColor);
    painter->setClipRect(rect);
    const int side = index.column() == 1 ? 0 : 1;
    const QVariant kind = index.data(TResultModel::KindRole);
    const QVariant changesData = index.data(TResultModel::LineChangesRole);
    const std::vector<core::CharRange> changes = changesData.isValid() && kind.isValid()
                                                     ? changesData.value<std::vector<core::CharRange>>()
                                                     : std::vector<core::CharRange>();
    const QColor changeColor =
        kind.isValid() ? ChangedCharsColor(static_cast<TChangeKind>(kind.toInt()), dark) : QColor();
    const QColor quiet = QuietColor(textColor, fill);

    if (!TLinePieces::IsLong(line)) {
        const QString text = line.ToString();
        std::vector<int> controls;
        const QString shown = Pieces(font).ShownText(text, &controls);
        const std::vector<core::CharRange> hits = FindHits ? FindHits(text, side) : std::vector<core::CharRange>();
        if (!FWrap && controls.empty() && changes.empty() && hits.empty()) {
            // a plain line: drawn as the layouts below lay it out, without one
            painter->drawText(rect.adjusted(TextLeft - static_cast<int>(std::lround(FOffset)), TextTop, 0, 0),
                              Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs, text);
            return;
        }
        QTextLayout layout(shown, font, painter->device());
        layout.setFormats(ControlFormats(controls, quiet));
        LayOut(layout, font, painter->device(), FWrap, FWrap ? rect.width() - TextLeft : rect.width(),
               painter->layoutDirection());
        const QPointF origin(rect.left() + TextLeft - (FWrap ? 0 : FOffset), rect.top() + TextTop);
        PaintRanges(painter, layout, origin, rect, changes, changeColor, !FWrap);
        PaintRanges(painter, layout, origin, rect, hits, FindHitColor(dark), !FWrap);
        layout.draw(painter, origin);
        return;
    }

    // a long line: the parts in view, each laid out on its own
    const TLinePieces& pieces = Pieces(font);
    struct Part {
        std::size_t start, end;
        QPointF origin; // where the part's first character is drawn
    };
    std::vector<Part> parts;
    if (!FWrap) {
        const qreal margin = rect.width() / 2.0 + 64;
        const std::size_t a = pieces.PositionAt(line, FOffset - margin);
        const std::size_t b = pieces.PositionAt(line, FOffset + rect.width() + margin);
        parts.push_back({a, b, QPointF(rect.left() + TextLeft + (pieces.X(line, a) - FOffset), rect.top() + TextTop)});
    } else {
        const QRect seen = SeenPart(option, painter);
        if (seen.isEmpty())
            return;
        const qreal strip = StripWidth(font, rect.width()), step = pieces.LineSpacing();
        const std::size_t count = pieces.StripCount(line, strip);
        const auto first = static_cast<std::size_t>(std::max<qreal>(0, (seen.top() - rect.top() - TextTop) / step - 1));
        const auto last = std::min(
            count - 1, static_cast<std::size_t>(std::max<qreal>(0, (seen.bottom() - rect.top() - TextTop) / step + 1)));
        std::size_t start = pieces.StripStart(line, strip, first);
        for (std::size_t k = first; k <= last; ++k) {
            const std::size_t end = pieces.StripStart(line, strip, k + 1);
            parts.push_back({start, end, QPointF(rect.left() + TextLeft, rect.top() + TextTop + k * step)});
            start = end;
        }
    }
    if (parts.empty())
        return;
    // one text for all parts, reaching a little further for the hits that cross their edges
    const std::size_t from = parts.front().start > FindReach ? parts.front().start - FindReach : 0;
    const QString text = pieces.Text(line, from, parts.back().end + FindReach - from);
    std::vector<core::CharRange> hits;
    if (FindHits)
        for (core::CharRange r : FindHits(text, side)) {
            r.start += from;
            hits.push_back(r);
        }
    for (const Part& part : parts) {
        const qreal x = pieces.X(line, part.start);
        const QString shown =
            text.mid(static_cast<qsizetype>(part.start - from), static_cast<qsizetype>(part.end - part.start));
        std::vector<int> controls;
        QTextLayout layout(pieces.ShownText(shown, &controls), font, painter->device());
        layout.setFormats(ControlFormats(controls, quiet));
        layout.setTextOption(pieces.PieceOption(x, pieces.X(line, part.end) - x));
        layout.beginLayout();
        QTextLine textLine = layout.createLine();
        textLine.setLineWidth(1e6);
        textLine.setPosition(QPointF(0, 0));
        layout.endLayout();
        PaintRanges(painter, layout, part.origin, rect, RangesIn(changes, part.start, part.end), changeColor, !FWrap);
        PaintRanges(painter, layout, part.origin, rect, RangesIn(hits, part.start, part.end), FindHitColor(dark),
                    !FWrap);
        layout.draw(painter, part.origin);
    }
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
    if (lineCell && kind.isValid() && index.data(TResultModel::IgnoredRole).toBool()) {
        fill = IgnoredFillColor(static_cast<TChangeKind>(kind.toInt()), dark);
        text = IgnoredTextColor(dark);
    }
    if (lineCell && kind.isValid() && index.data(TResultModel::MovedRole).toBool())
        fill = MovedColor(dark); // a moved line in a colour of its own
    if (folded && lineCell) {
        fill = pal.color(QPalette::AlternateBase);
        text = pal.color(QPalette::PlaceholderText);
    }

    painter->save();
    painter->fillRect(rect, fill);
    if (lineCell && !folded) {
        PaintLine(painter, option, index, text, fill, dark);
        painter->setClipping(false);
    } else if (const QString cell = index.data(Qt::DisplayRole).toString(); !cell.isEmpty()) {
        painter->setPen(text);
        painter->setClipRect(rect);
        const QRect textRect = rect.adjusted(TextLeft, TextTop, 0, 0);
        if (folded) {
            QFont italic = painter->font();
            italic.setItalic(true);
            painter->setFont(italic);
        }
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, cell);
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
    const auto* model = qobject_cast<const TResultModel*>(index.model());
    const QString whole = model ? QString() : index.data(Qt::DisplayRole).toString();
    TLineData line;
    if (model)
        line = model->CellLineData(index.row(), index.column());
    else
        line.utf16 = std::u16string_view(reinterpret_cast<const char16_t*>(whole.constData()),
                                         static_cast<std::size_t>(whole.size()));
    // a line cut off at either edge is shown, as far as a tool tip goes
    bool cut = FOffset > 0;
    if (!cut && TLinePieces::IsLong(line)) {
        // whether a character starts beyond the cell's right edge; only the line's start is measured
        const TLinePieces& pieces = Pieces(view->font());
        cut = !pieces.Text(line, pieces.PositionAt(line, option.rect.width() - TextLeft), 1).isEmpty();
    } else if (!cut) {
        cut = TextWidth(line.ToString(), view->font()) + TextLeft > option.rect.width();
    }
    if (line.Empty() || !cut) {
        QToolTip::hideText();
        return true;
    }
    constexpr std::size_t Longest = 5000; // a tool tip is no place for a book
    const QString head = TLinePieces::Head(line, Longest + 1);
    QString shown = Pieces(view->font()).ShownText(head.left(Longest)).toHtmlEscaped();
    if (head.size() > static_cast<qsizetype>(Longest))
        shown += QStringLiteral("\u2026");
    QToolTip::showText(event->globalPos(), QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(shown),
                       view->viewport(), option.rect);
    return true;
}
