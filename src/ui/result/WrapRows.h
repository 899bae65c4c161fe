#pragma once

#include <QObject>

#include <vector>

class QTableView;
class TResultGridDelegate;

// Row heights of the result grid while lines wrap: a row is as tall as the longer of its two
// line cells wrapped at their widths. Only the rows on screen are laid out, as they come into
// view, so a million rows cost no more than a screenful; every other row keeps one line. A long
// line's height comes from its measured width (its strips), never from a layout of it whole.
// While lines wrap the grid scrolls by pixels, not by rows, so that the middle of a row taller
// than the view can be shown.
class TWrapRows : public QObject {
    Q_OBJECT
public:
    TWrapRows(QTableView* grid, const TResultGridDelegate* delegate);

    void SetEnabled(bool enabled);
    bool Enabled() const { return FEnabled; }
    // lays out the rows now on screen
    void LayOutVisible();
    // lays out one row, on screen or not
    void LayOutRow(int row);
    // the column widths or the rows have changed: every row back to one line, then the
    // visible ones laid out again
    void Reset();
    // the height a row needs
    int RowHeight(int row) const;

private:
    QTableView* FGrid;
    const TResultGridDelegate* FDelegate;
    bool FEnabled = false;
    bool FBusy = false;
    std::vector<int> FTall; // rows made taller than one line
};
