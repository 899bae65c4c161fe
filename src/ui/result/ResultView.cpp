#include "ResultView.h"

#include "OverviewStrip.h"
#include "ResultFind.h"
#include "ResultGridDelegate.h"
#include "ResultModel.h"
#include "ViewFind.h"
#include "WrapRows.h"
#include "ui/FindBar.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QScrollBar>
#include <QTableView>

#include <climits>

using namespace textdiff;

namespace {

// the units two lines have in common at their start, compared as they are kept
std::size_t CommonStart(const TLineData& a, const TLineData& b)
{
    if (a.isUtf8 && b.isUtf8) {
        const std::size_t n = std::min(a.utf8.size(), b.utf8.size());
        std::size_t same = static_cast<std::size_t>(
            std::mismatch(a.utf8.begin(), a.utf8.begin() + static_cast<std::ptrdiff_t>(n), b.utf8.begin()).first -
            a.utf8.begin());
        while (same > 0 && same < a.utf8.size() && (static_cast<unsigned char>(a.utf8[same]) & 0xC0) == 0x80)
            --same; // back to where the character starts
        std::size_t units = 0;
        for (std::size_t i = 0; i < same; ++i) {
            const auto c = static_cast<unsigned char>(a.utf8[i]);
            units += ((c & 0xC0) != 0x80) + (c >= 0xF0);
        }
        return units;
    }
    // one of each: compared as UTF-16, as far as a bounded start of each goes
    constexpr std::size_t Farthest = 1 << 20;
    const QString x = a.isUtf8 ? TLinePieces::Head(a, Farthest) : a.ToString();
    const QString y = b.isUtf8 ? TLinePieces::Head(b, Farthest) : b.ToString();
    const qsizetype n = std::min(x.size(), y.size());
    qsizetype same = 0;
    while (same < n && x[same] == y[same])
        ++same;
    return static_cast<std::size_t>(same);
}

} // namespace

TResultView::TResultView(QTableView* grid, TResultModel* model, TResultGridDelegate* delegate, QWidget* window)
    : QObject(window), FGrid(grid), FModel(model), FDelegate(delegate)
{
    HorzScrollBar = new QScrollBar(Qt::Horizontal, window);
    HorzScrollBar->setToolTip(QStringLiteral("Scrolls both lines together"));
    HorzScrollBar->hide();
    connect(HorzScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        FDelegate->SetTextOffset(value * FHorzScale);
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
        ActiveFind()->SetPattern(QString(), false, TResultFind::BothSides);
        FindViewport()->update();
        FindViewport()->parentWidget()->setFocus();
    });
    connect(Find, &TResultFind::CountChanged, this, &TResultView::FindCounted);
    WrapRows = new TWrapRows(grid, delegate);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        FDelegate->Pieces(FGrid->font()).Clear(); // the lines measured may be gone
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
    TLinePieces& pieces = FDelegate->Pieces(FGrid->font());
    pieces.Clear();
    const TLineData longest = FModel->LongestLineData();
    FLongestWidth = TLinePieces::IsLong(longest) ? pieces.Width(longest)
                                                 : TResultGridDelegate::TextWidth(longest.ToString(), FGrid->font());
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
    const qreal pixels =
        FDelegate->Wrap() ? 0
                          : std::max<qreal>(0, std::ceil(FLongestWidth) + TResultGridDelegate::TextLeft + 8 - column);
    // a line wider than a scroll bar counts is scrolled more than a pixel a step
    constexpr qreal Steps = 1 << 30;
    FHorzScale = pixels > Steps ? std::ceil(pixels / Steps) : 1;
    const int range = static_cast<int>(std::ceil(pixels / FHorzScale));
    HorzScrollBar->setRange(0, range);
    HorzScrollBar->setPageStep(std::max(1, static_cast<int>(column / FHorzScale)));
    HorzScrollBar->setSingleStep(
        std::max(1, static_cast<int>(FGrid->fontMetrics().horizontalAdvance(u'x') * 4 / FHorzScale)));
    HorzScrollBar->setVisible(range > 0);
    FDelegate->SetTextOffset(HorzScrollBar->value() * FHorzScale);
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
    const TLineData line = FModel->CellLineData(row, side == 0 ? 1 : 3);
    const qreal x = TLinePieces::IsLong(line)
                        ? FDelegate->Pieces(FGrid->font()).X(line, static_cast<std::size_t>(position))
                        : TResultGridDelegate::TextX(line.ToString(), FGrid->font(), position);
    const int column = std::min(FGrid->columnWidth(1), FGrid->columnWidth(3));
    const qreal offset = FDelegate->TextOffset();
    if (x < offset || x > offset + column - 3 * TResultGridDelegate::TextLeft - 16)
        HorzScrollBar->setValue(static_cast<int>(std::max<qreal>(0, x - column / 4) / FHorzScale));
}

