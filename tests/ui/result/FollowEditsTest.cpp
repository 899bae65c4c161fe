// The result window at work on the panes' texts: it follows their edits, edits a line in place,
// says when the texts are identical.

#include "ui/result/FollowEdits.h"
#include "support/Scoped.h"
#include "support/UiTestSupport.h"
#include "ui/result/IdenticalNote.h"
#include "ui/result/LineEditor.h"
#include "ui/result/ResultActions.h"
#include "ui/result/ResultView.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>

using namespace textdiff;

namespace {

// lets events through until the window has followed its panes
bool WaitForFollow(TFormTextCompare* w)
{
    QSignalSpy followed(w->Follow(), &TFollowEdits::Followed);
    return followed.wait(60000);
}

QString Numbered(int count, int changed = -1)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += (i == changed ? QStringLiteral("changed %1\n") : QStringLiteral("line %1\n")).arg(i);
    return text;
}

// the line number a row shows on Text #1 (column 0)
int LeftNumber(TFormTextCompare* w, int row)
{
    return Cell(w, row, 0).toInt();
}

} // namespace

class FollowEditsTest : public MainWindowTest {};

TEST_F(FollowEditsTest, TypingPastingAndUndoAreFollowed)
{
    TFormTextCompare* w = Compare("a\nb\nc\n", "a\nb\nc\n");
    ASSERT_EQ(Kinds(w->Comparison()), "NNN");
    EXPECT_TRUE(w->Follow()->CheckBox->isChecked()); // on by default
    // a key typed in the pane
    MemoRight->SetCaretPosition(2);
    QTest::keyClick(MemoRight, Qt::Key_X);
    EXPECT_TRUE(w->Follow()->Pending());
    ASSERT_TRUE(WaitForFollow(w));
    EXPECT_EQ(Kinds(w->Comparison()), "NMN");
    EXPECT_EQ(Cell(w, 1, 3), "xb");
    // pasted: a line more
    MemoLeft->SetCaretPosition(0);
    MemoLeft->insertPlainText(QStringLiteral("new\n"));
    ASSERT_TRUE(WaitForFollow(w));
    EXPECT_EQ(Kinds(w->Comparison()), "DNMN");
    // undone in the pane: back as it was
    MemoLeft->undo();
    ASSERT_TRUE(WaitForFollow(w));
    EXPECT_EQ(Kinds(w->Comparison()), "NMN");
    MemoRight->undo();
    ASSERT_TRUE(WaitForFollow(w));
    EXPECT_EQ(Kinds(w->Comparison()), "NNN");
    EXPECT_EQ(w->IdenticalNote()->Text(), "The texts are identical");
}

TEST_F(FollowEditsTest, TheViewStaysOnTheSameLines)
{
    TFormTextCompare* w = Compare(Numbered(300, 150), Numbered(300));
    w->resize(736, 418);
    QApplication::processEvents();
    // the top of the view at line 101, line 111 selected
    w->View()->SelectRow(110);
    w->ResultGrid->scrollTo(w->Model()->index(100, 0), QAbstractItemView::PositionAtTop);
    ASSERT_EQ(LeftNumber(w, w->ResultGrid->rowAt(0)), 101);
    // two lines inserted at the top of Text #2: the rows move down, the lines stay
    MemoRight->SetCaretPosition(0);
    MemoRight->insertPlainText(QStringLiteral("one\ntwo\n"));
    ASSERT_TRUE(WaitForFollow(w));
    ASSERT_TRUE(w->Model()->Compared());
    QApplication::processEvents();
    EXPECT_EQ(LeftNumber(w, w->ResultGrid->rowAt(0)), 101);
    EXPECT_EQ(LeftNumber(w, w->CurrentRow()), 111);
    EXPECT_EQ(w->CurrentRow(), 112);
}

