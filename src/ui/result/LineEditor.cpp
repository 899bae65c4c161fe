/*
 * Edits one line of the result grid through a single line edit that is moved over the cell and
 * shown or hidden as needed. Open remembers the row, side, record and original text, and Apply
 * turns them into a range of lines of that side's text and hands the edit to the form's actions.
 * Event filters on the editor, the grid and its viewport start, move and cancel the editing. The
 * remembered record is an index into the current comparison, so a reset of the model closes the
 * editor first.
 */
#include "ui/result/LineEditor.h"

#include "ui/SlotGuard.h"
#include "ui/result/ResultActions.h"
#include "ui/result/ResultModel.h"
#include "ui/result/textcompareform.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>

using namespace textdiff;

TLineEditor::TLineEditor(TFormTextCompare* form) : QObject(form), FForm(form)
{
    QTableView* grid = form->ResultGrid;
    // A child of the viewport, so the rectangles visualRect returns can be used as its geometry
    // unchanged.
    Editor = new QLineEdit(grid->viewport());
    Editor->setFont(grid->font());
    // as tall as the row: a thin outline instead of the frame
    Editor->setFrame(false);
    Editor->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid palette(highlight); padding: 0px 2px; }"));
    Editor->hide();
    Editor->installEventFilter(this);
    connect(Editor, &QLineEdit::returnPressed, this, [this] { RunGuarded([&] { Apply(); }); });
    // Keys arrive at the grid itself but mouse presses and resizes at its viewport, so both are
    // watched.
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    // the rows move under an open editor: a new comparison ends it
    connect(form->Model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { Cancel(); });
}

bool TLineEditor::IsOpen() const
{
    return Editor->isVisible();
}

// Everything that can refuse is checked before any field is written, so a refused call leaves the
// remembered state alone.
bool TLineEditor::Open(int row, int side)
{
    const TResultModel* model = FForm->Model();
    if (FForm->Comparing() || !model->Compared() || !FForm->Actions()->PaneOf(side))
        return false;
    const int record = model->RecordOfRow(row);
    if (record < 0)
        return false;
    const TCompareRec& r = FForm->Comparison().Records()[static_cast<std::size_t>(record)];
    FRow = row;
    FSide = side;
    FRecord = record;
    // An added record has no line in Text #1 and a deleted one none in Text #2. On such a side the
    // editor starts empty and Apply inserts instead of replacing.
    FHadLine = r.Kind != (side == 0 ? ckAdd : ckDelete);
    FOriginal = FHadLine ? model->ItemLine(record, side) : QString();
    Editor->setText(FOriginal);
    Editor->setPlaceholderText(FHadLine ? QString()
                                        : QStringLiteral("a new line of %1").arg(side == 0 ? "Text #1" : "Text #2"));
    Place();
    Editor->show();
    Editor->setFocus(Qt::OtherFocusReason);
    Editor->selectAll();
    return true;
}

void TLineEditor::Place()
{
    QTableView* grid = FForm->ResultGrid;
    // The lines of side 0 stand in column 1 and those of side 1 in column 3.
    QRect rect = grid->visualRect(FForm->Model()->index(FRow, FSide == 0 ? 1 : 3));
    // Leaves room for the text and a one pixel outline above and below, even where the row is
    // lower than that.
    rect.setHeight(std::max(rect.height(), Editor->fontMetrics().height() + 2));
    Editor->setGeometry(rect);
}

void TLineEditor::Cancel()
{
    if (!IsOpen())
        return;
    // Has to be read before hiding, which takes the focus away. The grid gets the focus only if
    // the editor had it, so closing does not pull it from another widget.
    const bool focus = Editor->hasFocus();
    Editor->hide();
    if (focus)
        FForm->ResultGrid->setFocus(Qt::OtherFocusReason);
}

bool TLineEditor::Apply()
{
    if (!IsOpen())
        return false;
    QString text = Editor->text();
    Cancel();
    // An untouched line makes no edit. An inserted line skips this test, so pressing Enter in an
    // empty editor there inserts an empty line.
    if (FHadLine && text == FOriginal)
        return false;
    // The pair is replaced first, or its two characters would become two line ends. "a\r\nb" ends
    // up as "a\nb\n" below, which is two lines.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const std::u16string lines = text.toStdU16String() + u'\n';
    const core::TextComparison& comparison = FForm->Comparison();
    const auto& records = comparison.Records();
    std::size_t first = 0, end = 0;
    // The kind of record that has no line on the edited side.
    const TChangeKind none = FSide == 0 ? ckAdd : ckDelete;
    auto lineOf = [&](const TCompareRec& r) {
        return static_cast<std::size_t>(FSide == 0 ? r.oldIndex1 : r.oldIndex2);
    };
    if (FHadLine) {
        // The range is first up to but not including end, so one line is replaced.
        first = lineOf(records[static_cast<std::size_t>(FRecord)]);
        end = first + 1;
    } else {
        // after the nearest line of that side above the row, else at the top
        for (int i = FRecord - 1; i >= 0; --i)
            if (records[static_cast<std::size_t>(i)].Kind != none) {
                first = lineOf(records[static_cast<std::size_t>(i)]) + 1;
                break;
            }
        // An empty range: nothing is replaced and the text goes in before line first.
        end = first;
    }
    const QString name = FSide == 0 ? QStringLiteral("Text #1") : QStringLiteral("Text #2");
    const QString note = FHadLine ? QStringLiteral("%1 changed: line %2 edited (not saved; its pane's Save saves it)")
                                        .arg(name)
                                        .arg(first + 1)
                                  : QStringLiteral("%1 changed: line %2 inserted (not saved; its pane's Save saves it)")
                                        .arg(name)
                                        .arg(first + 1);
    // the keyboard stays in the grid once the comparison has followed
    connect(
        FForm, &TFormTextCompare::ComparisonFinished, FForm->ResultGrid,
        [grid = FForm->ResultGrid] { grid->setFocus(Qt::OtherFocusReason); }, Qt::SingleShotConnection);
    return FForm->Actions()->EditPaneLines(FSide, first, end, lines, note, FRecord);
}

bool TLineEditor::eventFilter(QObject* watched, QEvent* event)
{
    QTableView* grid = FForm->ResultGrid;
    if (watched == Editor) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            Cancel();
            // Esc is used up here, so it does not travel on to the window.
            return true;
        }
        if (event->type() == QEvent::FocusOut && IsOpen() && !Editor->isAncestorOf(QApplication::focusWidget()))
            Cancel();
        return false;
    }
    if (watched == grid && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2 &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        const QModelIndex current = grid->currentIndex();
        if (current.isValid()) {
            // the side of the cell the keyboard is on; a whole row starts on Text #1
            Open(current.row(), current.column() >= 2 ? 1 : 0);
            // F2 on a valid cell is used up even when Open refuses the row.
            return true;
        }
    }
    if (watched == grid->viewport()) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            const QModelIndex index = grid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            // Line number columns do not open the editor, and a double-click that Open refuses
            // goes on to the grid as usual.
            if (index.isValid() && (index.column() == 1 || index.column() == 3) &&
                Open(index.row(), index.column() == 3 ? 1 : 0))
                return true;
        } else if (event->type() == QEvent::Resize && IsOpen()) {
            Place(); // the columns follow the window's width
        }
    }
    return QObject::eventFilter(watched, event);
}
