#pragma once

#include "core/compare/LineChanges.h"
#include "core/compare/TextComparison.h"

#include <QAbstractTableModel>
#include <QCache>

#include <memory>

// Rows of the result grid, read straight from the comparison: the two texts side by side
// before it has run, one row per record after it.
class TResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1, // the row's TChangeKind as int; none for a row without a record
        SeparatorsRole,              // bool: whether the column separators are drawn
        LineChangesRole,             // std::vector<core::CharRange>: the changed characters of a line cell
                                     // of a modified row; none when not shown or the line is too long
    };

    explicit TResultModel(std::shared_ptr<const core::TextComparison> comparison, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // the text of a cell without copying it; empty for cells that are not written
    QStringView CellText(int row, int column, QString& numberScratch) const;
    // side by side before a comparison, one row per record after it
    void SetCompared(bool compared);
    void SetEmpty();
    bool Compared() const { return FCompared; }
    int RecordCount() const { return FCompared ? static_cast<int>(FComparison->Records().size()) : 0; }
    // whether LineChangesRole answers
    void SetShowLineChanges(bool show);

private:
    qsizetype LineCount(int side) const { return static_cast<qsizetype>(FComparison->Text(side).Count()); }

    // computed when a row is first painted, kept for the rows seen last
    const core::LineChanges* LineChangesOf(int row) const;

    std::shared_ptr<const core::TextComparison> FComparison;
    bool FCompared = false;
    bool FEmpty = true;
    bool FShowLineChanges = true;
    mutable QCache<int, core::LineChanges> FLineChanges{1024};
};
