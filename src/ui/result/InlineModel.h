#pragma once

#include "core/compare/LineChanges.h"
#include "core/compare/MovedBlocks.h"
#include "core/compare/TextComparison.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QPalette>
#include <QStyledItemDelegate>

#include <memory>
#include <vector>

// The one-column view of a comparison: an unchanged line on a row of its own, and each block of
// changes as its old lines (those of Text #1) above its new lines (those of Text #2). Columns: 0
// the line number in Text #1, 1 the line number in Text #2, 2 the line.
class TInlineModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1, // int: the record's kind
        ChangesRole,                 // std::vector<core::CharRange>: the changed characters of the line
    };
    explicit TInlineModel(QObject* parent = nullptr);

    // the records of a finished comparison, which must outlive what the model shows
    void SetComparison(std::shared_ptr<const core::TextComparison> comparison, const core::MovedBlocks* moves);
    void Clear();
    void SetPalette(const QPalette& palette) { FPalette = palette; }
    // the changed characters of modified lines, as the grid marks them
    void SetLineChanges(bool show, core::LineChangeUnit unit);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // the record a row shows and the side of its line (0: Text #1, 1: Text #2, 2: both)
    int RecordOfRow(int row) const { return FRows[static_cast<std::size_t>(row)].record; }
    int SideOfRow(int row) const { return FRows[static_cast<std::size_t>(row)].side; }
    // the first row of the next (previous) block of changes from a row, or -1
    int NextChange(int row, bool backward) const;
    // a row as Copy puts it: its numbers and its line, joined by spaces
    QString RowText(int row) const;

private:
    struct Row {
        std::int32_t record;
        std::int32_t side;
    };
    QString LineOf(int row) const;
    bool Moved(int row) const;

    std::shared_ptr<const core::TextComparison> FComparison;
    const core::MovedBlocks* FMoves = nullptr;
    std::vector<Row> FRows;
    QPalette FPalette;
    bool FShowLineChanges = true;
    core::LineChangeUnit FUnit = core::LineChangeUnit::Characters;
    mutable QCache<int, core::LineChanges> FChanges{1024}; // by record, for the rows painted
};

// Paints a line of the one-column view with its changed characters on a stronger shade.
class TInlineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
