#pragma once

#include "LinePieces.h"
#include "core/compare/LineChanges.h"
#include "textdiff/DiffTypes.h"

#include <QStyledItemDelegate>

#include <functional>

class QTextLayout;

// Paints the result grid's cells from the model's roles: kind colours, separator lines,
// highlighted number cells, the focus frame, folded rows and the hits of a search. Line cells
// are shifted left by the shared horizontal scroll offset, or wrapped at the cell's width.
// Of a long line only the part on screen is laid out (TLinePieces): unwrapped, the part around
// the scroll offset; wrapped, the strips of the line (pieces of its unwrapped width, each as
// wide as the cell) that lie in the view. A control character is drawn as its control
// picture in a quiet colour.
class TResultGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // pixels the line cells are scrolled to the left
    void SetTextOffset(qreal offset) { FOffset = offset; }
    qreal TextOffset() const { return FOffset; }
    void SetWrap(bool wrap) { FWrap = wrap; }
    bool Wrap() const { return FWrap; }
    // where a search's hits lie in a line of a side (0: Text #1); none when nothing is looked for
    std::function<std::vector<core::CharRange>(QStringView line, int side)> FindHits;

    // the height of a line cell wrapped at width (one text line at least)
    static int WrappedHeight(const QString& text, const QFont& font, int width);
    // x of a position in a line laid out in one text line, from the text's start
    static qreal TextX(const QString& text, const QFont& font, int position);
    // the width of a whole line
    static qreal TextWidth(QStringView text, const QFont& font);

    // the measures of long lines in a font, shared with the row heights and the scrolling
    TLinePieces& Pieces(const QFont& font) const
    {
        FPieces.SetFont(font);
        return FPieces;
    }
    // the height of a line cell wrapped at width, a long line as strips
    int WrappedHeight(const TLineData& line, const QFont& font, int width) const;
    // the width of a long line's strips in a cell of a width
    qreal StripWidth(const QFont& font, int cellWidth) const;
    // Where the characters [start, start + length) of a line are drawn in its cell, from the
    // cell's top left (the first text line they are on, when wrapped), as painted now.
    QRectF CharsRect(const TLineData& line, const QFont& font, int cellWidth, std::size_t start,
                     std::size_t length) const;

    static constexpr int RowHeight = 17;
    static constexpr int TextLeft = 3, TextTop = 2;

    // how far a search looks beyond the part of a long line painted, for hits that reach into it
    static constexpr std::size_t FindReach = 256;

private:
    void PaintLine(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, const QColor& text,
                   const QColor& fill, bool dark) const;

    qreal FOffset = 0;
    bool FWrap = false;
    mutable TLinePieces FPieces;
};

// Whether a palette is a dark one (light text on dark ground).
bool IsDarkPalette(const QPalette& palette);
// The fill of a line cell for a record kind, on a light or a dark palette.
QColor KindColor(textdiff::TChangeKind kind, bool dark = false);
// The stronger shade of that fill behind the changed characters inside a line.
QColor ChangedCharsColor(textdiff::TChangeKind kind, bool dark = false);
// Ignored differences: the fill of a line cell (its kind's colour, faded) and its text.
QColor IgnoredFillColor(textdiff::TChangeKind kind, bool dark = false);
QColor IgnoredTextColor(bool dark = false);
// The fill of a line cell of a moved block.
QColor MovedColor(bool dark);
// The fill behind the hits of a search.
QColor FindHitColor(bool dark);
