// The panes' files: a load that fails leaves the pane as it was, a load that works is one Undo
// away; a pane is named only after a file loaded into it; Swap Texts takes the names along; a
// NUL reaches the hand-over files; the find bars' buttons have names; a pane's find bar leaves
// the columns equal.

#include "support/FileTestSupport.h"
#include "support/Scoped.h"
#include "support/UiTestSupport.h"

#include "core/compare/TextComparison.h"
#include "core/editing/TextBuffer.h"
#include "core/files/Readers.h"
#include "core/files/TextFile.h"
#include "platform/FileName.h"
#include "platform/LargePages.h"
#include "ui/FindBar.h"
#include "ui/application.h"
#include "ui/pane/PaneFind.h"
#include "ui/pane/PaneLayout.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class PaneFilesTest : public MainWindowTest {
protected:
    void Drop(TTextPane* pane, const QStringList& files)
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& f : files)
            urls << QUrl::fromLocalFile(f);
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane->viewport(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane->viewport(), &drop);
        QApplication::processEvents(); // anything left for later runs now
    }
    void Load(int pane, const QString& file)
    {
        TAppForm::AskOpenFileName = [file](QWidget*) { return file; };
        (pane == 0 ? Form().ButtonLoad1 : Form().ButtonLoad2)->click();
        QApplication::processEvents();
    }

    testsupport::ScopedValue<decltype(TAppForm::AskOpenFileName)> keepAskOpen{TAppForm::AskOpenFileName};
    testsupport::ScopedValue<decltype(TApplication::ExceptionSink)> keepSink{TApplication::ExceptionSink};
    testsupport::ScopedValue<decltype(TPaneFiles::ReadFile)> keepRead{TPaneFiles::ReadFile};
    QString shown; // the last error box
    void SetUp() override
    {
        MainWindowTest::SetUp();
        TApplication::ExceptionSink = [this](const QString& m) { shown = m; };
    }
};

} // namespace

