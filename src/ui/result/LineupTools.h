#pragma once

#include <QObject>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QTableView;
class TFormTextCompare;
class TInlineModel;
class TListModel;
class TResultModel;
class TResultView;
class TViewFind;

// How the result window lines the two texts up beyond the engine's alignment: moved blocks
// ("Detect moved blocks", with the other end of a move a key away), lines aligned by hand
// ("Align these lines", "Clear alignment") and "Compare as lists (ignore order)" in a list view of
// its own. The window places the widgets and calls ComparisonShown after each run.
class TLineupTools : public QObject {
    Q_OBJECT
public:
    TLineupTools(TFormTextCompare* window, QTableView* grid, TResultModel* model, TResultView* view);

    QCheckBox* CheckBoxDetectMoves; // "Detect moved blocks", kept in settings.ini
    QCheckBox* CheckBoxLists;       // "Compare as lists (ignore order)"
    QCheckBox* CheckBoxOneColumn;   // "One column": old lines above new lines
    QAction* OtherEnd1;             // "Go to the other end of the move"
    QAction* Align1;                // "Align these lines"
    QAction* ClearAlign1;           // "Clear alignment"
    QLabel* MovesPanel;             // the moves' counter in the status bar
    QTableView* ListView;           // the lists, in place of the grid
    TListModel* ListModel;
    QTableView* InlineView; // the one-column view, in place of the grid
    TInlineModel* InlineModel;
    TViewFind* InlineFind; // the find bar's in the one-column view
    TViewFind* ListFind;   // and in the list view

    void AddToMenu(QMenu* menu);
    // a comparison has been shown (or the texts cleared: compared false)
    void ComparisonShown(bool compared);
    // moved blocks found and shown after each comparison, or not
    void SetDetectMoves(bool detect);
    void ListsClick();
    void OneColumnClick();
    // "Hide unchanged lines" in the one-column view too
    void SetHideUnchanged(bool hide);
    // Previous / Next in the one-column view; false when the grid is shown
    bool StepOneColumn(bool backward);
    // Copy of the rows selected in the list or one-column view; false when the grid is shown
    bool CopyShown();
    void OtherEnd1Click();
    void Align1Click();
    void ClearAlign1Click();
    // the line of Text #1 chosen by a first "Align these lines", -1 when none
    int PendingAlignLine() const { return FPendingLine; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowMoves();
    void ShowLists();
    void ShowOneColumn();
    void ShowViews();
    void CopyListRows();
    void SaveGroup(int group);
    void SaveListsReport();
    void UpdateEnabled();

    TFormTextCompare* FWindow;
    QTableView* FGrid;
    TResultModel* FModel;
    TResultView* FView;
    QMenu* FListMenu;
    int FPendingLine = -1;
    bool FDetectMoves = true;
};
