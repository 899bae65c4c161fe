// Saving a pane back to its file, the unsaved mark and the question at closing, the bar for a
// file changed on disk (Reload one Undo away, Keep), drops of two files on the window, Recent
// comparisons and Compare with Clipboard.

#include "support/Scoped.h"
#include "support/UiTestSupport.h"

#include "ui/application.h"
#include "ui/pane/DiskChangeBar.h"

#include <QClipboard>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

class SaveBackTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        TApplication::ExceptionSink = [this](const QString& m) { shown = m; };
        TPaneFiles::AskOverwriteChanged = [this](QWidget*, const QString& name) {
            asked << name;
            return overwrite;
        };
        TAppForm::AskUnsavedPanes = [this](QWidget*, const QStringList& names) {
            unsaved = names;
            return answer;
        };
    }
    void Load(int pane, const QString& file)
    {
        TAppForm::AskOpenFileName = [file](QWidget*) { return file; };
        (pane == 0 ? Form().ButtonLoad1 : Form().ButtonLoad2)->click();
        QApplication::processEvents();
    }
    QAction* FileMenuAction(const QString& text)
    {
        for (QAction* menu : Form().menuBar()->actions())
            if (menu->menu())
                for (QAction* a : menu->menu()->actions())
                    if (a->text() == text)
                        return a;
        return nullptr;
    }
    // types at the end of a pane as the user does
    static void Type(TTextPane* pane, const QString& text)
    {
        pane->setFocus();
        pane->SetCaretPosition(pane->CharacterCount());
        QTest::keyClicks(pane, text);
    }
    static void CtrlS(TTextPane* pane)
    {
        pane->setFocus();
        QTest::keyClick(pane, Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
    }
    // lets events through until the bar of a pane is up (or a while has passed)
    bool WaitForBar(int pane)
    {
        for (int waited = 0; !Form().PaneFiles().DiskChangeShown(pane) && waited < 10000; waited += 10)
            QTest::qWait(10);
        return Form().PaneFiles().DiskChangeShown(pane);
    }
    // another program writes the file: in place, or a new file renamed over it
    void WriteElsewhere(const QString& path, const QByteArray& bytes, bool byRename)
    {
        if (!byRename) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
            return;
        }
        const QString temp = path + QStringLiteral(".new");
        WriteFile(QFileInfo(temp).fileName(), bytes);
        ASSERT_EQ(std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()), 0);
    }

    testsupport::ScopedValue<decltype(TAppForm::AskOpenFileName)> keepAskOpen{TAppForm::AskOpenFileName};
    testsupport::ScopedValue<decltype(TAppForm::AskSaveFileName)> keepAskSave{TAppForm::AskSaveFileName};
    testsupport::ScopedValue<decltype(TAppForm::AskUnsavedPanes)> keepAskUnsaved{TAppForm::AskUnsavedPanes};
    testsupport::ScopedValue<decltype(TPaneFiles::AskOverwriteChanged)> keepAskOverwrite{
        TPaneFiles::AskOverwriteChanged};
    testsupport::ScopedValue<decltype(TApplication::ExceptionSink)> keepSink{TApplication::ExceptionSink};
    QString shown;
    QStringList asked, unsaved;
    bool overwrite = false;
    TAppForm::UnsavedAnswer answer = TAppForm::UnsavedAnswer::Cancel;
};

} // namespace