TEST_F(FollowEditsTest, OffTheWindowKeepsItsPictureUntilTurnedOn)
{
    TFormTextCompare* w = Compare("a\nb\n", "a\nb\n");
    w->Follow()->CheckBox->click();
    EXPECT_TRUE(ReadSettings().contains("FollowEdits=OFF")) << ReadSettings().toStdString();
    MemoRight->SetCaretPosition(0);
    MemoRight->insertPlainText(QStringLiteral("z"));
    EXPECT_FALSE(w->Follow()->Pending());
    EXPECT_FALSE(w->Comparing());
    EXPECT_EQ(Kinds(w->Comparison()), "NN");
    EXPECT_TRUE(w->Follow()->Behind(1));
    // a new window starts with the choice as it was left
    TFormTextCompare* next = Compare("a\n", "b\n");
    EXPECT_FALSE(next->Follow()->On());
    next->close();
    // on again: the window catches up with what changed meanwhile
    w->Follow()->CheckBox->click();
    EXPECT_TRUE(ReadSettings().contains("FollowEdits=ON"));
    MemoLeft->setPlainText("a\nb\n"); // the new window's texts went into the panes meanwhile
    MemoRight->setPlainText("za\nb\n");
    ASSERT_TRUE(WaitForFollow(w));
    EXPECT_EQ(Kinds(w->Comparison()), "MN");
}

TEST_F(FollowEditsTest, CopyAcrossIsRefusedWhileBehindAndWorksOnceCaughtUp)
{
    TFormTextCompare* w = Compare("a\nb\nc\n", "a\nx\nc\n");
    MemoRight->SetCaretPosition(0);
    MemoRight->insertPlainText(QStringLiteral("top\n"));
    w->View()->SelectRow(1);
    w->Actions()->CopyToRight();
    EXPECT_EQ(MemoRight->toPlainText(), "top\na\nx\nc\n"); // its lines have moved: refused
    EXPECT_TRUE(w->Actions()->NoteText().contains("changed since"));
    ASSERT_TRUE(WaitForFollow(w));
    ASSERT_EQ(Kinds(w->Comparison()), "ANMN");
    w->View()->SelectRow(2);
    w->Actions()->CopyToRight();
    EXPECT_EQ(MemoRight->toPlainText(), "top\na\nb\nc\n");
    WaitForComparison(w);
    EXPECT_EQ(Kinds(w->Comparison()), "ANNN");
    // the copy itself is followed once, not again after the delay
    EXPECT_FALSE(w->Follow()->Pending());
}

TEST_F(FollowEditsTest, AComparisonGoingOnIsCancelledForTheNewText)
{
    TFormTextCompare* w = Compare("a\nb\n", "a\nb\n");
    {
        HeldRuns held;
        MemoRight->SetCaretPosition(0);
        MemoRight->insertPlainText(QStringLiteral("1"));
        for (int waited = 0; !w->Comparing() && waited < 60000; waited += 5)
            QTest::qWait(5);
        ASSERT_TRUE(w->Comparing()); // held on its worker
        MemoRight->insertPlainText(QStringLiteral("2"));
        QSignalSpy followed(w->Follow(), &TFollowEdits::Followed);
        for (int waited = 0; w->Follow()->Pending() && followed.isEmpty() && waited < 1000; waited += 5)
            QTest::qWait(5); // the second follow has cancelled the first by now or waits for it
        held.Release();
        ASSERT_TRUE(followed.wait(60000) || !followed.isEmpty());
    }
    WaitForComparison(w);
    for (int waited = 0; w->Follow()->Pending() && waited < 60000; waited += 5)
        QTest::qWait(5);
    ASSERT_TRUE(w->Model()->Compared());
    EXPECT_EQ(Cell(w, 0, 3), "12a"); // the last text, not the one held
    EXPECT_EQ(Kinds(w->Comparison()), "MN");
}