// Typed text, then Load… of a file that cannot be read: the error names it, the pane keeps its
// text, its undo history and its name.
TEST_F(PaneFilesTest, AFailedLoadLeavesThePaneAsItWas)
{
    Form();
    const QString fifo = dir.filePath(QStringLiteral("pipe.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString locked = WriteFile(QStringLiteral("locked.txt"), "secret\n");
    ::chmod(QFile::encodeName(locked).constData(), 0);
    const QString big = WriteFile(QStringLiteral("big.txt"), "more than the limit\n");
    const QString named = WriteFile(QStringLiteral("named.txt"), "from a file\n");
    struct Case {
        QString file;
        bool fakeLimit = false;
    };
    std::vector<Case> cases = {{dir.filePath(QStringLiteral("gone.txt"))}, {fifo}, {dir.path()}, {big, true}};
    if (::geteuid() != 0) // the system's administrator reads every file
        cases.push_back({locked});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        Form().Sifirla();
        Load(0, named);
        ASSERT_EQ(Form().SourceFile(0), named);
        MemoLeft->SetCaretPosition(MemoLeft->CharacterCount());
        QTest::keyClicks(MemoLeft, QStringLiteral("typed"));
        const QString title = Form().windowTitle();
        shown.clear();
        if (c.fakeLimit) // the size limit as the reader applies it, lowered to a few bytes
            TPaneFiles::ReadFile = [](const QString& name, const std::atomic<bool>* cancel) {
                core::InputRules rules;
                rules.maxBytes = 4;
                core::ReadFileBlock(platform::FileNameBytes(name), rules);
                return ReadPaneText(name, cancel);
            };
        Load(0, c.file);
        TPaneFiles::ReadFile = ReadPaneText;
        EXPECT_TRUE(shown.contains(c.file)) << shown.toStdString();
        EXPECT_EQ(MemoLeft->toPlainText(), QStringLiteral("from a file\ntyped"));
        EXPECT_EQ(Form().Label3->text(), QStringLiteral("Lines: 2"));
        EXPECT_EQ(Form().SourceFile(0), named);
        EXPECT_EQ(Form().windowTitle(), title);
        MemoLeft->undo(); // the typing, as before
        EXPECT_EQ(MemoLeft->toPlainText(), QStringLiteral("from a file\n"));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// A load that works replaces the text in one edit: Ctrl+Z brings the text before back, Ctrl+Y
// the file's again; an ASCII file stays in one byte a character.
TEST_F(PaneFilesTest, ALoadIsOneUndoAway)
{
    Form();
    MemoRight->setPlainText(QStringLiteral("typed by hand\n\u00e9"));
    const QString file = WriteFile(QStringLiteral("new.txt"), "loaded\r\nfile\r\n");
    Load(1, file);
    EXPECT_EQ(MemoRight->toPlainText(), QStringLiteral("loaded\nfile\n"));
    EXPECT_TRUE(MemoRight->Text().IsAscii());
    MemoRight->setFocus();
    QTest::keyClick(MemoRight, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(MemoRight->toPlainText(), QStringLiteral("typed by hand\n\u00e9"));
    EXPECT_EQ(Form().Label4->text(), QStringLiteral("Lines: 2"));
    QTest::keyClick(MemoRight, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(MemoRight->toPlainText(), QStringLiteral("loaded\nfile\n"));
    EXPECT_TRUE(MemoRight->Text().IsAscii());
    EXPECT_EQ(MemoRight->Text().LineCount(), 3u);

    // the name goes back and forth with the text
    const QString other = WriteFile(QStringLiteral("other.txt"), "other\n");
    Load(1, other);
    EXPECT_EQ(Form().SourceFile(1), other);
    QTest::keyClick(MemoRight, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(MemoRight->toPlainText(), QStringLiteral("loaded\nfile\n"));
    EXPECT_EQ(Form().SourceFile(1), file);
    EXPECT_TRUE(Form().windowTitle().endsWith(QStringLiteral("Text #1 \u2194 new.txt")))
        << Form().windowTitle().toStdString();
    QTest::keyClick(MemoRight, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Form().SourceFile(1), other);
    MemoRight->clear(); // emptied: no name; brought back: its name again
    EXPECT_TRUE(Form().SourceFile(1).isEmpty());
    MemoRight->undo();
    EXPECT_EQ(Form().SourceFile(1), other);
}

// Dropping a.txt, a folder and c.txt: the error names the folder, the pane holds a.txt and is
// named after it; a drop that fails at once names nothing. Several files at once: the last stays.
TEST_F(PaneFilesTest, APaneIsNamedOnlyAfterAFileLoadedIntoIt)
{
    Form();
    const QString a = WriteFile(QStringLiteral("a.txt"), "first\n"), c = WriteFile(QStringLiteral("c.txt"), "never\n");
    Drop(MemoLeft, {a, dir.path(), c});
    EXPECT_TRUE(shown.contains(dir.path())) << shown.toStdString();
    EXPECT_EQ(MemoLeft->toPlainText(), QStringLiteral("first\n"));
    EXPECT_EQ(Form().SourceFile(0), a);
    EXPECT_TRUE(Form().windowTitle().contains(QStringLiteral("a.txt \u2194 Text #2")))
        << Form().windowTitle().toStdString();

    MemoRight->setPlainText(QStringLiteral("typed"));
    Drop(MemoRight, {dir.filePath(QStringLiteral("missing.txt"))});
    EXPECT_EQ(MemoRight->toPlainText(), QStringLiteral("typed"));
    EXPECT_TRUE(Form().SourceFile(1).isEmpty());
    EXPECT_FALSE(Form().windowTitle().contains(QStringLiteral("missing")));

    Drop(MemoRight, {c, a});
    EXPECT_EQ(MemoRight->toPlainText(), QStringLiteral("first\n"));
    EXPECT_EQ(Form().SourceFile(1), a);
    MemoRight->undo(); // the text from before the drop, at once
    EXPECT_EQ(MemoRight->toPlainText(), QStringLiteral("typed"));
    MemoLeft->undo();
    EXPECT_TRUE(MemoLeft->IsEmpty());
}

// Swap Texts takes the names along: both windows' titles, and the names a result window gets.
TEST_F(PaneFilesTest, SwapTextsSwapsTheNames)
{
    Form();
    const QString oldFile = WriteFile(QStringLiteral("old.c"), "int a;\n");
    const QString newFile = WriteFile(QStringLiteral("new.c"), "int b;\n");
    Load(0, oldFile);
    Load(1, newFile);
    Form().SwapTexts1->trigger();
    EXPECT_EQ(MemoLeft->toPlainText(), QStringLiteral("int b;\n"));
    EXPECT_EQ(Form().SourceFile(0), newFile);
    EXPECT_EQ(Form().SourceFile(1), oldFile);
    EXPECT_TRUE(Form().windowTitle().endsWith(QStringLiteral("new.c \u2194 old.c")))
        << Form().windowTitle().toStdString();
    Form().ButtonCompare->click();
    QApplication::processEvents();
    WaitForComparison(Form().FormTextCompare());
    EXPECT_EQ(Form().FormTextCompare()->windowTitle(), QStringLiteral("new.c \u2194 old.c - Text Compare"));

    // each pane's Undo takes its text back, and its name
    MemoLeft->undo();
    EXPECT_EQ(MemoLeft->toPlainText(), QStringLiteral("int a;\n"));
    EXPECT_EQ(Form().SourceFile(0), oldFile);
    MemoRight->undo();
    EXPECT_EQ(Form().SourceFile(1), newFile);
    Form().SwapTexts1->trigger();

    // with one pane empty the name goes with the text
    MemoRight->clear();
    Form().SwapTexts1->trigger();
    EXPECT_TRUE(Form().SourceFile(0).isEmpty());
    EXPECT_EQ(Form().SourceFile(1), newFile);
}

// A NUL is an ordinary character: the hand-over files carry it, from a UTF-16 pane and from a
// pane kept in one byte a character.
TEST_F(PaneFilesTest, HandOverFilesCarryANul)
{
    Form();
    MemoLeft->setPlainText(QString::fromUtf16(u"before\0after\n\u00e9", 14));
    const QString ascii = WriteFile(QStringLiteral("nul.bin"), QByteArray("x\0y\n", 4));
    Load(1, ascii);
    ASSERT_TRUE(MemoRight->Text().IsAscii());
    Form().PaneFiles().WriteHandOverFiles(HandOverPath);
    EXPECT_EQ(Bytes(HandOverPath + QStringLiteral("temp1.txt")), QByteArray("\xEF\xBB\xBF"
                                                                            "before\0after\r\n\xC3\xA9",
                                                                            19));
    EXPECT_EQ(Bytes(HandOverPath + QStringLiteral("temp2.txt")), QByteArray("\xEF\xBB\xBF"
                                                                            "x\0y\r\n",
                                                                            8));
}

// A NUL is drawn as its mark in its own cell, in a quiet colour: the columns after it stand
// where they stand after the mark itself.
TEST_F(PaneFilesTest, ANulIsDrawnAsAMark)
{
    core::TextBuffer withNul, withMark;
    withNul.Assign(std::u16string(u"a\0bc", 4));
    withMark.Assign(u"a\u2400bc");
    TPaneLayout nul(withNul), mark(withMark);
    for (std::size_t pos = 0; pos <= 4; ++pos)
        EXPECT_DOUBLE_EQ(nul.XOf(pos), mark.XOf(pos)) << pos;
    EXPECT_GT(nul.XOf(2), nul.XOf(1));

    Form();
    MemoLeft->setPlainText(QString(3, QChar(u'\0')));
    MemoLeft->SetCaretPosition(0);
    QApplication::processEvents();
    const QImage image = MemoLeft->viewport()->grab().toImage();
    const QRect cell = MemoLeft->CharacterRect(1).intersected(image.rect());
    // painted, in a quieter colour than the text: the darkest ink in its cell is far lighter
    const QColor base = MemoLeft->palette().color(QPalette::Base);
    const QColor text = MemoLeft->palette().color(QPalette::Text);
    bool painted = false;
    int darkest = 255;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            painted = painted || pixel != base;
            darkest = std::min(darkest, pixel.lightness());
        }
    EXPECT_TRUE(painted);
    EXPECT_GT(darkest, text.lightness() + 60) << darkest;
}

// Every button of the main window has a name of words, the find bars' arrows, clear and close
// buttons too (the close button is not read as its cross).
TEST_F(PaneFilesTest, EveryButtonHasAName)
{
    Form();
    for (int pane = 0; pane < 2; ++pane) {
        Form().PaneFind(pane)->Open();
        Form().PaneFind(pane)->Bar()->Edit->setText(QStringLiteral("x")); // the clear button shows
    }
    QApplication::processEvents();
    int buttons = 0;
    for (QAbstractButton* b : Form().findChildren<QAbstractButton*>()) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
        ASSERT_NE(a, nullptr);
        const QString name = a->text(QAccessible::Name);
        EXPECT_TRUE(name.contains(QRegularExpression(QStringLiteral("^[A-Za-z#0-9. ]*[A-Za-z]{2,}[A-Za-z#0-9. ]*$"))))
            << b->metaObject()->className() << " " << b->objectName().toStdString() << " named '" << name.toStdString()
            << "'";
        ++buttons;
    }
    EXPECT_GE(buttons, 7 + 2 * 5); // the window's and each find bar's
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Form().PaneFind(0)->Bar()->ButtonClose)->text(QAccessible::Name),
              QStringLiteral("Close the find bar"));
}

// Ctrl+F in a pane opens its find bar under it; the two columns stay equal.
TEST_F(PaneFilesTest, APaneFindBarLeavesTheColumnsEqual)
{
    Form().resize(478, 560);
    QApplication::processEvents();
    MemoLeft->setFocus();
    Form().PaneFind(0)->Open();
    QApplication::processEvents();
    ASSERT_TRUE(Form().PaneFind(0)->Bar()->isVisible());
    const QList<int> sizes = Form().Splitter1->sizes();
    EXPECT_LE(std::abs(sizes.value(0) - sizes.value(1)), 1) << sizes.value(0) << " " << sizes.value(1);
    // and the bar's controls lie within its column
    for (QWidget* w : Form().PaneFind(0)->Bar()->findChildren<QWidget*>())
        if (w->isVisible() && w->parentWidget() == Form().PaneFind(0)->Bar()) {
            EXPECT_LE(w->geometry().right(), Form().PaneFind(0)->Bar()->width()) << w->metaObject()->className();
        }
    Form().resize(600, 560);
    QApplication::processEvents();
    const QList<int> after = Form().Splitter1->sizes();
    EXPECT_LE(std::abs(after.value(0) - after.value(1)), 1);
}

// A read that takes long (a Word document's conversion) runs off the window's thread with a
// progress window; its Cancel ends the load at once and leaves the pane as it was.
TEST_F(PaneFilesTest, ALongLoadCanBeCancelled)
{
    Form();
    MemoLeft->setPlainText(QStringLiteral("kept"));
    auto sawCancel = std::make_shared<std::atomic<bool>>(false);
    TPaneFiles::ReadFile = [sawCancel](const QString& name, const std::atomic<bool>* cancel) {
        while (!*cancel)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        *sawCancel = true;
        return ReadPaneText(name, cancel);
    };
    const QString file = WriteFile(QStringLiteral("slow.docx"), "never read");
    bool progressShown = false;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<QProgressDialog*>(w); progress && progress->isVisible()) {
                progressShown = true;
                QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton); // Cancel
            }
    });
    press.start(20);
    Load(0, file);
    press.stop();
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
    EXPECT_EQ(MemoLeft->toPlainText(), QStringLiteral("kept"));
    EXPECT_TRUE(Form().SourceFile(0).isEmpty());
    for (int waited = 0; !*sawCancel && waited < 10000; waited += 5)
        QTest::qWait(5); // the reader saw the flag and ended
    EXPECT_TRUE(*sawCancel);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// COMPARE of two ASCII panes hands the result window the panes' own bytes, split while the files
