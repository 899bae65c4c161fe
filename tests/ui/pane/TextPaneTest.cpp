// The text pane on its own: typing, undo, caret moves, selection, mouse, long lines, grapheme
// clusters, the primary selection, input methods and what a screen reader gets.

#include "ui/pane/TextPane.h"
#include "support/Scoped.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTextCharFormat>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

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

// Redo: both keys, whatever the desktop's own is; undo after clearing.
TEST_F(TextPaneTest, RedoKeysAndClearingIsUndone)
{
    const QKeyCombination redoKeys[] = {QKeyCombination(Qt::ControlModifier, Qt::Key_Y),
                                        QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)};
    for (const QKeyCombination k : redoKeys) {
        SCOPED_TRACE(QKeySequence(k).toString().toStdString());
        pane.setPlainText(QString());
        Keys(QStringLiteral("ab"));
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(pane.toPlainText(), QString());
        QKeyEvent override(QEvent::ShortcutOverride, k.key(), k.keyboardModifiers());
        QApplication::sendEvent(&pane, &override);
        EXPECT_TRUE(override.isAccepted()); // before any shortcut of the window
        Key(k.key(), k.keyboardModifiers());
        EXPECT_EQ(pane.toPlainText(), QStringLiteral("ab"));
    }
    pane.setPlainText(QStringLiteral("kept\ntext"));
    pane.clear();
    EXPECT_TRUE(pane.IsEmpty());
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("kept\ntext"));
}

// Keys over grapheme clusters, in a short line and inside a long one.
TEST_F(TextPaneTest, KeysStepOverGraphemeClusters)
{
    struct Case {
        const char* name;
        QString text; // the caret starts at 0
        std::vector<Qt::Key> keys;
        std::size_t caret; // where the caret ends (in the short line)
        QString after;     // the text after the keys
    };
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const Case cases[] = {
        {"right over e and its accent", QStringLiteral("e\u0301x"), {Qt::Key_Right}, 2, QStringLiteral("e\u0301x")},
        {"backspace takes only the accent",
         QStringLiteral("e\u0301x"),
         {Qt::Key_Right, Qt::Key_Backspace},
         1,
         QStringLiteral("ex")},
        {"delete takes the whole letter", QStringLiteral("e\u0301x"), {Qt::Key_Delete}, 0, QStringLiteral("x")},
        {"a ZWJ family is one step", family + QStringLiteral("!"), {Qt::Key_Right}, 8, family + QStringLiteral("!")},
        {"backspace takes the family whole",
         family + QStringLiteral("!"),
         {Qt::Key_Right, Qt::Key_Backspace},
         0,
         QStringLiteral("!")},
        {"flags one at a time",
         QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"),
         {Qt::Key_Right, Qt::Key_Delete},
         4,
         QStringLiteral("\U0001F1E9\U0001F1EA")},
        {"Hangul jamo as one syllable",
         QStringLiteral("\u1100\u1161\u11A8a"),
         {Qt::Key_Right, Qt::Key_Backspace},
         0,
         QStringLiteral("a")},
        {"left comes back over the cluster",
         QStringLiteral("a\u0308\u0301b"),
         {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left},
         3,
         QStringLiteral("a\u0308\u0301b")},
    };
    for (const bool inLongLine : {false, true}) {
        const QString before = inLongLine ? QString(5000, QChar(u'x')) : QString();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (inLongLine ? " (long line)" : ""));
            pane.setPlainText(before + c.text + (inLongLine ? QString(5000, QChar(u'y')) : QString()));
            pane.SetCaretPosition(before.size());
            for (const Qt::Key k : c.keys)
                Key(k);
            EXPECT_EQ(pane.CaretPosition(), before.size() + c.caret);
            EXPECT_EQ(pane.toPlainText().mid(before.size(), pane.toPlainText().size() - 2 * before.size()), c.after);
        }
    }
}

// Clicks land between clusters, never inside one; a double-click selects a word with its
// clusters whole.
TEST_F(TextPaneTest, ClicksAndWordsKeepClustersWhole)
{
    const QString flags = QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE\U0001F1F9");
    for (const bool inLongLine : {false, true}) {
        SCOPED_TRACE(inLongLine);
        const QString before = inLongLine ? QString(4000, QChar(u'x')) + u' ' : QStringLiteral("x ");
        pane.setPlainText(before + QStringLiteral("ca\u0301fe\u0301 ") + flags + QStringLiteral(" end"));
        pane.SetCaretPosition(before.size());
        const QPoint start = CaretPoint();
        pane.SetCaretPosition(before.size() + 7 + 12); // after the flags
        const QPoint end = CaretPoint();
        for (int x = start.x(); x <= end.x(); ++x) {
            QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, start.y()));
            const std::size_t at = pane.CaretPosition() - before.size();
            const std::set<std::size_t> stops = {0, 1, 3, 4, 6, 7, 11, 15, 19};
            EXPECT_TRUE(stops.count(at)) << "x " << x << " lands at " << at;
        }
        pane.SetCaretPosition(before.size() + 1);
        QTest::mouseDClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, CaretPoint());
        EXPECT_EQ(pane.SelectedText(), QStringLiteral("ca\u0301fe\u0301"));
    }
}