// Ctrl+S in the pane writes the file back as it was written: its mark, its CR LF, no end added
// after the last line; the title marks the pane while it is unsaved.
TEST_F(SaveBackTest, CtrlSSavesBackInTheFilesOwnFormatAndTheTitleMarksUnsavedText)
{
    const QString file = WriteFile(QStringLiteral("notes.txt"), "\xEF\xBB\xBFone\r\ntwo");
    Load(0, file);
    EXPECT_FALSE(Form().windowTitle().contains(QLatin1Char('*'))) << Form().windowTitle().toStdString();
    Type(MemoLeft, QStringLiteral("!"));
    EXPECT_TRUE(Form().PaneFiles().IsUnsaved(0));
    EXPECT_TRUE(Form().windowTitle().contains(QStringLiteral("*notes.txt"))) << Form().windowTitle().toStdString();
    EXPECT_EQ(Form().PaneLabels[0]->text(), QStringLiteral("Text #1 \u2014 *notes.txt (unsaved)"));
    CtrlS(MemoLeft);
    EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
    EXPECT_EQ(Bytes(file), QByteArray("\xEF\xBB\xBFone\r\ntwo\r\n!"));
    EXPECT_FALSE(Form().PaneFiles().IsUnsaved(0));
    EXPECT_FALSE(Form().windowTitle().contains(QLatin1Char('*')));
    EXPECT_EQ(Form().PaneLabels[0]->text(), QStringLiteral("Text #1"));
    EXPECT_TRUE(asked.isEmpty()); // the program's own save is no change by another
    QTest::qWait(300);            // the watcher's event for that save, if any, has come
    EXPECT_FALSE(Form().PaneFiles().DiskChangeShown(0));

    // File > Save Text #2 for a typed text asks for a name and saves as the Save button does
    const QString typed = dir.filePath(QStringLiteral("Makefile"));
    TAppForm::AskSaveFileName = [typed](QWidget*) { return typed; };
    MemoRight->setPlainText(QStringLiteral("all:\n\techo"));
    FileMenuAction(QStringLiteral("Save Text #2"))->trigger();
    EXPECT_EQ(Bytes(typed), QByteArray("all:\r\n\techo"));
    EXPECT_EQ(Form().SourceFile(1), typed);
    MemoRight->setFocus();
    MemoRight->SetCaretPosition(MemoRight->CharacterCount());
    QTest::keyClick(MemoRight, Qt::Key_Return);
    EXPECT_TRUE(Form().SaveText(1)); // the public route the result window takes: back to Makefile now
    EXPECT_EQ(Bytes(typed), QByteArray("all:\r\n\techo\r\n"));
}

// The save dialog keeps a name typed without an extension as typed.
TEST_F(SaveBackTest, ANameWithoutAnExtensionIsSavedAsTyped)
{
    const QString typed = dir.filePath(QStringLiteral("Makefile"));
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&poll, typed] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        dialog->selectFile(typed);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, which adds any default suffix
    });
    poll.start();
    EXPECT_EQ(TAppForm::AskSaveFileName(&Form()), typed);
}

// Closing with an unsaved pane asks: Cancel keeps the window, Save saves and closes.
TEST_F(SaveBackTest, ClosingWithUnsavedTextAsks)
{
    const QString file = WriteFile(QStringLiteral("a.txt"), "x\ny\n");
    Load(1, file);
    Type(MemoRight, QStringLiteral("z"));
    answer = TAppForm::UnsavedAnswer::Cancel;
    EXPECT_FALSE(Form().close());
    EXPECT_EQ(unsaved, QStringList{QStringLiteral("a.txt")});
    EXPECT_TRUE(Form().isVisible());
    EXPECT_EQ(Bytes(file), QByteArray("x\ny\n"));
    answer = TAppForm::UnsavedAnswer::Save;
    EXPECT_TRUE(Form().close());
    EXPECT_EQ(Bytes(file), QByteArray("x\ny\nz"));
}