// are written: the same lines, the same line ends (CR LF in the file, LF in the pane) and the same
// records, line ends counted, as the hand-over files read back. A CR (ordinary in a pane, a line
// end in the file) or a UTF-16 pane sends the result window to the files.
TEST_F(PaneFilesTest, HandedOverTextsAreTheFilesReadBack)
{
    auto ascii = [](std::string_view text) {
        auto buffer = std::make_shared<core::TextBuffer>();
        platform::LargeArray<char> block = platform::AllocateLargeArray<char>(text.size() + 1);
        std::memcpy(block.get(), text.data(), text.size());
        buffer->AssignAscii(std::move(block), text.size());
        return buffer;
    };
    using namespace std::string_literals;
    struct Case {
        std::string left, right;
        bool handed;
    };
    const Case cases[] = {
        {"a\nb\nc\n", "a\nx\nc", true}, {"", "", true},
        {"\n\n\n", "x\n\n", true},      {"tab\there\0nul\n"s, "tab\there\0nul"s, true},
        {"a\rb\n", "a\rb\n", false},    {"x\n", "x\r", false},
    };
    Form();
    for (const Case& c : cases) {
        MemoLeft->TakeTextAsEdit(ascii(c.left));
        MemoRight->TakeTextAsEdit(ascii(c.right));
        std::optional<std::array<core::LinedText, 2>> handed = Form().PaneFiles().HandOverTexts();
        Form().PaneFiles().WriteHandOverFiles(HandOverPath);
        ASSERT_EQ(handed.has_value(), c.handed) << c.left;
        if (!handed)
            continue;
        core::TextComparison fromFiles, fromPanes;
        core::CompareOptions options;
        options.compareLineEnds = true;
        fromFiles.SetOptions(options);
        fromPanes.SetOptions(options);
        for (int side = 0; side < 2; ++side) {
            const QString file = HandOverPath + (side == 0 ? QStringLiteral("temp1.txt") : QStringLiteral("temp2.txt"));
            std::optional<core::LinedText> read = core::ReadComparedFile(file.toStdString(), "CP1252");
            ASSERT_TRUE(read);
            const core::LinedText& mine = (*handed)[static_cast<std::size_t>(side)];
            ASSERT_TRUE(mine.IsUtf8());
            ASSERT_EQ(mine.Count(), read->Count()) << c.left;
            for (std::size_t i = 0; i < read->Count(); ++i) {
                EXPECT_EQ(mine.Utf8Line(i), read->Utf8Line(i)) << i;
                const core::LineEnd end = read->LineEndOf(i);
                EXPECT_EQ(mine.LineEndOf(i), end == core::LineEnd::CrLf ? core::LineEnd::Lf : end) << i;
            }
            fromFiles.SetText(side, std::move(*read));
            fromPanes.SetText(side, mine);
        }
        ASSERT_TRUE(fromFiles.Run());
        ASSERT_TRUE(fromPanes.Run());
        ASSERT_EQ(fromPanes.Records().size(), fromFiles.Records().size());
        for (std::size_t i = 0; i < fromFiles.Records().size(); ++i) {
            EXPECT_EQ(fromPanes.Records()[i].Kind, fromFiles.Records()[i].Kind) << i;
            EXPECT_EQ(fromPanes.Records()[i].oldIndex1, fromFiles.Records()[i].oldIndex1) << i;
            EXPECT_EQ(fromPanes.Records()[i].oldIndex2, fromFiles.Records()[i].oldIndex2) << i;
        }
    }
    // a UTF-16 pane: through the files
    MemoLeft->setPlainText(QStringLiteral("caf\u00e9\n"));
    EXPECT_FALSE(Form().PaneFiles().HandOverTexts().has_value());
    // the panes' blocks are shared, not copied, and stay the result window's after an edit
    MemoLeft->TakeTextAsEdit(ascii("kept\n"));
    MemoRight->TakeTextAsEdit(ascii("also kept\n"));
    std::optional<std::array<core::LinedText, 2>> handed = Form().PaneFiles().HandOverTexts();
    ASSERT_TRUE(handed);
    EXPECT_EQ((*handed)[0].Utf8Line(0).data(), MemoLeft->Text().AsciiText().data());
    MemoLeft->setPlainText(QStringLiteral("changed"));
    EXPECT_EQ((*handed)[0].Utf8Line(0), "kept");
}

