#include "ResultView.h"

#include "OverviewStrip.h"
#include "ResultFind.h"
#include "ResultGridDelegate.h"
#include "ResultModel.h"
#include "WrapRows.h"
#include "ui/FindBar.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QScrollBar>
#include <QTableView>

using namespace textdiff;

TResultView::TResultView(QTableView* grid, TResultModel* model, TResultGridDelegate* delegate, QWidget* window)
    : QObject(window), FGrid(grid), FModel(model), FDelegate(delegate)
{
    HorzScrollBar = new QScrollBar(Qt::Horizontal, window);
    HorzScrollBar->setToolTip(QStringLiteral("Scrolls both lines together"));
    HorzScrollBar->hide();
    connect(HorzScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        FDelegate->SetTextOffset(value);
        FGrid->viewport()->update();
    });
    Overview = new TOverviewStrip(model, grid, window);
    connect(Overview, &TOverviewStrip::Jump, this, [this](int row) {
        if (row < 0)
            return;
        FGrid->scrollTo(FModel->index(row, 0), QAbstractItemView::PositionAtCenter);
        SelectRow(row);
    });
    FindBar = new TFindBar(true, window);
    FindBar->hide();
    Find = new TResultFind(model, this);
    FDelegate->FindHits = [this](QStringView line, int side) {
        return Find->Sides() & (1 << side) ? Find->MatchesIn(line) : std::vector<core::CharRange>();
    };
    connect(FindBar, &TFindBar::PatternChanged, this, &TResultView::PatternChanged);
    connect(FindBar, &TFindBar::FindNext, this, [this] { FindNext(false); });
    connect(FindBar, &TFindBar::FindPrevious, this, [this] { FindNext(true); });
    connect(FindBar, &TFindBar::Closed, this, [this] {
        Find->SetPattern(QString(), false, TResultFind::BothSides);
        FGrid->viewport()->update();
        FGrid->setFocus();
    });
    connect(Find, &TResultFind::CountChanged, this, [this] {
        ShowFindCount();
        if (FPendingFind != 0 && !Find->Counting()) { // the step that waited for the count
            const bool backward = FPendingFind < 0;
            FPendingFind = 0;
            FindNext(backward);
        }
    });
    WrapRows = new TWrapRows(grid);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        Find->Restart();
        WrapRows->Reset();
    });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { WrapRows->Reset(); });
    grid->installEventFilter(this);
}

void TResultView::SetWrap(bool wrap)
{
    FDelegate->SetWrap(wrap);
    WrapRows->SetEnabled(wrap);
    UpdateHorizontalRange();
    FGrid->viewport()->update();
}

void TResultView::SetHideUnchanged(bool hide)
{
    // the row on top stays the row on top as far as it can
    const int item = FModel->ItemOfRow(CurrentRow());
    FModel->SetHideUnchanged(hide);
    if (item >= 0) {
        const int row = FModel->RowOfItem(item);
        SelectRow(row);
        FGrid->scrollTo(FModel->index(row, 0), QAbstractItemView::PositionAtCenter);
    }
}

void TResultView::TextsChanged()
{
    FLongestWidth = static_cast<int>(std::ceil(TResultGridDelegate::TextWidth(FModel->LongestLine(), FGrid->font())));
    UpdateHorizontalRange();
}

void TResultView::ColumnsResized()
{
    UpdateHorizontalRange();
    WrapRows->Reset();
}

void TResultView::UpdateHorizontalRange()
{
    const int column = std::min(FGrid->columnWidth(1), FGrid->columnWidth(3));
    const int range = FDelegate->Wrap() ? 0 : std::max(0, FLongestWidth + TResultGridDelegate::TextLeft + 8 - column);
    HorzScrollBar->setRange(0, range);
    HorzScrollBar->setPageStep(std::max(1, column));
    HorzScrollBar->setSingleStep(std::max(1, FGrid->fontMetrics().horizontalAdvance(u'x') * 4));
    HorzScrollBar->setVisible(range > 0);
    if (range == 0)
        FDelegate->SetTextOffset(0);
}

