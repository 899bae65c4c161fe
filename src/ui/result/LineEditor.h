#pragma once

#include <QObject>

class QLineEdit;
class TFormTextCompare;

// A line of the result grid edited in place: F2 or a double-click on a line cell opens an editor
// over the cell; Enter puts the line into its pane as one undoable edit (as a copy across does)
// and the comparison follows; Esc, or leaving the editor, changes nothing. On the empty side of
// an added or deleted row the line is inserted at that place.
class TLineEditor : public QObject {
    Q_OBJECT
public:
    explicit TLineEditor(TFormTextCompare* form);

    // Opens the editor over a row's line cell of side 0 (Text #1) or 1; false when that row
    // cannot be edited (no comparison, a fold, no pane, a comparison going on).
    bool Open(int row, int side);
    // Puts the edited line into its pane; false when nothing changed or the pane took nothing.
    bool Apply();
    void Cancel();
    bool IsOpen() const;

    QLineEdit* Editor;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();

    TFormTextCompare* FForm;
    int FRow = -1, FSide = 0, FRecord = -1;
    QString FOriginal;
    bool FHadLine = false;
};
