#include "ViewFind.h"

#include <QItemSelectionModel>
#include <QTableView>

TViewFind::TViewFind(QTableView* view, TFindRows* rows, QAbstractItemModel* model, QObject* parent)
    : QObject(parent), Find(new TResultFind(rows, this)), FView(view), FRows(rows)
{
    // new items (a new comparison or lists): counted again; folding changes rows, not items
    connect(model, &QAbstractItemModel::modelReset, Find, &TResultFind::Restart);
}

bool TViewFind::Step(bool backward, bool* wrapped, bool* unfinished)
{
    *wrapped = *unfinished = false;
    const QModelIndex current = FView->currentIndex();
    int from = backward ? FRows->ItemCount() : -1; // nothing selected: from the top (the bottom)
    if (current.isValid() && !FView->selectionModel()->selectedRows().isEmpty()) {
        from = FRows->ItemOfRow(current.row());
        if (const int folded = FRows->FoldCount(current.row()); folded > 0 && !backward)
            from += folded - 1; // the fold's lines count as seen
    }
    const int item = Find->Next(from, backward, wrapped, unfinished);
    if (item < 0)
        return false;
    int row = FRows->RowOfItem(item);
    if (FRows->FoldCount(row) > 0) { // a hit is never hidden
        FRows->OpenFold(row);
        row = FRows->RowOfItem(item);
    }
    const QModelIndex target = FView->model()->index(row, 0);
    FView->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FView->scrollTo(target, QAbstractItemView::EnsureVisible);
    return true;
}