void TResultView::SelectRow(int row)
{
    const QModelIndex index = FModel->index(row, 0);
    FGrid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int TResultView::CurrentRow() const
{
    const auto rows = FGrid->selectionModel()->selectedRows();
    if (!rows.isEmpty())
        return rows.first().row();
    const QModelIndex current = FGrid->currentIndex();
    return current.isValid() ? current.row() : 0;
}

void TResultView::ScrollRowIntoView(int row, bool atBottom)
{
    if (FDelegate->Wrap()) {
        // rows differ in height: the view finds its place, then lays out what it shows
        FGrid->scrollTo(FModel->index(row, 0),
                        atBottom ? QAbstractItemView::PositionAtBottom : QAbstractItemView::PositionAtTop);
        WrapRows->LayOutVisible();
        FGrid->scrollTo(FModel->index(row, 0), QAbstractItemView::EnsureVisible);
        return;
    }
    const int rowHeight = FGrid->verticalHeader()->defaultSectionSize();
    const int visible = std::max(1, FGrid->viewport()->height() / rowHeight);
    const int top = std::max(0, FGrid->rowAt(0));
    if (atBottom) {
        if (row < top) // put the row at the bottom of the view
            FGrid->verticalScrollBar()->setValue(std::max(0, row - visible + 1));
    } else if (row > top + visible - 1) { // put the row at the top of the view when possible
        FGrid->verticalScrollBar()->setValue(std::max(0, std::min(row, FModel->rowCount() - visible)));
    }
}

void TResultView::ScrollToPosition(int row, int side, int position)
{
    if (FDelegate->Wrap() || HorzScrollBar->maximum() == 0)
        return;
    const QString line = FModel->CellText(row, side == 0 ? 1 : 3);
    const int x = static_cast<int>(TResultGridDelegate::TextX(line, FGrid->font(), position));
    const int column = std::min(FGrid->columnWidth(1), FGrid->columnWidth(3));
    const int offset = HorzScrollBar->value();
    if (x < offset || x > offset + column - 3 * TResultGridDelegate::TextLeft - 16)
        HorzScrollBar->setValue(std::max(0, x - column / 4));
}

void TResultView::ScrollToFirstChange(int row)
{
    const int record = FModel->RecordOfRow(row);
    if (record < 0 || FDelegate->Wrap())
        return;
    int position = 0, side = 0;
    if (FModel->RecordKind(record) == ckModify) {
        const QString lines[2] = {FModel->ItemLine(record, 0), FModel->ItemLine(record, 1)};
        if (const core::LineChanges* changes = FModel->LineChangesOfRecord(record)) {
            // the change that starts first, on either side
            position = -1;
            for (int s = 0; s < 2; ++s)
                if (!changes->ranges[static_cast<std::size_t>(s)].empty()) {
                    const int start = static_cast<int>(changes->ranges[static_cast<std::size_t>(s)].front().start);
                    if (position < 0 || start < position) {
                        position = start;
                        side = s;
                    }
                }
            position = std::max(position, 0);
        } else {
            // marks not shown: where the two lines part
            const qsizetype common = std::min(lines[0].size(), lines[1].size());
            while (position < common && lines[0][position] == lines[1][position])
                ++position;
        }
    } else if (FModel->RecordKind(record) == ckAdd) {
        side = 1;
    }
    if (position == 0)
        HorzScrollBar->setValue(0);
    else
        ScrollToPosition(row, side, position);
}

bool TResultView::OpenFold(int row)
{
    if (!FModel->OpenFold(row))
        return false;
    SelectRow(row);
    return true;
}

bool TResultView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FGrid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && OpenFold(CurrentRow()))
            return true;
        if ((key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) && key->modifiers() == Qt::NoModifier &&
            HorzScrollBar->isVisible()) {
            HorzScrollBar->triggerAction(key->key() == Qt::Key_Left ? QAbstractSlider::SliderSingleStepSub
                                                                    : QAbstractSlider::SliderSingleStepAdd);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TResultView::OpenFind()
{
    FindBar->Open();
    PatternChanged();
}

void TResultView::PatternChanged()
{
    FWrappedNote.clear();
    FPendingFind = 0;
    Find->SetPattern(FindBar->Text(), FindBar->MatchCase(), FindBar->Sides());
    FGrid->viewport()->update();
}

void TResultView::ShowFindCount()
{
    if (!Find->Active()) {
        FindBar->ShowCount(QString());
        return;
    }
    const qint64 hits = Find->HitCount();
    QString text = hits == 0 && !Find->Counting() ? QStringLiteral("No hits")
                   : hits == 1                    ? QStringLiteral("1 hit")
                               : QStringLiteral("%1 hits").arg(QLocale(QLocale::English).toString(hits));
    if (Find->Counting())
        text += QStringLiteral(" so far");
    if (FPendingFind != 0)
        text = QStringLiteral("Searching\u2026 ") + text;
    FindBar->ShowCount(text + FWrappedNote);
}

bool TResultView::FindNext(bool backward)
{
    if (!Find->Active()) {
        OpenFind();
        return false;
    }
    const int row = CurrentRow();
    int from = FModel->ItemOfRow(row);
    if (const int folded = FModel->FoldCount(row); folded > 0 && !backward)
        from += folded - 1; // the fold's lines count as seen
    if (FGrid->selectionModel()->selectedRows().isEmpty())
        from = backward ? FModel->ItemCount() : -1;
    bool wrapped = false, unfinished = false;
    const int item = Find->Next(from, backward, &wrapped, &unfinished);
    if (unfinished) {
        // far away: the step is taken once the count, which goes on meanwhile, is done
        FPendingFind = backward ? -1 : 1;
        FindBar->ShowCount(QStringLiteral("Searching\u2026"));
        return false;
    }
    FWrappedNote =
        wrapped ? (backward ? QStringLiteral(", from the bottom") : QStringLiteral(", from the top")) : QString();
    ShowFindCount();
    if (item < 0)
        return false;
    int target = FModel->RowOfItem(item);
    if (FModel->FoldCount(target) > 0) { // a hit is never hidden
        FModel->OpenFold(target);
        target = FModel->RowOfItem(item);
    }
    SelectRow(target);
    FGrid->scrollTo(FModel->index(target, 0), QAbstractItemView::EnsureVisible);
    WrapRows->LayOutVisible();
    for (int side = 0; side < 2; ++side)
        if (Find->Sides() & (1 << side)) {
            const auto hits = Find->MatchesIn(FModel->ItemLine(item, side));
            if (!hits.empty()) {
                ScrollToPosition(target, side, static_cast<int>(hits.front().start + hits.front().length));
                ScrollToPosition(target, side, static_cast<int>(hits.front().start));
                break;
            }
        }
    return true;
}
