#pragma once

#include "ViewFind.h"
#include "core/compare/ListComparison.h"

#include <QAbstractTableModel>
#include <QPalette>

#include <memory>

// The rows of "Compare as lists (ignore order)": a heading row for each group (only in Text #1,
// only in Text #2, in both) and a row for each distinct line of it, with its count where it
// stands more than once. Columns: 0 the line number where it first stands, 1 the count, 2 the line.
// For find, an item is a row: a line of Text #1 (only in it), of Text #2 (only in it), or one
// line for both (in both); a heading has no line.
class TListModel : public QAbstractTableModel, public TFindRows {
    Q_OBJECT
public:
    enum Role { GroupRole = Qt::UserRole + 1 }; // int: the row's group, 0 to 2
    explicit TListModel(QObject* parent = nullptr);

    // the lists of a finished comparison, which must outlive what the model shows
    void SetLists(std::shared_ptr<const core::TextComparison> comparison, core::ListComparison lists);
    void Clear();
    // the palette of the view, for its colours (a dark one has the dark kind colours)
    void SetPalette(const QPalette& palette) { FPalette = palette; }
    const core::ListComparison& Lists() const { return FLists; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // A row's group (0: only in Text #1, 1: only in Text #2, 2: in both) and its entry in the
    // group, -1 for the heading row.
    int GroupOfRow(int row, int* entry = nullptr) const;
    const std::vector<core::ListEntry>& Group(int group) const;
    // the text of a group's lines, each as often as it stands (core::ListGroupText)
    QString GroupText(int group) const;
    // a row's line, empty for a heading
    QString RowText(int row) const;
    static QString GroupName(int group);

    int ItemCount() const override { return rowCount(); }
    int ItemOfRow(int row) const override { return row; }
    int RowOfItem(int item) const override { return item; }
    TLineData ItemLineData(int item, int side) const override;
    bool ItemOneLine(int item) const override { return GroupOfRow(item) == 2; }

private:
    std::shared_ptr<const core::TextComparison> FComparison;
    core::ListComparison FLists;
    QPalette FPalette;
};
