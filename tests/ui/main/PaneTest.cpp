// Pane commands: load, drop, save, paste and the pop-up menu; Ignore Whitespace's clearing
// undone; the names a screen reader gives the controls and the result rows.

#include "support/FileTestSupport.h"
#include "support/Scoped.h"
#include "support/UiTestSupport.h"

#include "ui/application.h"

#include <QAccessible>
#include <QClipboard>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QUrl>

#include <sys/stat.h>

namespace {

class PaneTest : public MainWindowTest {
protected:
    // a drop of files as the desktop delivers it
    void Drop(TTextPane* pane, const QStringList& files)
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& f : files)
            urls << QUrl::fromLocalFile(f);
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane->viewport(), &drop);
    }

    testsupport::ScopedValue<decltype(TAppForm::AskOpenFileName)> keepAskOpen{TAppForm::AskOpenFileName};
    testsupport::ScopedValue<decltype(TAppForm::AskSaveFileName)> keepAskSave{TAppForm::AskSaveFileName};
    testsupport::ScopedValue<decltype(TApplication::ExceptionSink)> keepSink{TApplication::ExceptionSink};
};

} // namespace

TEST_F(PaneTest, LoadReplacesThePaneText)
{
    Form();
    MemoLeft->setPlainText(QStringLiteral("old"));
    const QString file = WriteFile(QStringLiteral("menu.txt"), "Cr\xE8me\rbr\xFBl\xE9"
                                                               "e\r"); // Windows-1252, lone CRs
    TAppForm::AskOpenFileName = [&](QWidget*) { return file; };
    Form().ButtonLoad1->click();
    EXPECT_EQ(MemoLeft->toPlainText(), QStringLiteral("Crème\nbrûlée\n"));
    EXPECT_EQ(Form().Label3->text(), QStringLiteral("Lines: 2"));
    EXPECT_TRUE(MemoRight->toPlainText().isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    TAppForm::AskOpenFileName = [](QWidget*) { return QString(); }; // cancelled
    Form().ButtonLoad1->click();
    EXPECT_EQ(MemoLeft->toPlainText(), QStringLiteral("Crème\nbrûlée\n"));
}

TEST_F(PaneTest, LoadOfAMissingFileLeavesThePaneAsItWas)
{
    Form();
    MemoRight->setPlainText(QStringLiteral("kept?"));
    const QString missing = dir.filePath(QStringLiteral("gone.txt"));
    TAppForm::AskOpenFileName = [&](QWidget*) { return missing; };
    QString shown;
    TApplication::ExceptionSink = [&](const QString& m) { shown = m; };
    QTest::mouseClick(Form().ButtonLoad2, Qt::LeftButton);
    EXPECT_TRUE(shown.contains(missing)) << shown.toStdString();
    EXPECT_EQ(MemoRight->toPlainText(), QStringLiteral("kept?"));
    EXPECT_EQ(Form().Label4->text(), QStringLiteral("Lines: 1"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(PaneTest, DropOfSeveralFilesKeepsTheLast)
{
    Form();
    MemoLeft->setPlainText(QStringLiteral("left"));
    const QString a = WriteFile(QStringLiteral("a.txt"), "one\n"), b = WriteFile(QStringLiteral("b.txt"), "two\n"),
                  c = WriteFile(QStringLiteral("c.txt"), "three\nlines\n");
    Drop(MemoRight, {a, b, c});
    EXPECT_EQ(MemoRight->toPlainText(), QStringLiteral("three\nlines\n"));
    EXPECT_EQ(Form().Label4->text(), QStringLiteral("Lines: 2"));
    EXPECT_EQ(MemoLeft->toPlainText(), QStringLiteral("left"));
}

TEST_F(PaneTest, ADropThatFailsStopsAndKeepsTheTextBefore)
{
    Form();
    const QString a = WriteFile(QStringLiteral("a.txt"), "first\n"), c = WriteFile(QStringLiteral("c.txt"), "never\n");
    QString shown;
    TApplication::ExceptionSink = [&](const QString& m) { shown = m; };
    Drop(MemoLeft, {a, dir.path(), c}); // a folder in the middle
    EXPECT_EQ(MemoLeft->toPlainText(), QStringLiteral("first\n"));
    EXPECT_TRUE(shown.contains(dir.path())) << shown.toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(PaneTest, SaveAndLoadRoundTrip)
{
    Form();
    MemoLeft->setPlainText(QStringLiteral("a\nsecond line\n\u00e9\u20ac"));
    const QString target = dir.filePath(QStringLiteral("saved.txt"));
    TAppForm::AskSaveFileName = [&](QWidget*) { return target; };
    Form().ButtonSave1->click();
    EXPECT_EQ(Bytes(target), QByteArray("a\r\nsecond line\r\n\xC3\xA9\xE2\x82\xAC")); // no mark, CR LF
    TAppForm::AskOpenFileName = [&](QWidget*) { return target; };
    Form().ButtonLoad2->click();
    EXPECT_EQ(MemoRight->toPlainText(), MemoLeft->toPlainText() + u'\n');

    TAppForm::AskSaveFileName = [](QWidget*) { return QString(); }; // cancelled: nothing written
    MemoLeft->setPlainText(QStringLiteral("changed"));
    Form().ButtonSave1->click();
    EXPECT_EQ(Bytes(target), QByteArray("a\r\nsecond line\r\n\xC3\xA9\xE2\x82\xAC"));
}

TEST_F(PaneTest, AFailedSaveNamesTheFile)
{
    Form();
    MemoLeft->setPlainText(QStringLiteral("new"));
    const QString target = dir.filePath(QStringLiteral("no-such-folder/out.txt"));
    TAppForm::AskSaveFileName = [&](QWidget*) { return target; };
    QString shown;
    TApplication::ExceptionSink = [&](const QString& m) { shown = m; };
    QTest::mouseClick(Form().ButtonSave1, Qt::LeftButton);
    EXPECT_TRUE(shown.contains(target)) << shown.toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(PaneTest, PasteButtonInsertsAtThePanesCaret)
{
    Form();
    MemoLeft->setPlainText(QStringLiteral("ab\ncd"));
    MemoLeft->SetCaretPosition(1);
    QApplication::clipboard()->setText(QStringLiteral("X\nY"));
    QTest::mouseClick(Form().Button7, Qt::LeftButton);
    EXPECT_EQ(MemoLeft->toPlainText(), QStringLiteral("aX\nYb\ncd"));
    EXPECT_EQ(Form().Label3->text(), QStringLiteral("Lines: 3"));
    EXPECT_TRUE(MemoRight->toPlainText().isEmpty());
}

TEST_F(PaneTest, PopupMenuCommands)
{
    Form();
    MemoRight->setPlainText(QStringLiteral("one\ntwo"));
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    auto action = [&](const char* caption) {
        for (QAction* a : Form().PopupMenu2->actions())
            if (a->text() == QLatin1String(caption))
                return a;
        return static_cast<QAction*>(nullptr);
    };
    action("Select All")->trigger();
    action("Delete")->trigger();
    EXPECT_TRUE(MemoRight->toPlainText().isEmpty());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("clip")); // untouched by Delete
    action("Paste")->trigger();
    EXPECT_EQ(MemoRight->toPlainText(), QStringLiteral("clip"));
    action("Select All")->trigger();
    action("Cut")->trigger();
    EXPECT_TRUE(MemoRight->toPlainText().isEmpty());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("clip"));
    MemoRight->setPlainText(QStringLiteral("x\ny"));
    action("Clear")->trigger();
    EXPECT_EQ(Form().Label4->text(), QStringLiteral("Lines: 0"));
    EXPECT_EQ(Form().PopupMenu2->actions().size(), 8); // with the two separators
}

TEST_F(PaneTest, OnlyRegularFilesAreLoaded)
{
    Form();
    const QString fifo = dir.filePath(QStringLiteral("pipe.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zeroLink = dir.filePath(QStringLiteral("zero.txt"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeroLink));
    for (const QString& name : {fifo, QStringLiteral("/dev/zero"), zeroLink}) {
        SCOPED_TRACE(name.toStdString());
        MemoLeft->setPlainText(QStringLiteral("kept"));
        QString shown;
        TApplication::ExceptionSink = [&](const QString& m) { shown = m; };
        Drop(MemoLeft, {name}); // refused at once, neither waiting nor reading without end
        EXPECT_TRUE(shown.contains(name) && shown.contains(QStringLiteral("not a regular file")))
            << shown.toStdString();
        EXPECT_EQ(MemoLeft->toPlainText(), QStringLiteral("kept"));
    }
}

TEST_F(PaneTest, AFullDiskDuringSaveKeepsTheOldFile)
{
    Form();
    const QString target = WriteFile(QStringLiteral("saved.txt"), "old\r\n");
    MemoLeft->setPlainText(QString(5000, u'n'));
    TAppForm::AskSaveFileName = [&](QWidget*) { return target; };
    QString shown;
    TApplication::ExceptionSink = [&](const QString& m) { shown = m; };
    {
        testsupport::FileSizeLimit full(100);
        QTest::mouseClick(Form().ButtonSave1, Qt::LeftButton);
    }
    EXPECT_TRUE(shown.contains(target)) << shown.toStdString();
    EXPECT_EQ(Bytes(target), QByteArray("old\r\n"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Switching Ignore Whitespace empties both panes, and Ctrl+Z in each brings its text back.
TEST_F(PaneTest, IgnoreWhitespaceClearingIsOneUndoAway)
{
    Form();
    MemoLeft->setPlainText(QStringLiteral("typed\nleft"));
    MemoLeft->SetCaretPosition(5);
    QTest::keyClicks(MemoLeft, QStringLiteral("!"));
    MemoRight->setPlainText(QStringLiteral("right"));
    Form().IgnoreWhitespace1->trigger();
    EXPECT_TRUE(MemoLeft->IsEmpty());
    EXPECT_TRUE(MemoRight->IsEmpty());
    EXPECT_EQ(Form().Label3->text(), QStringLiteral("Lines: 0"));
    for (TTextPane* pane : {static_cast<TTextPane*>(MemoLeft), static_cast<TTextPane*>(MemoRight)}) {
        pane->setFocus();
        QTest::keyClick(pane, Qt::Key_Z, Qt::ControlModifier);
    }
    EXPECT_EQ(MemoLeft->toPlainText(), QStringLiteral("typed!\nleft"));
    EXPECT_EQ(MemoRight->toPlainText(), QStringLiteral("right"));
    EXPECT_EQ(Form().Label3->text(), QStringLiteral("Lines: 2"));
    QTest::keyClick(MemoLeft, Qt::Key_Z, Qt::ControlModifier); // and the typing before it
    EXPECT_EQ(MemoLeft->toPlainText(), QStringLiteral("typed\nleft"));
}

// After Load the keys go into the pane that was loaded.
TEST_F(PaneTest, LoadPutsTheFocusIntoThePane)
{
    const QString file = WriteFile(QStringLiteral("focus.txt"), "loaded\n");
    TAppForm::AskOpenFileName = [&](QWidget*) { return file; };
    Form().activateWindow();
    QTest::mouseClick(Form().ButtonLoad2, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), MemoRight);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    EXPECT_EQ(MemoRight->toPlainText(), QStringLiteral("xloaded\n"));
}

// Every button, pane and counter has a name a screen reader can say (the icon-only Save buttons
// too); the result grid's rows say their kind and both lines.
TEST_F(PaneTest, ControlsAndResultRowsHaveAccessibleNames)
{
    Form();
    for (QWidget* w : Form().findChildren<QWidget*>()) {
        if (!qobject_cast<QPushButton*>(w) && !qobject_cast<TTextPane*>(w))
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << w->metaObject()->className();
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Form().ButtonSave1)->text(QAccessible::Name),
              QStringLiteral("Save List #1"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(MemoRight)->text(QAccessible::Name), QStringLiteral("Text #2"));

    TFormTextCompare* result = Compare(QStringLiteral("same\nold\ngone"), QStringLiteral("same\nnew\nadded here"));
    ASSERT_NE(result, nullptr);
    const QAbstractItemModel* model = result->ResultGrid->model();
    const QStringList expected = {
        QStringLiteral("row 1, unchanged: same / same"),
        QStringLiteral("row 2, modified: old / new"),
        QStringLiteral("row 3, modified: gone / added here"),
    };
    QStringList spoken;
    for (int row = 0; row < model->rowCount(); ++row)
        spoken << model->index(row, 3).data(Qt::AccessibleTextRole).toString();
    EXPECT_EQ(spoken, expected);
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(result->ResultGrid);
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->tableInterface(), nullptr);
    QAccessibleInterface* cell = grid->tableInterface()->cellAt(1, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), expected[1]);
}