TEST_F(FollowEditsTest, ALineEditedInPlaceGoesToItsPaneAsOneUndoableEdit)
{
    TFormTextCompare* w = Compare("a\nb\nc\n", "a\nx\nc\n");
    w->activateWindow();
    // F2 on the modified row edits Text #1's line
    w->View()->SelectRow(1);
    w->ResultGrid->setFocus();
    QTest::keyClick(w->ResultGrid, Qt::Key_F2);
    QLineEdit* editor = w->LineEditor()->Editor;
    ASSERT_TRUE(w->LineEditor()->IsOpen());
    EXPECT_EQ(editor->text(), "b");
    editor->setText(QStringLiteral("x"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(w->LineEditor()->IsOpen());
    EXPECT_EQ(MemoLeft->toPlainText(), "a\nx\nc\n"); // exactly that line
    EXPECT_EQ(MemoRight->toPlainText(), "a\nx\nc\n");
    WaitForComparison(w);
    EXPECT_EQ(Kinds(w->Comparison()), "NNN");
    EXPECT_FALSE(w->Follow()->Pending()); // compared once, at once
    // Ctrl+Z in the pane brings the line back, and the window follows
    MemoLeft->undo();
    EXPECT_EQ(MemoLeft->toPlainText(), "a\nb\nc\n");
    ASSERT_TRUE(WaitForFollow(w));
    EXPECT_EQ(Kinds(w->Comparison()), "NMN");

    // Esc: nothing changes
    w->View()->SelectRow(1);
    ASSERT_TRUE(w->LineEditor()->Open(1, 1));
    editor->setText(QStringLiteral("never"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(w->LineEditor()->IsOpen());
    EXPECT_EQ(MemoRight->toPlainText(), "a\nx\nc\n");
    EXPECT_FALSE(w->Comparing());
}

TEST_F(FollowEditsTest, EditingTheEmptySideOfARowInsertsALineThere)
{
    struct Case {
        const char* what;
        QString left, right;
        std::string kinds;
        int row, side;
        QString left2, right2; // the panes after
    };
    const Case cases[] = {
        {"an added line: Text #1 gets one", "a\nc\n", "a\nb\nc\n", "NAN", 1, 0, "a\nnew\nc\n", "a\nb\nc\n"},
        {"a deleted line: Text #2 gets one", "a\nb\nc\n", "a\nc\n", "NDN", 1, 1, "a\nb\nc\n", "a\nnew\nc\n"},
        {"an added first line", "c\n", "b\nc\n", "AN", 0, 0, "new\nc\n", "b\nc\n"},
        {"a deleted last line without a break", "a\nb", "a", "ND", 1, 1, "a\nb", "a\nnew"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFormTextCompare* w = Compare(c.left, c.right);
        ASSERT_EQ(Kinds(w->Comparison()), c.kinds);
        // a double-click on the empty line cell
        const QRect cell = w->ResultGrid->visualRect(w->Model()->index(c.row, c.side == 0 ? 1 : 3));
        QTest::mouseDClick(w->ResultGrid->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_TRUE(w->LineEditor()->IsOpen());
        EXPECT_TRUE(w->LineEditor()->Editor->text().isEmpty());
        w->LineEditor()->Editor->setText(QStringLiteral("new"));
        EXPECT_TRUE(w->LineEditor()->Apply());
        EXPECT_EQ(MemoLeft->toPlainText(), c.left2);
        EXPECT_EQ(MemoRight->toPlainText(), c.right2);
        WaitForComparison(w);
        (c.side == 0 ? static_cast<TTextPane*>(MemoLeft) : MemoRight)->undo();
        EXPECT_EQ(MemoLeft->toPlainText(), c.left);
        EXPECT_EQ(MemoRight->toPlainText(), c.right);
        w->close();
    }
}

TEST_F(FollowEditsTest, IdenticalTextsSaySo)
{
    struct Case {
        const char* what;
        QString left, right;
        bool ignoreCase;
        QString said;
    };
    const Case cases[] = {
        {"the same lines", "a\nb\n", "a\nb\n", false, "The texts are identical"},
        {"only the last line break differs", "a\nb", "a\nb\n", false, "The texts are identical"},
        {"letter case, ignored", "a\nB\n", "a\nb\n", true, "The texts are identical under the chosen options"},
        {"a change", "a\nb\n", "a\nc\n", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form().Settings().SetIgnoreCase(c.ignoreCase);
        TFormTextCompare* w = Compare(c.left, c.right);
        QApplication::processEvents();
        EXPECT_EQ(w->IdenticalNote()->Text(), c.said);
        EXPECT_EQ(w->IdenticalNote()->Note->isVisible(), !c.said.isEmpty());
        if (!c.said.isEmpty()) {
            // centred over the grid
            const QRect note = w->IdenticalNote()->Note->geometry();
            const QRect area = w->ResultGrid->viewport()->rect();
            EXPECT_NEAR(note.center().x(), area.center().x(), 2);
            EXPECT_TRUE(w->IdenticalNote()->Status->toolTip() == c.said);
        }
        w->close();
    }
    Form().Settings().SetIgnoreCase(false);
}
