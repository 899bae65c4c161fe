// The text pane on its own: typing, undo, caret moves, selection, mouse, long lines.

#include "ui/main/TextPane.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class TextPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pane.resize(300, 200);
        pane.show();
        pane.activateWindow();
        pane.setFocus();
        QApplication::processEvents();
    }
    void Keys(const QString& text) { QTest::keyClicks(&pane, text); }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&pane, key, mods); }
    // the caret, as tall as its line, in the viewport
    QRect CaretRect() const
    {
        return static_cast<const QWidget&>(pane)
            .inputMethodQuery(Qt::ImCursorRectangle)
            .toRect()
            .translated(-pane.viewport()->pos());
    }
    // the centre of the caret, in the viewport
    QPoint CaretPoint() const { return CaretRect().center(); }

    TTextPane pane;
};

TEST_F(TextPaneTest, TypingEditingAndUndo)
{
    QSignalSpy changed(&pane, &TTextPane::textChanged);
    Keys(QStringLiteral("hello"));
    Key(Qt::Key_Return);
    Keys(QStringLiteral("world"));
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("hello\nworld"));
    EXPECT_EQ(changed.count(), 11);
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Home);
    Key(Qt::Key_Delete);
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("hello\norl"));
    changed.clear();
    Key(Qt::Key_Left); // moving the caret changes nothing
    EXPECT_EQ(changed.count(), 0);

    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("hello\nworl"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("hello\nworld"));
    Key(Qt::Key_Z, Qt::ControlModifier); // the whole run of typing
    EXPECT_EQ(pane.toPlainText(), QString());
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("hello\nworld"));

    pane.setPlainText(QStringLiteral("new")); // a new text forgets the history
    EXPECT_FALSE(pane.CanUndo());
}

TEST_F(TextPaneTest, CaretMovesAndSelections)
{
    pane.setPlainText(QStringLiteral("one two_3 four\nab\nlast line"));
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(pane.CaretPosition(), 4u); // start of the next word
    Key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pane.SelectedText(), QStringLiteral("two_3 "));
    Keys(QStringLiteral("X")); // typing replaces the selection
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("one Xfour\nab\nlast line"));

    Key(Qt::Key_End);
    Key(Qt::Key_Down); // a shorter line: the caret goes to its end
    EXPECT_EQ(pane.CaretPosition(), 12u);
    Key(Qt::Key_Down); // and back to the column it came from on a long one
    EXPECT_EQ(pane.CaretPosition(), 13u + 9u);
    Key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pane.SelectedText(), pane.toPlainText().left(22));
    Key(Qt::Key_Right); // collapses to the selection's end
    EXPECT_EQ(pane.CaretPosition(), 22u);
    EXPECT_FALSE(pane.HasSelection());
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(pane.CaretPosition(), static_cast<std::size_t>(pane.toPlainText().size()));
}

TEST_F(TextPaneTest, APairOfSurrogatesIsOneCharacter)
{
    pane.setPlainText(QStringLiteral("a\U0001F600b"));
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    EXPECT_EQ(pane.CaretPosition(), 3u);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("ab"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    pane.SetCaretPosition(1);
    Key(Qt::Key_Delete);
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("ab"));
}

TEST_F(TextPaneTest, PastedAndSetLineBreaksBecomeLf)
{
    pane.setPlainText(QStringLiteral("a\r\nb\rc"));
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("a\nb\nc"));
    EXPECT_EQ(pane.LineCount(), 3u);
    QApplication::clipboard()->setText(QStringLiteral("1\r\n2\r"));
    pane.SetCaretPosition(1);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("a1\n2\n\nb\nc"));
    EXPECT_EQ(pane.CaretPosition(), 5u);
    pane.SetSelection(0, 2);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a1"));
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("\n2\n\nb\nc"));
}

TEST_F(TextPaneTest, LineCountsOfThePane)
{
    const std::pair<QString, int> cases[] = {
        {QString(), 0},
        {QStringLiteral("a"), 1},
        {QStringLiteral("a\n"), 1},
        {QStringLiteral("\n"), 1},
        {QStringLiteral("a\nb"), 2},
        {QStringLiteral("\n\n"), 2},
    };
    for (const auto& [text, lines] : cases) {
        pane.setPlainText(text);
        EXPECT_EQ(PaneLineCount(pane), lines) << text.toStdString();
    }
}

TEST_F(TextPaneTest, MouseClicksLandOnTheCharacterUnderThem)
{
    pane.setPlainText(QStringLiteral("first line\nsecond words here\nthird"));
    pane.SetCaretPosition(11 + 7); // "second |words"
    const QPoint at = CaretPoint();
    pane.SetCaretPosition(0);
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(pane.CaretPosition(), 18u);
    QTest::mouseDClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, at + QPoint(3, 0));
    EXPECT_EQ(pane.SelectedText(), QStringLiteral("words"));
    pane.SetCaretPosition(0);
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::ShiftModifier, at);
    EXPECT_EQ(pane.SelectedText(), QStringLiteral("first line\nsecond "));
}

