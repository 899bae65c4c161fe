#pragma once

#include "ResultFind.h"

#include <QObject>

class QAbstractItemModel;
class QTableView;

// The rows of a view that a find steps through: its items (see TFindItems), each on a row of its
// own unless it lies in a fold, which the find opens to show a hit.
class TFindRows : public TFindItems {
public:
    virtual int ItemOfRow(int row) const = 0;
    // the row showing an item (the fold's row while it is folded)
    virtual int RowOfItem(int item) const = 0;
    virtual int FoldCount(int row) const
    {
        (void)row;
        return 0;
    }
    virtual bool OpenFold(int row)
    {
        (void)row;
        return false;
    }
};

// Find in a view shown in the grid's place (the one-column view, the list view): its hits counted
// in idle slices by a TResultFind of its own, a step selecting the next row with a hit and
// scrolling it into view. The result window's find bar drives it while the view is shown
// (TResultView::SetOtherFind).
class TViewFind : public QObject {
    Q_OBJECT
public:
    // rows is the view's model
    TViewFind(QTableView* view, TFindRows* rows, QAbstractItemModel* model, QObject* parent = nullptr);

    TResultFind* Find;
    QTableView* View() const { return FView; }
    // selects the next (previous) row with a hit; false when there is none or the count must
    // be waited for (unfinished)
    bool Step(bool backward, bool* wrapped, bool* unfinished);

private:
    QTableView* FView;
    TFindRows* FRows;
};