// A third click selects the line with its break; dragging on extends by whole lines. Every
// selection, from keys or mouse, becomes the primary selection.
TEST_F(TextPaneTest, TripleClickSelectsLinesAndSelectionsArePrimary)
{
    testsupport::ScopedValue<decltype(TTextPane::SetPrimarySelection)> keep{TTextPane::SetPrimarySelection};
    QStringList primary;
    TTextPane::SetPrimarySelection = [&](QMimeData* data) {
        primary << data->text();
        delete data;
    };
    pane.setPlainText(QStringLiteral("first line\nsecond words here\nthird\nfourth"));
    pane.SetCaretPosition(11 + 7);
    const QPoint at = CaretPoint();
    // the events of a triple-click, as the desktop sends them
    auto send = [&](QEvent::Type type, QPoint p, quint64 time, Qt::MouseButtons buttons) {
        QMouseEvent e(type, p, pane.viewport()->mapToGlobal(p),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        e.setTimestamp(time);
        QApplication::sendEvent(pane.viewport(), &e);
    };
    send(QEvent::MouseButtonPress, at, 1000, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at, 1050, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, at, 1100, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at, 1150, Qt::NoButton);
    EXPECT_EQ(pane.SelectedText(), QStringLiteral("words"));
    send(QEvent::MouseButtonPress, at, 1200, Qt::LeftButton);
    EXPECT_EQ(pane.SelectedText(), QStringLiteral("second words here\n"));
    const QPoint below = at + QPoint(0, CaretRect().height());
    send(QEvent::MouseMove, below, 1250, Qt::LeftButton);
    EXPECT_EQ(pane.SelectedText(), QStringLiteral("second words here\nthird\n"));
    send(QEvent::MouseMove, at - QPoint(0, CaretRect().height()), 1260, Qt::LeftButton); // upwards
    EXPECT_EQ(pane.SelectedText(), QStringLiteral("first line\nsecond words here\n"));
    send(QEvent::MouseMove, below, 1270, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, below, 1300, Qt::NoButton);
    ASSERT_FALSE(primary.isEmpty());
    EXPECT_EQ(primary.back(), QStringLiteral("second words here\nthird\n"));

    // a click long after the double-click is a single click again
    send(QEvent::MouseButtonDblClick, at, 2000, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at, 2050, Qt::NoButton);
    send(QEvent::MouseButtonPress, at, 2000 + QApplication::doubleClickInterval() + 100, Qt::LeftButton);
    EXPECT_FALSE(pane.HasSelection());
    send(QEvent::MouseButtonRelease, at, 3000, Qt::NoButton);

    primary.clear();
    pane.SetCaretPosition(0);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(primary, QStringList({QStringLiteral("f"), QStringLiteral("fi")}));
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(primary.back(), pane.toPlainText());
    Key(Qt::Key_Right); // no selection left: the primary selection stays
    EXPECT_EQ(primary.size(), 3);
}

// What an input method composes is drawn at the caret, underlined, with its own cursor, and is
// not part of the text until committed.
TEST_F(TextPaneTest, InputMethodCompositionIsDrawnAtTheCaret)
{
    pane.resize(500, 200);
    for (const bool inLongLine : {false, true}) {
        SCOPED_TRACE(inLongLine);
        const QString before = inLongLine ? QString(6000, QChar(u'x')) : QStringLiteral("ab");
        pane.setPlainText(before + QStringLiteral("cd\n"));
        pane.SetCaretPosition(before.size());
        QApplication::processEvents();
        const QRect caretBefore = CaretRect();
        const QImage plain = pane.viewport()->grab().toImage();

        QTextCharFormat segment;
        segment.setBackground(Qt::blue);
        const QString composing = QStringLiteral("nihao");
        QInputMethodEvent preedit(
            composing, {{QInputMethodEvent::TextFormat, 2, 3, segment}, {QInputMethodEvent::Cursor, 2, 1, QVariant()}});
        QApplication::sendEvent(&pane, &preedit);
        EXPECT_EQ(pane.PreeditText(), composing);
        EXPECT_EQ(pane.toPlainText(), before + QStringLiteral("cd\n")); // not in the text
        const QFontMetricsF metrics(pane.font());
        // the caret stands inside the composition, after "ni"
        EXPECT_NEAR(CaretRect().left() - caretBefore.left(), metrics.horizontalAdvance(QStringLiteral("ni")), 2);
        const QImage composed = pane.viewport()->grab().toImage();
        // the composed text is painted where the plain text had nothing, its converting
        // segment in the format the input method asked for, and a line under it all
        const QRect area(caretBefore.left() + 1, caretBefore.top(),
                         static_cast<int>(metrics.horizontalAdvance(composing)) - 1, caretBefore.height());
        int changed = 0, blue = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                changed += composed.pixelColor(x, y) != plain.pixelColor(x, y);
                blue += composed.pixelColor(x, y) == QColor(Qt::blue);
            }
        EXPECT_GT(changed, area.width());
        EXPECT_GT(blue, area.width());
        int underlined = 0;
        for (int y = area.top() + area.height() / 2; y <= area.bottom(); ++y) {
            int dark = 0;
            for (int x = area.left(); x < area.left() + area.width() / 3; ++x)
                dark += composed.pixelColor(x, y).lightness() < 128;
            underlined = std::max(underlined, dark);
        }
        EXPECT_GT(underlined, area.width() / 3 - 3); // an unbroken line under "ni"

        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("\u4F60\u597D"));
        QApplication::sendEvent(&pane, &commit);
        EXPECT_EQ(pane.PreeditText(), QString());
        EXPECT_EQ(pane.toPlainText(), before + QStringLiteral("\u4F60\u597Dcd\n"));
        EXPECT_EQ(pane.CaretPosition(), static_cast<std::size_t>(before.size()) + 2);
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(pane.toPlainText(), before + QStringLiteral("cd\n"));
    }
}