TEST_F(TextPaneTest, CaretAndSelectionArePainted)
{
    pane.setPlainText(QStringLiteral("\n\nabc abc abc"));
    pane.SetCaretPosition(1); // on an empty line
    const QPoint caret = CaretPoint();
    QImage image = pane.viewport()->grab().toImage();
    ASSERT_TRUE(pane.hasFocus()); // the caret is drawn only in the focused pane
    EXPECT_EQ(image.pixelColor(caret), pane.palette().color(QPalette::Text));
    EXPECT_EQ(image.pixelColor(caret + QPoint(5, 0)), pane.palette().color(QPalette::Base));

    pane.SetSelection(2, 2 + 11); // the third line
    const QPoint end = CaretPoint();
    image = pane.viewport()->grab().toImage();
    int highlighted = 0;
    for (int x = 0; x < end.x(); ++x)
        highlighted += image.pixelColor(x, end.y()) == pane.palette().color(QPalette::Highlight);
    EXPECT_GT(highlighted, end.x() / 2); // most of the row behind the selected text
}

TEST_F(TextPaneTest, VeryLongLinesEditScrollAndHitTest)
{
    // longer than what is laid out whole, with a tab and a pair of surrogates in it
    QString line = QString(30000, QChar(u'x'));
    line[100] = QChar(u'\t');
    line.replace(20000, 2, QStringLiteral("\U0001F600"));
    pane.setPlainText(QStringLiteral("short\n") + line + QStringLiteral("\nend"));
    QScrollBar* h = pane.horizontalScrollBar();
    EXPECT_GT(h->maximum(), 30000 * 3); // the range covers the long line

    pane.SetCaretPosition(6);
    Key(Qt::Key_End);
    EXPECT_EQ(pane.CaretPosition(), 6u + 30000u);
    EXPECT_GT(h->value(), 30000 * 3); // scrolled to the caret
    Keys(QStringLiteral("yz"));
    EXPECT_TRUE(pane.toPlainText().contains(QStringLiteral("xyz\nend")));

    // in the middle of the line: the caret is drawn where a click finds it again
    for (const std::size_t column : {15000u, 20003u, 101u}) {
        pane.SetCaretPosition(6 + column);
        QApplication::processEvents();
        const QPoint at = CaretPoint();
        EXPECT_TRUE(pane.viewport()->rect().contains(at)) << column;
        const int scrolled = h->value();
        pane.SetCaretPosition(0);
        h->setValue(scrolled);
        QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_EQ(pane.CaretPosition(), 6u + column);
    }
    Key(Qt::Key_Backspace); // an edit in the middle keeps the line's measure right behind it
    // the selection is painted across the long line: a pixel row of it above the height of its
    // x's is the highlight colour along the visible width
    const QFontMetrics metrics(pane.font());
    const int y = CaretRect().top() + std::max(1, (metrics.ascent() - metrics.xHeight()) / 2);
    pane.selectAll();
    const QImage image = pane.viewport()->grab().toImage();
    int highlighted = 0;
    for (int x = 0; x < image.width(); ++x)
        highlighted += image.pixelColor(x, y) == pane.palette().color(QPalette::Highlight);
    EXPECT_GT(highlighted, image.width() * 3 / 4);
    EXPECT_EQ(pane.toPlainText().size(), 6 + 30000 + 2 - 1 + 4);
}

TEST_F(TextPaneTest, LongLinesKeepPairsWholeAndTabsInPlace)
{
    // a caret moved into a long line of pairs never lands between the halves of one
    QString text = QStringLiteral("short\n");
    const QString pairs = QStringLiteral("\U0001F600").repeated(1500);
    text += pairs;
    for (int x = 0; x < 60; x += 3) {
        pane.setPlainText(text);
        QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, CaretPoint().y()));
        Key(Qt::Key_Down);
        EXPECT_EQ((pane.CaretPosition() - 6) % 2, 0u) << x;
    }

    // a long line with tabs looks the same whichever part of it was laid out before
    const QString tabs = QStringLiteral("abc\t").repeated(1500);
    QScrollBar* h = pane.horizontalScrollBar();
    for (const int at : {5000, 7777, 12345}) {
        pane.setPlainText(tabs);
        h->setValue(at + pane.viewport()->width() / 2);
        pane.viewport()->grab();
        h->setValue(at);
        const QImage reused = pane.viewport()->grab().toImage();
        pane.setPlainText(tabs);
        h->setValue(at);
        EXPECT_EQ(pane.viewport()->grab().toImage(), reused) << at;
    }
}

TEST_F(TextPaneTest, ScrollsToTheCaretInAMillionLines)
{
    QString text;
    for (int i = 0; i < 1000000; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    pane.setPlainText(text);
    EXPECT_EQ(PaneLineCount(pane), 1000000);
    Key(Qt::Key_End, Qt::ControlModifier);
    QScrollBar* v = pane.verticalScrollBar();
    EXPECT_EQ(v->value(), v->maximum());
    Key(Qt::Key_Up);
    Key(Qt::Key_End);
    Keys(QStringLiteral("!"));
    EXPECT_TRUE(pane.toPlainText().endsWith(QStringLiteral("line 999999!\n")));
    EXPECT_EQ(pane.CaretPosition(), static_cast<std::size_t>(text.size()));
}

} // namespace
