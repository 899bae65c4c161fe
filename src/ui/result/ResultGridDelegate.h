#pragma once

#include "core/compare/LineChanges.h"
#include "textdiff/DiffTypes.h"

#include <QStyledItemDelegate>

#include <functional>

class QTextLayout;

// Paints the result grid's cells from the model's roles: kind colours, separator lines,
// highlighted number cells, the focus frame, folded rows and the hits of a search. Line cells
// are shifted left by the shared horizontal scroll offset, or wrapped at the cell's width.
class TResultGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // pixels the line cells are scrolled to the left
    void SetTextOffset(int offset) { FOffset = offset; }
    int TextOffset() const { return FOffset; }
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

    static constexpr int RowHeight = 17;
    static constexpr int TextLeft = 3, TextTop = 2;

private:
    int FOffset = 0;
    bool FWrap = false;
};

// Whether a palette is a dark one (light text on dark ground).
bool IsDarkPalette(const QPalette& palette);
// The fill of a line cell for a record kind, on a light or a dark palette.
QColor KindColor(textdiff::TChangeKind kind, bool dark = false);
// The stronger shade of that fill behind the changed characters inside a line.
QColor ChangedCharsColor(textdiff::TChangeKind kind, bool dark = false);
// The fill behind the hits of a search.
QColor FindHitColor(bool dark);