// A screen reader reads the text, the caret and the selection, and edits through the pane.
TEST_F(TextPaneTest, AccessibleTextCaretAndEdits)
{
    pane.setAccessibleName(QStringLiteral("Text #1"));
    pane.setPlainText(QStringLiteral("first line\nsecond"));
    pane.SetSelection(11, 14);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&pane);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::EditableText);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Text #1"));
    EXPECT_TRUE(a->state().multiLine);
    EXPECT_TRUE(a->state().editable);
    QAccessibleTextInterface* text = a->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 17);
    EXPECT_EQ(text->text(0, 17), QStringLiteral("first line\nsecond"));
    EXPECT_EQ(text->cursorPosition(), 14);
    int start = -1, end = -1;
    EXPECT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(11, 14));
    EXPECT_EQ(text->textAtOffset(13, QAccessible::LineBoundary, &start, &end), QStringLiteral("second"));
    EXPECT_EQ(std::pair(start, end), std::pair(11, 17));
    EXPECT_EQ(text->textAtOffset(2, QAccessible::WordBoundary, &start, &end), QStringLiteral("first"));
    EXPECT_EQ(text->textBeforeOffset(13, QAccessible::LineBoundary, &start, &end), QStringLiteral("first line\n"));
    // the character rectangle is where the caret is drawn
    const QRect r = text->characterRect(14);
    EXPECT_EQ(r.left(), pane.viewport()->mapToGlobal(CaretRect().topLeft()).x());
    EXPECT_EQ(text->offsetAtPoint(r.center()), 14);

    text->setCursorPosition(5);
    EXPECT_EQ(pane.CaretPosition(), 5u);
    EXPECT_FALSE(pane.HasSelection());

    QAccessibleEditableTextInterface* edit = a->editableTextInterface();
    ASSERT_NE(edit, nullptr);
    edit->replaceText(0, 5, QStringLiteral("1st"));
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("1st line\nsecond"));
    Key(Qt::Key_Z, Qt::ControlModifier); // one undo step, as any edit
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("first line\nsecond"));
}

// A large selection is read from the pane only when pasted, and only while the pane still holds
// the text that was selected.
TEST_F(TextPaneTest, LargeSelectionsAreReadWhenPasted)
{
    testsupport::ScopedValue<decltype(TTextPane::SetPrimarySelection)> keep{TTextPane::SetPrimarySelection};
    std::unique_ptr<QMimeData> primary;
    TTextPane::SetPrimarySelection = [&](QMimeData* data) { primary.reset(data); };
    const QString big = QStringLiteral("0123456789").repeated(10000);
    pane.setPlainText(big);
    Key(Qt::Key_A, Qt::ControlModifier);
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->text(), big);
    pane.SetSelection(5, 80005);
    Keys(QStringLiteral("x")); // the selected text is gone before anybody pasted it
    EXPECT_EQ(primary->text(), QString());
    pane.SetSelection(3, 6);
    EXPECT_EQ(primary->text(), QStringLiteral("34x"));
}

} // namespace
