#pragma once

#include <QObject>
#include <QRect>

#include <cstddef>

class QScrollBar;
class QTableView;
class QWidget;
class TFindBar;
class TOverviewStrip;
class TResultFind;
class TResultGridDelegate;
class TResultModel;
class TViewFind;
class TWrapRows;

// What helps to read a comparison in the result grid: the horizontal scroll bar shared by both
// line columns, wrapped lines, folded unchanged lines, the find bar and the overview strip.
// The window places the widgets; this keeps them in step with the grid.
class TResultView : public QObject {
    Q_OBJECT
public:
    TResultView(QTableView* grid, TResultModel* model, TResultGridDelegate* delegate, QWidget* window);

    QScrollBar* HorzScrollBar;
    TOverviewStrip* Overview;
    TFindBar* FindBar;
    TResultFind* Find;
    TWrapRows* WrapRows;

    void SetWrap(bool wrap);
    void SetHideUnchanged(bool hide);
    // the texts have changed: the scroll width is measured again
    void TextsChanged();
    // the line columns have a new width
    void ColumnsResized();
    // Scrolls a row into view, at the bottom of the view (Previous) or at its top when
    // possible (Next); nothing when it is in view already.
    void ScrollRowIntoView(int row, bool atBottom);
    // scrolls the line columns so that the first change of a row's lines is in view
    void ScrollToFirstChange(int row);
    // scrolls the line columns so that a position of a row's line on one side is in view
    void ScrollToPosition(int row, int side, int position);
    // opens a folded row; false when it is no fold
    bool OpenFold(int row);
    void OpenFind();
    // selects the next (previous) row with a hit; false when there is none
    bool FindNext(bool backward = false);
    // Where the characters [start, start + length) of a row's line on one side are drawn, in
    // the grid's viewport (the text line they start on, when wrapped).
    QRect CharsRect(int row, int side, std::size_t start, std::size_t length) const;
    // scrolls so that those characters are in view whole (within a wrapped row too)
    void ShowChars(int row, int side, std::size_t start, std::size_t length);
    // Find in the view shown in the grid's place (null: the grid's own): the find bar's text and
    // steps go to it, and its count to the bar.
    void SetOtherFind(TViewFind* other);
    // the find the bar drives
    TResultFind* ActiveFind() const;
    // selects a row and makes it current
    void SelectRow(int row);
    int CurrentRow() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateHorizontalRange();
    void ShowFindCount();
    void PatternChanged();
    void FindCounted();
    QWidget* FindViewport() const;

    QTableView* FGrid;
    TResultModel* FModel;
    TResultGridDelegate* FDelegate;
    qreal FLongestWidth = 0;
    qreal FHorzScale = 1; // pixels a step of the horizontal scroll bar (more than one past its range)
    QString FWrappedNote;
    TViewFind* FOther = nullptr;
    int FPendingFind = 0; // a step asked for before the count was done: 1 next, -1 previous
};
