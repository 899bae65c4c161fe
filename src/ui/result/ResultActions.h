#pragma once

#include "core/compare/TextComparison.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;
class TFormTextCompare;
class TTextPane;

// What the result window does with a comparison: copy the block of changes at the selected row
// into the other text's pane (and take the last copies back), and save the comparison as a
// patch or as an HTML report. Its controls are a second row under the window's tool row, the
// row's pop-up menu and keys; notes go to the status bar.
class TResultActions : public QObject {
    Q_OBJECT
public:
    explicit TResultActions(TFormTextCompare* form);

    // The copy commands join the row's pop-up menu.
    void AddToMenu(QMenu* menu);
    // The panes of the main window that hold Text #1 and Text #2 (copies go into them).
    void SetPanes(TTextPane* left, TTextPane* right);

    // Left's lines of the block at the selected row replace right's (toRight), or the other way.
    void CopyToRight() { CopyAcross(1); }
    void CopyToLeft() { CopyAcross(0); }
    // Takes the last copy back in its pane; false when there is none (or its pane has been
    // edited since).
    bool UndoCopy();
    // Lines [first, end) of a side's pane replaced with lines (each ending with LF), as a copy
    // across replaces them: one edit its pane's Undo takes back, as does the window's Undo Copy;
    // then the comparison again with the row of record selectItem selected. False (with a note)
    // when the pane is gone or has changed since the comparison.
    bool EditPaneLines(int side, std::size_t first, std::size_t end, std::u16string_view lines, const QString& note,
                       int selectItem);
    // whether a pane has been edited since its text was compared (no copy goes into it)
    bool Stale(int side) const { return FStale[side == 0 ? 0 : 1]; }
    // The comparison has caught up with a pane's text (the window followed its edits).
    void SetCurrent(int side);
    // whether the pane's change going on now is one of ours
    bool ChangingPane() const { return FEditing; }
    TTextPane* PaneOf(int side) const { return Pane(side); }
    void SaveAsPatch();
    void SaveAsReport();

    // The comparison as a unified diff: of a text that came from a file and still is that file's
    // text, the file's own bytes, named after the file (so that the patch applies to it); of any
    // other, the text as its pane saves it (UTF-8, CR LF), named "Text #1" or "Text #2".
    std::string PatchText() const;
    // the report names the files (or the panes) as the patch does
    std::string ReportHtml() const;

    // The save dialog: a file name, or empty when the user cancelled. Tests replace it.
    static std::function<QString(QWidget* parent, const QString& caption, const QString& filter, const QString& suffix)>
        AskSaveFileName;

    QPushButton *ButtonCopyLeft, *ButtonCopyRight, *ButtonUndoCopy, *ButtonSavePatch, *ButtonSaveReport;
    QAction *CopyLeft1, *CopyRight1, *UndoCopy1, *SavePatch1, *SaveReport1;
    QLabel* Note;                                     // in the status bar: which pane changed (cut to its room)
    const QString& NoteText() const { return FNote; } // the note's whole text
    // The row of controls, for the window's layout.
    QWidget* Row() const { return FRow; }

private:
    void CopyAcross(int target);
    void PaneChanged(int side);
    // the comparison again, with both panes' texts, the view kept where it was and the row of
    // item selectItem (a record, folded or not) selected
    void RecompareFromPanes(int selectItem);
    void UpdateEnabled();
    void ShowNote(const QString& text);
    void FitNote();
    bool eventFilter(QObject* watched, QEvent* event) override;
    TTextPane* Pane(int side) const;
    // the file a text came from, as the system's bytes; empty for none
    std::string SourceFile(int side) const;

    TFormTextCompare* FForm;
    QWidget* FRow;
    std::array<QPointer<TTextPane>, 2> FPanes;
    // a pane edited since its text was compared: no copy goes into it (its lines have moved)
    std::array<bool, 2> FStale{};
    bool FEditing = false;    // the pane's change is ours
    std::vector<int> FCopies; // the panes the copies went to, oldest first
    QString FNote;            // the note's whole text
};
