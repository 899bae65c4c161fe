// Acting on a comparison from the result window: copying a block of changes into the other
// text's pane and taking it back, saving a patch or a report; swapping the panes' texts.

#include "ui/result/ResultActions.h"
#include "support/Scoped.h"
#include "support/UiTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include <filesystem>

using namespace textdiff;

namespace {

std::string Kinds(const core::TextComparison& comparison)
{
    std::string out;
    for (const auto& r : comparison.Records())
        out += "NADM"[r.Kind];
    return out;
}

void SelectRow(TFormTextCompare* w, int row)
{
    w->ResultGrid->selectionModel()->setCurrentIndex(w->Model()->index(row, 0),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QString PaneText(TTextPane* pane)
{
    return pane->toPlainText();
}

} // namespace

class ResultActionsTest : public MainWindowTest {};

TEST_F(ResultActionsTest, CopyAcrossAndItsUndoInBothDirections)
{
    struct Case {
        const char* what;
        QString left, right;
        std::string kinds;
        int row;
        bool toRight;
        QString after; // the text of the pane that receives the copy
    };
    const Case cases[] = {
        {"a modified line to the right", "a\nb\nc\n", "a\nx\nc\n", "NMN", 1, true, "a\nb\nc\n"},
        {"a modified line to the left", "a\nb\nc\n", "a\nx\nc\n", "NMN", 1, false, "a\nx\nc\n"},
        {"a deleted first line to the right", "old\nsame\n", "same\n", "DN", 0, true, "old\nsame\n"},
        {"a deleted first line to the left", "old\nsame\n", "same\n", "DN", 0, false, "same\n"},
        {"an added last line to the left", "same\n", "same\nnew", "NA", 1, false, "same\nnew\n"},
        {"an added last line without a break to the right", "same\n", "same\nnew", "NA", 1, true, "same"},
        {"a changed last line without a break", "a\nb", "a\nc", "NM", 1, true, "a\nb"},
        {"a block of several kinds", "k\nb\nc\nd\nk2\n", "k\nB\nk2\n", "NMDDN", 2, true, "k\nb\nc\nd\nk2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFormTextCompare* w = Compare(c.left, c.right);
        ASSERT_EQ(Kinds(w->Comparison()), c.kinds);
        TTextPane* target = c.toRight ? static_cast<TTextPane*>(MemoRight) : MemoLeft;
        const QString before = PaneText(target);
        SelectRow(w, c.row);
        (c.toRight ? w->Actions()->CopyRight1 : w->Actions()->CopyLeft1)->trigger();
        EXPECT_EQ(PaneText(target), c.after);
        WaitForComparison(w);
        // compared again in place: the block is gone
        ASSERT_TRUE(w->Model()->Compared());
        EXPECT_EQ(Kinds(w->Comparison()).find_first_not_of('N'), std::string::npos) << Kinds(w->Comparison());
        EXPECT_TRUE(w->Actions()->Note->text().startsWith(c.toRight ? "Text #2 changed" : "Text #1 changed"))
            << w->Actions()->Note->text().toStdString();
        // Ctrl+Z in the result window takes it back, in the pane too
        ASSERT_TRUE(w->Actions()->UndoCopy1->isEnabled());
        w->Actions()->UndoCopy1->trigger();
        EXPECT_EQ(PaneText(target), before);
        WaitForComparison(w);
        EXPECT_EQ(Kinds(w->Comparison()), c.kinds);
        EXPECT_FALSE(w->Actions()->UndoCopy());
        EXPECT_EQ(PaneText(c.toRight ? static_cast<TTextPane*>(MemoLeft) : MemoRight),
                  c.toRight ? c.left : c.right); // the other pane is never touched
        w->close();
    }
}

TEST_F(ResultActionsTest, KeysMenuAndButtons)
{
    TFormTextCompare* w = Compare("a\nb\n", "a\nc\n");
    TResultActions* a = w->Actions();
    EXPECT_EQ(a->CopyRight1->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Right));
    EXPECT_EQ(a->CopyLeft1->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Left));
    EXPECT_EQ(a->UndoCopy1->shortcut(), QKeySequence(QKeySequence::Undo));
    for (QPushButton* b :
         {a->ButtonCopyLeft, a->ButtonCopyRight, a->ButtonUndoCopy, a->ButtonSavePatch, a->ButtonSaveReport})
        EXPECT_FALSE(b->toolTip().isEmpty());
    EXPECT_TRUE(a->ButtonCopyLeft->toolTip().contains(a->CopyLeft1->shortcut().toString(QKeySequence::NativeText)));
    const auto menu = w->findChildren<QMenu*>();
    bool inMenu = false;
    for (QMenu* m : menu)
        inMenu = inMenu || (m->actions().contains(a->CopyRight1) && m->actions().contains(a->CopyLeft1));
    EXPECT_TRUE(inMenu);
    // the key, through the window
    w->activateWindow();
    SelectRow(w, 1);
    QTest::keyClick(w->ResultGrid, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(PaneText(MemoRight), "a\nb\n");
    WaitForComparison(w);
    QTest::keyClick(w->ResultGrid, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(PaneText(MemoRight), "a\nc\n");
    WaitForComparison(w);
    // a matching row holds nothing to copy
    SelectRow(w, 0);
    a->ButtonCopyRight->click();
    EXPECT_EQ(PaneText(MemoRight), "a\nc\n");
    EXPECT_FALSE(a->ButtonUndoCopy->isEnabled());
}

TEST_F(ResultActionsTest, TheViewStaysWhereItWas)
{
    QStringList left, right;
    for (int i = 0; i < 400; ++i) {
        left << QStringLiteral("line %1").arg(i);
        right << (i % 50 == 7 ? QStringLiteral("changed %1").arg(i) : QStringLiteral("line %1").arg(i));
    }
    TFormTextCompare* w = Compare(left.join(u'\n'), right.join(u'\n'));
    w->resize(700, 400);
    QApplication::processEvents();
    // row 207 selected, the view scrolled away from it
    SelectRow(w, 207);
    w->ResultGrid->verticalScrollBar()->setValue(100);
    w->ResultGrid->horizontalScrollBar()->setValue(w->ResultGrid->horizontalScrollBar()->maximum());
    const int across = w->ResultGrid->horizontalScrollBar()->value();
    w->Actions()->CopyToRight();
    WaitForComparison(w);
    QApplication::processEvents();
    EXPECT_EQ(w->ResultGrid->verticalScrollBar()->value(), 100);
    EXPECT_EQ(w->ResultGrid->horizontalScrollBar()->value(), across);
    EXPECT_EQ(w->CurrentRow(), 207);
    EXPECT_EQ(w->Comparison().Stats().modifies, 7);
}

TEST_F(ResultActionsTest, APaneEditedSinceTheComparisonTakesNoCopy)
{
    TFormTextCompare* w = Compare("a\nb\n", "a\nc\n");
    MemoRight->SetCaretPosition(0);
    MemoRight->insertPlainText(QStringLiteral("new first line\n"));
    SelectRow(w, 1);
    w->Actions()->CopyToRight();
    EXPECT_EQ(PaneText(MemoRight), "new first line\na\nc\n");
    EXPECT_TRUE(w->Actions()->Note->text().contains("changed since")) << w->Actions()->Note->text().toStdString();
    // the other way still works: Text #1 has not been edited
    w->Actions()->CopyToLeft();
    EXPECT_EQ(PaneText(MemoLeft), "a\nc\n");
    WaitForComparison(w);
    // the pane's own Undo takes the copy back too; the window's then has nothing left
    MemoLeft->undo();
    EXPECT_EQ(PaneText(MemoLeft), "a\nb\n");
    EXPECT_FALSE(w->Actions()->UndoCopy());
}

TEST_F(ResultActionsTest, SaveAsPatchAndReport)
{
    testsupport::TempDir dir;
    const std::string patchFile = dir.Path("change.patch"), reportFile = dir.Path("report.html");
    const testsupport::ScopedValue saved(TResultActions::AskSaveFileName);
    TFormTextCompare* w = Compare("a\nb\nc", "a\nx\nc");
    TResultActions::AskSaveFileName = [&](QWidget*, const QString&, const QString&, const QString& suffix) {
        return QString::fromStdString(suffix == "patch" ? patchFile : reportFile);
    };
    w->Actions()->SavePatch1->trigger();
    w->Actions()->SaveReport1->trigger();
    const QByteArray patch = Bytes(QString::fromStdString(patchFile));
    EXPECT_TRUE(patch.startsWith("--- Text #1\t")) << patch.toStdString();
    // as the panes' Save writes them: CR LF, the last line without a break
    EXPECT_TRUE(patch.endsWith("@@ -1,3 +1,3 @@\n a\r\n-b\r\n+x\r\n c\n\\ No newline at end of file\n"))
        << patch.toStdString();
    const QByteArray report = Bytes(QString::fromStdString(reportFile));
    EXPECT_TRUE(report.startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(report.contains("Modifies: 1<"));
    // cancelled dialogs write nothing
    TResultActions::AskSaveFileName = [](QWidget*, const QString&, const QString&, const QString&) {
        return QString();
    };
    std::filesystem::remove(patchFile);
    w->Actions()->SaveAsPatch();
    EXPECT_FALSE(std::filesystem::exists(patchFile));
}

TEST_F(ResultActionsTest, SwapTextsExchangesThePanesAndUndoes)
{
    Form();
    MemoLeft->setPlainText(QStringLiteral("left\ntext\n"));
    MemoRight->setPlainText(QStringLiteral("right"));
    Form().SwapTexts1->trigger();
    EXPECT_EQ(PaneText(MemoLeft), "right");
    EXPECT_EQ(PaneText(MemoRight), "left\ntext\n");
    MemoLeft->undo();
    MemoRight->undo();
    EXPECT_EQ(PaneText(MemoLeft), "left\ntext\n");
    EXPECT_EQ(PaneText(MemoRight), "right");
    // the key, typed into a pane, swaps and cuts nothing
    Form().activateWindow();
    MemoLeft->setFocus();
    MemoLeft->selectAll();
    QTest::keyClick(MemoLeft, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(PaneText(MemoLeft), "right");
    EXPECT_EQ(PaneText(MemoRight), "left\ntext\n");
    MemoLeft->undo();
    MemoRight->undo();
    // with one pane empty
    MemoRight->setPlainText(QString());
    Form().SwapTexts1->trigger();
    EXPECT_EQ(PaneText(MemoLeft), "");
    EXPECT_EQ(PaneText(MemoRight), "left\ntext\n");
}
