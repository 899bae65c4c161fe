#pragma once

#include "FoldMap.h"
#include "LinePieces.h"
#include "ResultFind.h"
#include "core/compare/LineChanges.h"
#include "core/compare/MovedBlocks.h"
#include "core/compare/TextComparison.h"

#include <QAbstractTableModel>
#include <QCache>

#include <memory>

// Rows of the result grid, read straight from the comparison: the two texts side by side
// before it has run, one row per record after it (runs of unchanged records folded into one
// row each while unchanged lines are hidden).
//
// An item is what a row shows when nothing is folded: a record once compared, otherwise the
// line of that number on each side.
class TResultModel : public QAbstractTableModel, public TFindItems {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1, // the row's TChangeKind as int; none for a row without a record
        SeparatorsRole,              // bool: whether the column separators are drawn
        LineChangesRole,             // std::vector<core::CharRange>: the changed characters of a line cell
                                     // of a modified row; none when not shown or the line is too long
        FoldRole,                    // int: the number of unchanged lines a folded row stands for; none
                                     // for other rows
        IgnoredRole,                 // bool: the row's record lies in a block of changes the options
                                     // ignore, drawn in a quiet style (none while they are not shown)
        MovedRole,                   // bool: the cell's line (columns 0 and 1: Text #1, 2 and 3: Text #2)
                                     // is part of a moved block
    };

    explicit TResultModel(std::shared_ptr<const core::TextComparison> comparison, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The grid's type-ahead search: a line cell is compared by its head alone, never decoded whole.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;

    // the text of a cell (a line of a UTF-16 text lent without a copy, of a UTF-8 one decoded);
    // empty for cells that are not written and folds
    QString CellText(int row, int column) const;
    // side by side before a comparison, one row per record after it
    void SetCompared(bool compared);
    void SetEmpty();
    bool Compared() const { return FCompared; }
    int RecordCount() const { return FCompared ? static_cast<int>(FComparison->Records().size()) : 0; }
    // whether LineChangesRole answers
    void SetShowLineChanges(bool show);
    // Ignored differences in their quiet style (IgnoredRole), or drawn as unchanged rows
    // (KindRole none, no IgnoredRole).
    void SetShowIgnored(bool show);
    bool ShowIgnored() const { return FShowIgnored; }
    void SetLineChangeUnit(core::LineChangeUnit unit);
    core::LineChangeUnit LineChangeUnit() const { return FUnit; }

    // Unchanged lines hidden: runs of unchanged records become one row each.
    void SetHideUnchanged(bool hide);
    bool HideUnchanged() const { return FHideUnchanged; }
    // Shows the lines of a folded row; false when the row is no fold.
    bool OpenFold(int row);
    int FoldCount(int row) const;

    // Items: see above. A row's item (a fold's first), and the row showing an item.
    int ItemCount() const override;
    int ItemOfRow(int row) const;
    int RowOfItem(int item) const;
    // the record of a row; -1 for a fold or before a comparison
    int RecordOfRow(int row) const { return FCompared && FoldCount(row) == 0 ? ItemOfRow(row) : -1; }
    // an item's line on one side (0: Text #1); empty when that side has none
    // (lent without a copy from a UTF-16 text, decoded from a UTF-8 one)
    QString ItemLine(int item, int side) const;
    // an item's line on one side as the comparison keeps it, lent (empty when that side has none)
    TLineData ItemLineData(int item, int side) const override;
    // the line of a line cell (column 1 or 3), lent; empty for number cells and folds
    TLineData CellLineData(int row, int column) const;
    // the changed characters of a record's modified lines; null when there are none to show
    const core::LineChanges* LineChangesOfRecord(int record) const;
    // whether a record lies in an ignored block of changes
    bool Ignored(int record) const;
    // a record (from 0 to RecordCount() - 1)
    const textdiff::TCompareRec& Record(int record) const
    {
        return FComparison->Records()[static_cast<std::size_t>(record)];
    }
    // a record's kind (records from 0 to RecordCount() - 1)
    textdiff::TChangeKind RecordKind(int record) const
    {
        return FComparison->Records()[static_cast<std::size_t>(record)].Kind;
    }
    // The moved blocks of the comparison shown (none: no move is marked); reset with the records.
    void SetMoves(core::MovedBlocks moves);
    const core::MovedBlocks& Moves() const { return FMoves; }
    // The row of the other end of the moved line of `side` in row `row`, or -1.
    int MovedOtherEndRow(int row, int side) const;
    // whether the line of `side` in a record moved
    bool RecordLineMoved(int record, int side) const;

    // the longest line of either text, in UTF-16 code units
    QString LongestLine() const;
    TLineData LongestLineData() const;

private:
    qsizetype LineCount(int side) const { return static_cast<qsizetype>(FComparison->Text(side).Count()); }
    qsizetype ItemLineIndex(int item, int side) const;
    void RebuildFolds();

    std::shared_ptr<const core::TextComparison> FComparison;
    bool FCompared = false;
    bool FEmpty = true;
    bool FShowLineChanges = true;
    bool FShowIgnored = true;
    bool FHideUnchanged = false;
    core::LineChangeUnit FUnit = core::LineChangeUnit::Characters;
    TFoldMap FFolds;
    core::MovedBlocks FMoves;
    mutable QCache<int, core::LineChanges> FLineChanges{1024};
};