QRect TResultView::CharsRect(int row, int side, std::size_t start, std::size_t length) const
{
    const int column = side == 0 ? 1 : 3;
    const QRect cell = FGrid->visualRect(FModel->index(row, column));
    const QRectF chars = FDelegate->CharsRect(FModel->CellLineData(row, column), FGrid->font(),
                                              FGrid->columnWidth(column), start, length);
    return chars.translated(cell.topLeft()).toAlignedRect();
}

void TResultView::ShowChars(int row, int side, std::size_t start, std::size_t length)
{
    if (!FDelegate->Wrap()) {
        ScrollToPosition(row, side, static_cast<int>(start + length));
        ScrollToPosition(row, side, static_cast<int>(start));
        return;
    }
    // rows coming into view take their heights as they come: look again after each step
    QScrollBar* bar = FGrid->verticalScrollBar();
    const int room = FGrid->viewport()->height();
    WrapRows->LayOutRow(row);
    for (int step = 0; step < 10; ++step) {
        WrapRows->LayOutVisible();
        const QRect chars = CharsRect(row, side, start, length);
        const int margin = std::min(TResultGridDelegate::RowHeight * 2, std::max(0, (room - chars.height()) / 2));
        int move = 0;
        if (chars.top() < 0)
            move = chars.top() - margin;
        else if (chars.bottom() >= room)
            move = chars.bottom() - room + 1 + margin;
        if (move == 0)
            return;
        bar->setValue(bar->value() + move);
    }
}

void TResultView::ScrollToFirstChange(int row)
{
    const int record = FModel->RecordOfRow(row);
    if (record < 0 || FDelegate->Wrap())
        return;
    int position = 0, side = 0;
    if (FModel->RecordKind(record) == ckModify) {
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
            position = static_cast<int>(std::min<std::size_t>(
                CommonStart(FModel->ItemLineData(record, 0), FModel->ItemLineData(record, 1)), INT_MAX));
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

void TResultView::FindCounted()
{
    ShowFindCount();
    if (FPendingFind != 0 && !ActiveFind()->Counting()) { // the step that waited for the count
        const bool backward = FPendingFind < 0;
        FPendingFind = 0;
        FindNext(backward);
    }
}

TResultFind* TResultView::ActiveFind() const
{
    return FOther ? FOther->Find : Find;
}

QWidget* TResultView::FindViewport() const
{
    return FOther ? FOther->View()->viewport() : FGrid->viewport();
}

void TResultView::SetOtherFind(TViewFind* other)
{
    if (other == FOther)
        return;
    ActiveFind()->SetPattern(QString(), false, TResultFind::BothSides);
    FindViewport()->update();
    if (other)
        connect(other->Find, &TResultFind::CountChanged, this, &TResultView::FindCounted, Qt::UniqueConnection);
    FOther = other;
    FPendingFind = 0;
    FWrappedNote.clear();
    if (!FindBar->isHidden())
        PatternChanged(); // the text looked for in the view now shown
    else
        ShowFindCount();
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
    ActiveFind()->SetPattern(FindBar->Text(), FindBar->MatchCase(), FindBar->Sides());
    FindViewport()->update();
}

void TResultView::ShowFindCount()
{
    const TResultFind* find = ActiveFind();
    if (!find->Active()) {
        FindBar->ShowCount(QString());
        return;
    }
    const qint64 hits = find->HitCount();
    QString text = hits == 0 && !find->Counting() ? QStringLiteral("No hits")
                   : hits == 1                    ? QStringLiteral("1 hit")
                               : QStringLiteral("%1 hits").arg(QLocale(QLocale::English).toString(hits));
    if (find->Counting())
        text += QStringLiteral(" so far");
    if (FPendingFind != 0)
        text = QStringLiteral("Searching\u2026 ") + text;
    FindBar->ShowCount(text + FWrappedNote);
}

bool TResultView::FindNext(bool backward)
{
    if (!ActiveFind()->Active()) {
        OpenFind();
        return false;
    }
    if (FOther) {
        bool wrapped = false, unfinished = false;
        const bool found = FOther->Step(backward, &wrapped, &unfinished);
        if (unfinished) { // taken once the count is done, as below
            FPendingFind = backward ? -1 : 1;
            FindBar->ShowCount(QStringLiteral("Searching\u2026"));
            return false;
        }
        FWrappedNote =
            wrapped ? (backward ? QStringLiteral(", from the bottom") : QStringLiteral(", from the top")) : QString();
        ShowFindCount();
        return found;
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
        if (Find->Sides() & (1 << side))
            if (const auto hit = Find->FirstHit(item, side)) {
                ShowChars(target, side, hit->start, hit->length);
                break;
            }
    return true;
}
