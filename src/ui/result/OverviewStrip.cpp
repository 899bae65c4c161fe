#include "OverviewStrip.h"

#include "ResultGridDelegate.h"
#include "ResultModel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

using namespace textdiff;

TOverviewStrip::TOverviewStrip(TResultModel* model, QTableView* grid, QWidget* parent)
    : QWidget(parent), FModel(model), FGrid(grid)
{
    setFixedWidth(12);
    setToolTip(QStringLiteral("Where the changes lie; click to go there"));
    setCursor(Qt::PointingHandCursor);
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    connect(grid->verticalScrollBar(), &QScrollBar::rangeChanged, this, qOverload<>(&QWidget::update));
    connect(model, &QAbstractItemModel::modelReset, this, &TOverviewStrip::Invalidate);
    connect(model, &QAbstractItemModel::rowsInserted, this, qOverload<>(&QWidget::update));
    connect(model, &QAbstractItemModel::dataChanged, this, qOverload<>(&QWidget::update)); // moves found
}

void TOverviewStrip::PaintMoves(QPainter& painter) const
{
    // both ends of every move ticked on the strip's left edge; the move of the current row
    // linked end to end
    const core::MovedBlocks& moves = FModel->Moves();
    if (moves.Empty())
        return;
    const QColor color = MovedColor(IsDarkPalette(palette())).darker(IsDarkPalette(palette()) ? 60 : 150);
    for (const core::MovedBlock& b : moves.Blocks())
        for (const int record : {b.record1, b.record2})
            painter.fillRect(QRect(0, RecordY(record), 4, 2), color);
    const int record = FModel->RecordOfRow(FGrid->currentIndex().row());
    int current = -1;
    for (int side = 0; side < 2 && current < 0; ++side)
        if (FModel->RecordLineMoved(record, side)) {
            const auto& r = FModel->Moves();
            current = r.Blocks()[static_cast<std::size_t>(
                                     r.BlockAt(side, side == 0 ? RecordLine(record, 0) : RecordLine(record, 1)))]
                          .move;
        }
    if (current < 0)
        return;
    painter.setPen(QPen(color, 2));
    for (const core::MovedBlock& b : moves.Blocks())
        if (b.move == current) {
            const int y1 = RecordY(b.record1), y2 = RecordY(b.record2);
            painter.drawLine(1, y1, 1, y2);
            painter.drawLine(1, y1, 6, y1);
            painter.drawLine(1, y2, 6, y2);
        }
}

int TOverviewStrip::RecordLine(int record, int side) const
{
    const TCompareRec& r = FModel->Record(record);
    return side == 0 ? r.oldIndex1 : r.oldIndex2;
}

void TOverviewStrip::Invalidate()
{
    FImage = QImage();
    update();
}

int TOverviewStrip::RecordAt(int y) const
{
    const int records = FModel->RecordCount();
    const int h = std::max(1, height());
    if (records == 0)
        return -1;
    const qint64 record = static_cast<qint64>(std::clamp(y, 0, h - 1)) * records / h;
    return static_cast<int>(std::min<qint64>(record, records - 1));
}

int TOverviewStrip::RecordY(int record) const
{
    const int records = std::max(1, FModel->RecordCount());
    return static_cast<int>(static_cast<qint64>(record) * height() / records);
}

QRect TOverviewStrip::VisibleRect() const
{
    if (FModel->RecordCount() == 0)
        return {};
    const int rows = FModel->rowCount();
    const int top = std::max(0, FGrid->rowAt(0));
    int bottom = FGrid->rowAt(FGrid->viewport()->height() - 1);
    if (bottom < 0)
        bottom = rows - 1;
    const int first = FModel->ItemOfRow(top);
    // the last record of the bottom row (a fold stands for all of its records)
    const int last = FModel->ItemOfRow(bottom) + std::max(1, FModel->FoldCount(bottom)) - 1;
    const int y1 = RecordY(first), y2 = std::max(y1 + 2, RecordY(last + 1));
    return QRect(0, y1, width(), y2 - y1).intersected(rect().adjusted(0, 0, 0, 0));
}

void TOverviewStrip::Draw()
{
    const int h = std::max(1, height());
    FDark = IsDarkPalette(palette());
    FImage = QImage(1, h, QImage::Format_RGB32);
    FImage.fill(FDark ? palette().color(QPalette::Base) : QColor(Qt::white));
    const int records = FModel->RecordCount();
    if (records == 0)
        return;
    // each pixel row takes the colour of the change most frequent among its records; a change
    // the options ignore is a quiet grey, shown only where no counted change is, or nothing at
    // all while ignored differences are not shown
    const bool dark = FDark;
    constexpr int IgnoredKind = 4;
    const QRgb colours[5] = {FImage.pixel(0, 0), KindColor(ckAdd, dark).rgb(), KindColor(ckDelete, dark).rgb(),
                             KindColor(ckModify, dark).rgb(),
                             (dark ? QColor(110, 110, 110) : QColor(200, 200, 200)).rgb()};
    FDrawnShowingIgnored = FModel->ShowIgnored();
    for (int y = 0; y < h; ++y) {
        const int first = static_cast<int>(static_cast<qint64>(y) * records / h);
        const int end = std::max(first + 1, static_cast<int>(static_cast<qint64>(y + 1) * records / h));
        int counts[5] = {0, 0, 0, 0, 0};
        for (int r = first; r < std::min(end, records); ++r) {
            const int kind = FModel->RecordKind(r);
            if (kind != ckNone && FModel->Ignored(r))
                ++counts[FDrawnShowingIgnored ? IgnoredKind : 0];
            else
                ++counts[kind];
        }
        int best = 0;
        for (int k = 1; k < 4; ++k)
            if (counts[k] > 0 && (best == 0 || counts[k] > counts[best]))
                best = k;
        if (best == 0 && counts[IgnoredKind] > 0)
            best = IgnoredKind;
        FImage.setPixel(0, y, colours[best]);
    }
    // a lone change is three pixels tall, so that it can be seen and hit
    for (int y = h - 1; y >= 0; --y)
        if (FImage.pixel(0, y) != colours[0])
            for (int k = y + 1; k < std::min(h, y + 3) && FImage.pixel(0, k) == colours[0]; ++k)
                FImage.setPixel(0, k, FImage.pixel(0, y));
}

void TOverviewStrip::paintEvent(QPaintEvent*)
{
    if (FImage.isNull() || FImage.height() != std::max(1, height()) || FDark != IsDarkPalette(palette()) ||
        FDrawnShowingIgnored != FModel->ShowIgnored())
        Draw();
    QPainter painter(this);
    painter.drawImage(rect(), FImage);
    const QRect visible = VisibleRect();
    if (visible.isValid()) {
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(visible.adjusted(0, 0, -1, -1));
    }
    PaintMoves(painter);
}

void TOverviewStrip::mousePressEvent(QMouseEvent* event)
{
    const int record = RecordAt(event->position().toPoint().y());
    if (record >= 0 && event->button() == Qt::LeftButton)
        emit Jump(FModel->RowOfItem(record));
}

void TOverviewStrip::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        const int record = RecordAt(event->position().toPoint().y());
        if (record >= 0)
            emit Jump(FModel->RowOfItem(record));
    }
}
