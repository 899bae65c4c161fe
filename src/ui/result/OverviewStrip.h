#pragma once

#include <QImage>
#include <QWidget>

class QPainter;
class QTableView;
class TResultModel;

// A narrow strip beside the grid's vertical scroll bar: the whole comparison from top to
// bottom, each pixel row in the colour of the changes among the records it stands for (added,
// deleted, modified), with the part on screen outlined. A click jumps there.
class TOverviewStrip : public QWidget {
    Q_OBJECT
public:
    TOverviewStrip(TResultModel* model, QTableView* grid, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {12, 100}; }

    // the records have changed: the strip is drawn again
    void Invalidate();
    // the record a pixel row of the strip stands for
    int RecordAt(int y) const;
    // the pixel rows the visible records take
    QRect VisibleRect() const;

signals:
    // the user clicked: the row to show
    void Jump(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int RecordY(int record) const;
    void PaintMoves(QPainter& painter) const;
    int RecordLine(int record, int side) const;
    void Draw();

    TResultModel* FModel;
    QTableView* FGrid;
    QImage FImage; // the kinds, drawn once for each size and comparison
    bool FDark = false;
    bool FDrawnShowingIgnored = true; // whether FImage shows the ignored changes
};
