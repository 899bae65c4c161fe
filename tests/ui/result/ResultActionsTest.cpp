// Acting on a comparison from the result window: copying a block of changes into the other
// text's pane and taking it back, saving a patch or a report; swapping the panes' texts.

#include "ui/result/ResultActions.h"
#include "support/Scoped.h"
#include "support/UiTestSupport.h"
#include "ui/result/ResultView.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableView>

#include <filesystem>
#include <random>

using namespace textdiff;

namespace {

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
        EXPECT_TRUE(w->Actions()->NoteText().startsWith(c.toRight ? "Text #2 changed" : "Text #1 changed"))
            << w->Actions()->NoteText().toStdString();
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

TEST_F(ResultActionsTest, CopyTakesTheRecordOfTheRowOnScreenWithUnchangedLinesHidden)
{
    // 60 lines, line 13 changed on the left and line 51 on the right; with unchanged lines hidden
    // the second block's row is row 8 of the grid, not record 50
    QStringList a, b;
    for (int i = 1; i <= 60; ++i) {
        a << QStringLiteral("l%1").arg(i);
        b << (i == 13 ? QStringLiteral("A13 changed") : i == 51 ? QStringLiteral("B51 changed") : a.back());
    }
    const QString left = a.join(u'\n') + u'\n', right = b.join(u'\n') + u'\n';
    TFormTextCompare* w = Compare(left, right);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->ResultGrid->setFocus();
    QTest::keyClick(w->ResultGrid, Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(w->Model()->HideUnchanged());
    QTest::keyClick(w->ResultGrid, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(w->ResultGrid, Qt::Key_F7);
    QTest::keyClick(w->ResultGrid, Qt::Key_F7);
    ASSERT_EQ(Cell(w, w->CurrentRow(), 3), QStringLiteral("B51 changed"));
    QTest::keyClick(w->ResultGrid, Qt::Key_Right, Qt::AltModifier);
    // line 51 of Text #2 takes Text #1's line; line 13 stays as it was
    QStringList expected = b;
    expected[50] = QStringLiteral("l51");
    EXPECT_EQ(PaneText(MemoRight), expected.join(u'\n') + u'\n');
    EXPECT_EQ(PaneText(MemoLeft), left);
    WaitForComparison(w);
    // the other block is still there; the row showing the copied block's first record is
    // selected (now within a fold)
    EXPECT_EQ(w->Comparison().Stats().modifies, 1);
    EXPECT_EQ(w->CurrentRow(), w->Model()->RowOfItem(50));
    // a fold holds nothing to copy
    ASSERT_GT(w->Model()->FoldCount(0), 0);
    SelectRow(w, 0);
    w->Actions()->CopyToLeft();
    EXPECT_EQ(PaneText(MemoLeft), left);
    EXPECT_TRUE(w->Actions()->NoteText().startsWith("Select a row")) << w->Actions()->NoteText().toStdString();
}

namespace {

// The record a grid row shows, found from the line numbers on screen; -1 for a fold.
int RecordOnScreen(TFormTextCompare* w, int row)
{
    const QString n1 = Cell(w, row, 0), n2 = Cell(w, row, 2);
    const auto& records = w->Comparison().Records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TCompareRec& r = records[i];
        if (!n1.isEmpty() ? r.Kind != ckAdd && r.oldIndex1 + 1 == n1.toInt()
                          : !n2.isEmpty() && r.Kind == ckAdd && r.oldIndex2 + 1 == n2.toInt())
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

TEST_F(ResultActionsTest, CopiedLinesAreThoseOfTheSelectedBlock)
{
    // random texts, folds opened or not, wrapped or not, any row selected, either way: the target
    // pane ends up with its lines of the selected row's block replaced by the source's lines of
    // that block, and with nothing else changed
    std::mt19937 random(20270102);
    auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        QStringList lines[2];
        const int count = 1 + static_cast<int>(random() % 70);
        for (int i = 0; i < count; ++i) {
            const QString line = QStringLiteral("line %1").arg(i);
            const int change = static_cast<int>(random() % 100);
            if (change < 6) {
                lines[0] << line;
            } else if (change < 12) {
                lines[1] << line;
            } else if (change < 20) {
                lines[0] << line;
                lines[1] << QStringLiteral("changed %1").arg(i);
            } else {
                lines[0] << line;
                lines[1] << line;
            }
        }
        for (QStringList& side : lines)
            if (side.isEmpty())
                side << QStringLiteral("only");
        TFormTextCompare* w = Compare(lines[0].join(u'\n') + u'\n', lines[1].join(u'\n') + u'\n');
        ASSERT_TRUE(w->Model()->Compared());
        w->SetViewSettings({chance(30), chance(70), false});
        for (int open = static_cast<int>(random() % 3); open > 0; --open)
            w->View()->OpenFold(static_cast<int>(random() % static_cast<unsigned>(w->Model()->rowCount())));
        const int row = static_cast<int>(random() % static_cast<unsigned>(w->Model()->rowCount()));
        const int target = chance(50) ? 1 : 0, source = 1 - target;
        const TChangeKind without[2] = {ckAdd, ckDelete}; // the kind that has no line on a side
        const auto& records = w->Comparison().Records();

        // what the pane should hold afterwards
        QStringList expected = lines[target];
        const int record = RecordOnScreen(w, row);
        if (record >= 0 && records[static_cast<std::size_t>(record)].Kind != ckNone) {
            std::size_t first = static_cast<std::size_t>(record), end = first + 1;
            while (first > 0 && records[first - 1].Kind != ckNone)
                --first;
            while (end < records.size() && records[end].Kind != ckNone)
                ++end;
            expected.clear();
            for (std::size_t i = 0; i < records.size(); ++i) {
                const TCompareRec& r = records[i];
                const int side = i >= first && i < end ? source : target;
                if (r.Kind != without[side])
                    expected << lines[side][side == 0 ? r.oldIndex1 : r.oldIndex2];
            }
        }
        SelectRow(w, row);
        (target == 1 ? w->Actions()->CopyRight1 : w->Actions()->CopyLeft1)->trigger();
        TTextPane* pane = target == 1 ? static_cast<TTextPane*>(MemoRight) : MemoLeft;
        EXPECT_EQ(PaneText(pane), expected.join(u'\n') + u'\n')
            << "row " << row << " record " << record << " folded " << w->Model()->HideUnchanged();
        EXPECT_EQ(PaneText(target == 1 ? static_cast<TTextPane*>(MemoLeft) : MemoRight),
                  lines[source].join(u'\n') + u'\n');
        WaitForComparison(w);
        w->close();
    }
}

TEST_F(ResultActionsTest, CopyAcrossALineHoldingANul)
{
    // a NUL is a character like any other: the copied line keeps what follows it, and so does
    // the comparison of the panes after the copy
    const std::u16string left(u"a\nb\0left\nc\n", 11), right(u"a\nb\0right\nc\n", 12);
    TTextPane pane1, pane2;
    pane1.SetText(left);
    pane2.SetText(right);
    auto* w = new TFormTextCompare;
    w->Actions()->SetPanes(&pane1, &pane2);
    w->show();
    ASSERT_TRUE(w->CompareTexts(core::LinedText(left), core::LinedText(right)));
    WaitForComparison(w);
    ASSERT_EQ(Kinds(w->Comparison()), "NMN");
    SelectRow(w, 1);
    w->Actions()->CopyToRight();
    EXPECT_EQ(std::u16string(pane2.TextView()), left);
    WaitForComparison(w);
    ASSERT_EQ(w->Comparison().Text(1).Count(), 3U);
    EXPECT_EQ(w->Comparison().Text(1).LineText(1), std::u16string(u"b\0left", 6));
    EXPECT_EQ(Kinds(w->Comparison()), "NNN");
    delete w;
}

TEST_F(ResultActionsTest, TheWindowKeepsItsSizeAfterACopy)
{
    // the note of a copy in the status bar never widens the window (nor holds it wide)
    TFormTextCompare* w = Compare("a\nb\n", "a\nc\n");
    w->resize(520, 400);
    QApplication::processEvents();
    const QRect before = w->geometry();
    const int minimum = w->minimumSizeHint().width();
    SelectRow(w, 1);
    w->Actions()->CopyToRight();
    WaitForComparison(w);
    QApplication::processEvents();
    ASSERT_FALSE(w->Actions()->NoteText().isEmpty());
    // a note longer than its room is cut with an ellipsis, whole in its tool tip
    const QLabel* note = w->Actions()->Note;
    EXPECT_TRUE(note->text() == w->Actions()->NoteText() || note->text().endsWith(QChar(0x2026)))
        << note->text().toStdString();
    EXPECT_EQ(note->toolTip(), w->Actions()->NoteText());
    EXPECT_EQ(w->geometry(), before);
    EXPECT_LE(w->minimumSizeHint().width(), minimum);
    w->Actions()->UndoCopy();
    WaitForComparison(w);
    QApplication::processEvents();
    EXPECT_EQ(w->geometry(), before);
}

TEST_F(ResultActionsTest, APaneEditedSinceTheComparisonTakesNoCopy)
{
    TFormTextCompare* w = Compare("a\nb\n", "a\nc\n");
    MemoRight->SetCaretPosition(0);
    MemoRight->insertPlainText(QStringLiteral("new first line\n"));
    SelectRow(w, 1);
    w->Actions()->CopyToRight();
    EXPECT_EQ(PaneText(MemoRight), "new first line\na\nc\n");
    EXPECT_TRUE(w->Actions()->NoteText().contains("changed since")) << w->Actions()->NoteText().toStdString();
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

namespace {

// Runs a program in a folder with its standard input closed; its exit code and output.
std::pair<int, QString> RunIn(const QString& folder, const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return {-1, QStringLiteral("did not end")};
    const QString output = QString::fromLocal8Bit(process.readAll());
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, output};
}

} // namespace

TEST_F(ResultActionsTest, PatchAndReportOfLoadedFilesNameTheFiles)
{
    // The patch of two loaded files names them and is made of their own bytes: patch -p0 run
    // where they are turns the first into the second exactly, and git apply -p1 (or patch -p1)
    // turns a copy of the first in another tree into the second.
    if (QStandardPaths::findExecutable(QStringLiteral("patch")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty())
        GTEST_SKIP() << "patch and git are needed";
    struct Case {
        const char* what;
        QByteArray first, second;
    };
    const Case cases[] = {
        {"line feeds", "a\nb\nc\nd\ne\n", "a\nB\nc\nd\ne\nf\n"},
        {"CR LF", "a\r\nb\r\nc\r\n", "a\r\nc\r\nx\r\n"},
        {"no break at the end", "one\ntwo", "one\ntwo\nthree"},
        {"a UTF-8 mark", "\xEF\xBB\xBFk\xC3\xA4se\nx\n", "\xEF\xBB\xBFk\xC3\xA4se\ny\n"},
    };
    const testsupport::ScopedValue saved(TResultActions::AskSaveFileName);
    const QString home = QDir::currentPath();
    struct Back {
        QString home;
        ~Back() { QDir::setCurrent(home); }
    } back{home};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QDir root(folder.path());
        for (const char* sub : {"old", "new", "work"})
            ASSERT_TRUE(root.mkpath(QString::fromLatin1(sub)));
        auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile f(root.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        write(QStringLiteral("old/notes.txt"), c.first);
        write(QStringLiteral("new/notes.txt"), c.second);
        write(QStringLiteral("work/notes.txt"), c.first);
        // as the command line loads them: named as given
        ASSERT_TRUE(QDir::setCurrent(folder.path()));
        Form().OpenFiles({QStringLiteral("old/notes.txt"), QStringLiteral("new/notes.txt")});
        TFormTextCompare* w = Form().FormTextCompare();
        ASSERT_NE(w, nullptr);
        WaitForComparison(w);
        ASSERT_TRUE(w->Model()->Compared());
        const QString patchFile = root.filePath(QStringLiteral("change.patch"));
        const QString reportFile = root.filePath(QStringLiteral("report.html"));
        TResultActions::AskSaveFileName = [&](QWidget*, const QString&, const QString&, const QString& suffix) {
            return suffix == "patch" ? patchFile : reportFile;
        };
        w->Actions()->SavePatch1->trigger();
        w->Actions()->SaveReport1->trigger();
        const QByteArray patch = Bytes(patchFile);
        EXPECT_TRUE(patch.startsWith("--- old/notes.txt\t")) << patch.toStdString();
        EXPECT_TRUE(patch.contains("\n+++ new/notes.txt\t")) << patch.toStdString();
        const QByteArray report = Bytes(reportFile);
        EXPECT_TRUE(report.contains("<span>old/notes.txt</span>")) << report.left(2000).toStdString();
        EXPECT_TRUE(report.contains("<span>new/notes.txt</span>"));

        const auto patched =
            RunIn(folder.path(), QStringLiteral("patch"), {QStringLiteral("-p0"), QStringLiteral("-i"), patchFile});
        EXPECT_EQ(patched.first, 0) << patched.second.toStdString();
        EXPECT_EQ(Bytes(root.filePath(QStringLiteral("old/notes.txt"))), c.second);
        const auto applied = RunIn(root.filePath(QStringLiteral("work")), QStringLiteral("git"),
                                   {QStringLiteral("apply"), QStringLiteral("-p1"), patchFile});
        EXPECT_EQ(applied.first, 0) << applied.second.toStdString();
        EXPECT_EQ(Bytes(root.filePath(QStringLiteral("work/notes.txt"))), c.second);
        w->close();
        QDir::setCurrent(home);
    }
}

TEST_F(ResultActionsTest, APaneEditedSinceItsFileWasLoadedIsPatchedAsItsPaneSavesIt)
{
    // named after the file still, but made of the text that was compared
    testsupport::TempDir dir;
    QFile f(QString::fromStdString(dir.Path("a.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a\nb\n");
    f.close();
    Form().OpenFiles({f.fileName()});
    MemoLeft->SetCaretPosition(0);
    MemoLeft->insertPlainText(QStringLiteral("typed\n"));
    MemoRight->setPlainText(QStringLiteral("typed\nb\n"));
    Form().ButtonCompare->click();
    TFormTextCompare* w = Form().FormTextCompare();
    WaitForComparison(w);
    const std::string patch = w->Actions()->PatchText();
    EXPECT_EQ(patch.substr(0, 4 + f.fileName().size()), "--- " + f.fileName().toStdString()) << patch;
    EXPECT_NE(patch.find("\n+++ Text #2\t"), std::string::npos) << patch;
    EXPECT_NE(patch.find("\n typed\r\n-a\r\n b\r\n"), std::string::npos) << patch;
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