// The command line's files are split for COMPARE on the threads that read them; what the panes
// hold by the time of a COMPARE is what it hands over: a text loaded since, or an edit, is not
// taken for the one read.
TEST_F(PaneFilesTest, TextsMadeReadyAtTheReadAreHandedOverWhileThePanesHoldThem)
{
    const QString first = WriteFile(QStringLiteral("first.txt"), "one\r\ntwo\r\n");
    const QString second = WriteFile(QStringLiteral("second.txt"), "one\nthree\n");
    const QString other = WriteFile(QStringLiteral("other.txt"), "other\n");
    Form();
    auto open = [this](const QStringList& files) {
        LoadedPaneTextReads reads(files);
        ASSERT_TRUE(Form().PaneFiles().OpenFiles(files, reads));
    };
    auto lines = [](const core::LinedText& text) {
        std::vector<std::string> all;
        for (std::size_t i = 0; i < text.Count(); ++i)
            all.emplace_back(text.Utf8Line(i));
        return all;
    };
    open({first, second});
    std::optional<std::array<core::LinedText, 2>> handed = Form().PaneFiles().HandOverTexts();
    ASSERT_TRUE(handed);
    EXPECT_EQ(lines((*handed)[0]), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(lines((*handed)[1]), (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ((*handed)[0].Utf8Line(0).data(), MemoLeft->Text().AsciiText().data());
    // the next COMPARE splits again, the same lines
    handed = Form().PaneFiles().HandOverTexts();
    ASSERT_TRUE(handed);
    EXPECT_EQ(lines((*handed)[1]), (std::vector<std::string>{"one", "three"}));

    open({first, second});
    Load(1, other); // replaces the text read with the command line's
    handed = Form().PaneFiles().HandOverTexts();
    ASSERT_TRUE(handed);
    EXPECT_EQ(lines((*handed)[1]), (std::vector<std::string>{"other"}));

    open({first, second});
    MemoRight->SetCaretPosition(0);
    QTest::keyClicks(MemoRight, QStringLiteral("x"));
    EXPECT_FALSE(Form().PaneFiles().HandOverTexts().has_value()); // UTF-16 now: through the files
    Form().PaneFiles().WriteHandOverFiles(HandOverPath);
    EXPECT_EQ(Bytes(HandOverPath + QStringLiteral("temp2.txt")), QByteArray("\xEF\xBB\xBFxone\r\nthree\r\n"));
}
