#pragma once

#include "textdiff/DiffTypes.h"

#include <QStyledItemDelegate>

// Paints the result grid's cells from the model's roles: kind colours, separator lines,
// highlighted number cells and the focus frame.
class TResultGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The fill of a line cell for a record kind.
QColor KindColor(textdiff::TChangeKind kind);
// The stronger shade of that fill behind the changed characters inside a line.
QColor ChangedCharsColor(textdiff::TChangeKind kind);
