#include "WrapRows.h"

#include "ResultGridDelegate.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

TWrapRows::TWrapRows(QTableView* grid) : QObject(grid), FGrid(grid)
{
    grid->verticalHeader()->setMinimumSectionSize(1); // a row goes back to its one line exactly
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { LayOutVisible(); });
}

void TWrapRows::SetEnabled(bool enabled)
{
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    Reset();
}

int TWrapRows::RowHeight(int row) const
{
    const QAbstractItemModel* model = FGrid->model();
    int height = TResultGridDelegate::RowHeight;
    for (const int column : {1, 3}) {
        const QString text = model->data(model->index(row, column), Qt::DisplayRole).toString();
        if (!text.isEmpty())
            height =
                std::max(height, TResultGridDelegate::WrappedHeight(text, FGrid->font(), FGrid->columnWidth(column)));
    }
    return height;
}

void TWrapRows::LayOutVisible()
{
    if (!FEnabled || FBusy || !FGrid->model())
        return;
    FBusy = true; // a resize moves the scroll bar, which calls again
    QHeaderView* header = FGrid->verticalHeader();
    const int rows = FGrid->model()->rowCount();
    const int room = FGrid->viewport()->height();
    int row = std::max(0, FGrid->rowAt(0));
    for (int y = 0; row < rows && y < room; ++row) {
        const int height = RowHeight(row);
        if (header->sectionSize(row) != height) {
            header->resizeSection(row, height);
            if (height != TResultGridDelegate::RowHeight)
                FTall.push_back(row);
        }
        y += height;
    }
    FBusy = false;
}

void TWrapRows::Reset()
{
    QHeaderView* header = FGrid->verticalHeader();
    const int rows = FGrid->model() ? FGrid->model()->rowCount() : 0;
    for (const int row : FTall)
        if (row < rows)
            header->resizeSection(row, TResultGridDelegate::RowHeight);
    FTall.clear();
    LayOutVisible();
}
