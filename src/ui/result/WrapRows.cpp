#include "WrapRows.h"

#include "ResultGridDelegate.h"
#include "ResultModel.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

TWrapRows::TWrapRows(QTableView* grid, const TResultGridDelegate* delegate)
    : QObject(grid), FGrid(grid), FDelegate(delegate)
{
    grid->verticalHeader()->setMinimumSectionSize(1); // a row goes back to its one line exactly
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { LayOutVisible(); });
}

void TWrapRows::SetEnabled(bool enabled)
{
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    // rows taller than the view are read by scrolling through them
    FGrid->setVerticalScrollMode(enabled ? QAbstractItemView::ScrollPerPixel : QAbstractItemView::ScrollPerItem);
    Reset();
}

int TWrapRows::RowHeight(int row) const
{
    const QAbstractItemModel* model = FGrid->model();
    const auto* lines = qobject_cast<const TResultModel*>(model);
    int height = TResultGridDelegate::RowHeight;
    for (const int column : {1, 3}) {
        QString text;
        TLineData line;
        if (lines) {
            line = lines->CellLineData(row, column);
        } else {
            text = model->data(model->index(row, column), Qt::DisplayRole).toString();
            line.utf16 = std::u16string_view(reinterpret_cast<const char16_t*>(text.constData()),
                                             static_cast<std::size_t>(text.size()));
        }
        if (!line.Empty())
            height = std::max(height, FDelegate->WrappedHeight(line, FGrid->font(), FGrid->columnWidth(column)));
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
    // from the top of the first row, which may lie above the view
    for (int y = std::min(0, FGrid->rowViewportPosition(row)); row < rows && y < room; ++row) {
        const int height = RowHeight(row);
        if (header->sectionSize(row) != height) {
            header->resizeSection(row, height);
            if (height != TResultGridDelegate::RowHeight)
                FTall.push_back(row);
        }
        y += height;
    }
    // the view sets its scroll range a moment later; a step within the rows just made taller
    // must not be cut by the old one
    FGrid->verticalScrollBar()->setMaximum(std::max(0, header->length() - room));
    FBusy = false;
}

void TWrapRows::LayOutRow(int row)
{
    if (!FEnabled || !FGrid->model() || row < 0 || row >= FGrid->model()->rowCount())
        return;
    QHeaderView* header = FGrid->verticalHeader();
    const int height = RowHeight(row);
    if (header->sectionSize(row) != height) {
        header->resizeSection(row, height);
        if (height != TResultGridDelegate::RowHeight)
            FTall.push_back(row);
        FGrid->verticalScrollBar()->setMaximum(std::max(0, header->length() - FGrid->viewport()->height()));
    }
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
