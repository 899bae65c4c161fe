#pragma once

#include "FoldMap.h"
#include "ViewFind.h"
#include "core/compare/LineChanges.h"
#include "core/compare/MovedBlocks.h"
#include "core/compare/TextComparison.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QPalette>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <vector>

// The one-column view of a comparison: an unchanged line on a row of its own, and each block of
// changes as its old lines (those of Text #1) above its new lines (those of Text #2). Columns: 0
// the line number in Text #1, 1 the line number in Text #2, 2 the line. With unchanged lines
// hidden, runs of unchanged rows fold into one row each (TFoldMap, as in the grid).
//
// An item is a row as it stands with nothing folded: a line of one side, or an unchanged line.
class TInlineModel : public QAbstractTableModel, public TFindRows {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1, // int: the record's kind
        ChangesRole,                 // std::vector<core::CharRange>: the changed characters of the line
        FoldRole,                    // int: the unchanged lines a folded row stands for; none for others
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

    // Unchanged lines hidden: runs of unchanged rows become one row each.
    void SetHideUnchanged(bool hide);
    bool HideUnchanged() const { return FHideUnchanged; }
    // Shows the lines of a folded row; false when the row is no fold.
    bool OpenFold(int row) override;
    int FoldCount(int row) const override { return FFolds.At(row).count; }

    // items (see above) and rows
    int ItemCount() const override { return static_cast<int>(FLines.size()); }
    int ItemOfRow(int row) const override { return FFolds.At(row).record; }
    int RowOfItem(int item) const override { return FFolds.RowOf(item); }
    TLineData ItemLineData(int item, int side) const override;
    bool ItemOneLine(int item) const override { return SideOfItem(item) == 2; }
    // the record an item shows and the side of its line (0: Text #1, 1: Text #2, 2: both)
    int RecordOfItem(int item) const { return FLines[static_cast<std::size_t>(item)].record; }
    int SideOfItem(int item) const { return FLines[static_cast<std::size_t>(item)].side; }
    // the same of a row; -1 for a fold
    int RecordOfRow(int row) const { return FoldCount(row) > 0 ? -1 : RecordOfItem(ItemOfRow(row)); }
    int SideOfRow(int row) const { return FoldCount(row) > 0 ? -1 : SideOfItem(ItemOfRow(row)); }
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
    void RebuildFolds();

    std::shared_ptr<const core::TextComparison> FComparison;
    const core::MovedBlocks* FMoves = nullptr;
    std::vector<Row> FLines; // the items
    TFoldMap FFolds;
    bool FHideUnchanged = false;
    QPalette FPalette;
    bool FShowLineChanges = true;
    core::LineChangeUnit FUnit = core::LineChangeUnit::Characters;
    mutable QCache<int, core::LineChanges> FChanges{1024}; // by record, for the rows painted
};

// Paints a line of the one-column view (or of the list view) with its changed characters and the
// find's hits on stronger shades.
class TInlineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // where the find's text stands in a cell's line (none: nothing is looked for there)
    std::function<std::vector<core::CharRange>(const QModelIndex& index, QStringView line)> FindHits;
};