// Another program writes the loaded file (in place, or by renaming a new file over it, as
// editors save): the bar comes; Reload puts the new bytes in, and Ctrl+Z brings back the text
// before, typed text included.
TEST_F(SaveBackTest, ChangedOnDiskReloadKeepsTheTextBeforeOneUndoAway)
{
    for (const bool byRename : {false, true}) {
        SCOPED_TRACE(byRename ? "renamed over" : "written in place");
        const QString file = WriteFile(byRename ? QStringLiteral("r.txt") : QStringLiteral("w.txt"), "first\n");
        Load(0, file);
        Type(MemoLeft, QStringLiteral("typed"));
        WriteElsewhere(file, "second\r\nversion\r\n", byRename);
        ASSERT_TRUE(WaitForBar(0));
        EXPECT_TRUE(Form().DiskChangeBars[0]->Message->text().contains(QStringLiteral("changed on disk")));
        Form().DiskChangeBars[0]->ReloadButton->click();
        QApplication::processEvents();
        EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
        EXPECT_FALSE(Form().PaneFiles().DiskChangeShown(0));
        EXPECT_EQ(MemoLeft->toPlainText(), QStringLiteral("second\nversion\n"));
        MemoLeft->setFocus();
        QTest::keyClick(MemoLeft, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(MemoLeft->toPlainText(), QStringLiteral("first\ntyped"));
        // and the watch goes on: a second change shows the bar again
        WriteElsewhere(file, "third\n", byRename);
        ASSERT_TRUE(WaitForBar(0));
        Form().DiskChangeBars[0]->ReloadButton->click();
        EXPECT_EQ(MemoLeft->toPlainText(), QStringLiteral("third\n"));
    }
}

// Keep dismisses the bar; saving back then asks before it overwrites the other program's text.
TEST_F(SaveBackTest, KeepThenSaveBackAsksBeforeOverwriting)
{
    const QString file = WriteFile(QStringLiteral("k.txt"), "mine\n");
    Load(0, file);
    Type(MemoLeft, QStringLiteral("more"));
    WriteElsewhere(file, "theirs\n", false);
    ASSERT_TRUE(WaitForBar(0));
    Form().DiskChangeBars[0]->KeepButton->click();
    EXPECT_FALSE(Form().PaneFiles().DiskChangeShown(0));
    EXPECT_EQ(MemoLeft->toPlainText(), QStringLiteral("mine\nmore"));
    overwrite = false;
    CtrlS(MemoLeft);
    EXPECT_EQ(asked, QStringList{QStringLiteral("k.txt")});
    EXPECT_EQ(Bytes(file), QByteArray("theirs\n"));
    EXPECT_TRUE(Form().PaneFiles().IsUnsaved(0));
    overwrite = true;
    CtrlS(MemoLeft);
    EXPECT_EQ(Bytes(file), QByteArray("mine\nmore"));
    EXPECT_FALSE(Form().PaneFiles().IsUnsaved(0));
}

// Two files dropped on the window (not on a pane) fill both panes in the order given; the pair
// compared is then offered under File > Recent comparisons, which opens it again.
TEST_F(SaveBackTest, DropOfTwoFilesOnTheWindowFillsBothPanesAndRecentReopensThePair)
{
    const QString a = WriteFile(QStringLiteral("left.txt"), "L\n");
    const QString b = WriteFile(QStringLiteral("right.txt"), "R\n");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    QWidget* target = Form().ButtonCompare; // outside the panes
    const QPoint at = target->mapTo(&Form(), QPoint(5, 5));
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Form(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Form(), &drop);
    EXPECT_EQ(MemoLeft->toPlainText(), QStringLiteral("L\n"));
    EXPECT_EQ(MemoRight->toPlainText(), QStringLiteral("R\n"));

    Form().ButtonCompare->click();
    WaitForComparison(Form().FormTextCompare());
    ASSERT_EQ(Form().Recent().Pairs().size(), 1u);
    EXPECT_TRUE(ReadSettings().contains("Pair1Text1=" + a.toUtf8()));
    MemoLeft->setPlainText(QStringLiteral("other"));
    MemoRight->clear();
    QMenu* recent = Form().RecentComparisons1;
    emit recent->aboutToShow();
    ASSERT_EQ(recent->actions().size(), 1);
    EXPECT_EQ(recent->actions()[0]->text(), QStringLiteral("left.txt \u2194 right.txt"));
    recent->actions()[0]->trigger();
    EXPECT_EQ(MemoLeft->toPlainText(), QStringLiteral("L\n"));
    EXPECT_EQ(MemoRight->toPlainText(), QStringLiteral("R\n"));
    EXPECT_EQ(Form().Recent().Pairs().size(), 1u); // the same pair, once
    WaitForComparison(Form().FormTextCompare());
}

// Compare with Clipboard: the menu says which pane takes the clipboard; it goes there as one
// Undo step, the pane loses its file's name, and the texts are compared.
TEST_F(SaveBackTest, CompareWithClipboardFillsTheOtherPaneAndCompares)
{
    const QString a = WriteFile(QStringLiteral("mine.txt"), "a\nb\n");
    Load(0, a);
    Load(1, a);
    QGuiApplication::clipboard()->setText(QStringLiteral("a\r\nc\r\n"));
    MemoLeft->setFocus();
    for (QAction* menu : Form().menuBar()->actions())
        if (menu->menu() && menu->text() == QStringLiteral("File"))
            emit menu->menu()->aboutToShow();
    EXPECT_EQ(Form().CompareWithClipboard1->text(), QStringLiteral("Compare with Clipboard (into Text #2)"));
    const auto windows = Form().FormTextCompare();
    Form().CompareWithClipboard1->trigger();
    EXPECT_EQ(MemoRight->toPlainText(), QStringLiteral("a\nc\n"));
    EXPECT_TRUE(Form().SourceFile(1).isEmpty());
    EXPECT_EQ(Form().SourceFile(0), a);
    ASSERT_NE(Form().FormTextCompare(), windows);
    WaitForComparison(Form().FormTextCompare());
    MemoRight->undo();
    EXPECT_EQ(MemoRight->toPlainText(), QStringLiteral("a\nb\n"));
    // with the focus in Text #2 it goes to Text #1
    MemoRight->setFocus();
    EXPECT_EQ(Form().ClipboardPane(), 0);
}

// Ctrl+S in a result window saves the changed panes that came from files back to them, and the
// comparison follows the text it saved.
TEST_F(SaveBackTest, CtrlSInTheResultWindowSavesTheChangedPanesBack)
{
    const QString one = WriteFile(QStringLiteral("one.txt"), "a\nb\n");
    const QString two = WriteFile(QStringLiteral("two.txt"), "a\nc\n");
    Load(0, one);
    Load(1, two);
    Form().ButtonCompare->click();
    QApplication::processEvents();
    TFormTextCompare* w = Form().FormTextCompare();
    ASSERT_NE(w, nullptr);
    WaitForComparison(w);
    Type(MemoRight, QStringLiteral("d"));
    QTest::keyClick(MemoRight, Qt::Key_Return);
    ASSERT_TRUE(Form().PaneFiles().IsUnsaved(1));
    w->activateWindow();
    w->ResultGrid->setFocus();
    QTest::keyClick(w->ResultGrid, Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
    EXPECT_EQ(Bytes(two), QByteArray("a\nc\nd\n")); // LF as the file had them
    EXPECT_EQ(Bytes(one), QByteArray("a\nb\n"));    // unchanged, not written
    EXPECT_FALSE(Form().PaneFiles().IsUnsaved(1));
}

// COMPARE of two loaded files says where they differ beside their lines from what their loads
// found, without reading them again: a file changed on disk since says what it was at the load.
TEST_F(SaveBackTest, ResultWindowTellsTheLoadedFilesFormats)
{
    const QString a = WriteFile(QStringLiteral("a.txt"), QByteArray("\xEF\xBB\xBF"
                                                                    "one\r\ntwo\r\n"));
    const QString b = WriteFile(QStringLiteral("b.txt"), QByteArray("one\ntwo"));
    Load(0, a);
    Load(1, b);
    WriteFile(QStringLiteral("a.txt"), "one\ntwo"); // the pane still holds the text as loaded
    Form().ButtonCompare->click();
    QApplication::processEvents();
    TFormTextCompare* w = Form().FormTextCompare();
    ASSERT_NE(w, nullptr);
    WaitForComparison(w);
    EXPECT_FALSE(w->LabelFileFacts->isHidden());
    EXPECT_EQ(w->LabelFileFacts->text(),
              QStringLiteral("The files differ beside their lines: Text #1 UTF-8 with BOM, line ends CR LF, final line "
                             "end; Text #2 UTF-8, no BOM, line ends LF, no final line end"));
}
