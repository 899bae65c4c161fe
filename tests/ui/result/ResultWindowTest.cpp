// The result window: grid contents and colours, counters, options, Previous/Next, Copy.

#include "support/Scoped.h"
#include "support/UiTestSupport.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>

#include <random>

using namespace textdiff;

class ResultWindowTest : public MainWindowTest {};

TEST_F(ResultWindowTest, RowsColoursAndCounters)
{
    TFormTextCompare* w = Compare(QStringLiteral("a\nb\nc\nd"), QStringLiteral("a\nx\nc\nnew\nd"));
    ASSERT_EQ(w->Model()->rowCount(), 5);
    const QString expected[5][4] = {
        {"1", "a", "1", "a"}, {"2", "b", "2", "x"}, {"3", "c", "3", "c"}, {"", "", "4", "new"}, {"4", "d", "5", "d"}};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(Cell(w, r, c), expected[r][c]) << r << "," << c;
    EXPECT_EQ(CellColor(w, 0, 1), QColor(255, 255, 255));
    EXPECT_EQ(CellColor(w, 1, 1), QColor(170, 255, 170)); // modified: light green
    EXPECT_EQ(CellColor(w, 1, 3), QColor(170, 255, 170));
    EXPECT_EQ(CellColor(w, 3, 1), QColor(170, 170, 255)); // added: light blue on both sides
    EXPECT_EQ(CellColor(w, 3, 3), QColor(170, 170, 255));
    EXPECT_EQ(CellColor(w, 2, 0), w->palette().color(QPalette::Button)); // number cells: face colour
    EXPECT_EQ(w->StatusPanels[0]->text(), QStringLiteral(" Matches: 3"));
    EXPECT_EQ(w->StatusPanels[2]->text(), QStringLiteral(" Adds: 1"));

    TFormTextCompare* d = Compare(QStringLiteral("a\ngone\nb"), QStringLiteral("a\nb"));
    EXPECT_EQ(CellColor(d, 1, 1), QColor(255, 170, 170)); // deleted: light red
    EXPECT_EQ(Cell(d, 1, 2), QString());
    EXPECT_EQ(d->StatusPanels[3]->text(), QStringLiteral(" Deletes: 1"));
}

TEST_F(ResultWindowTest, OneSideEmptyListsTheTextsUncompared)
{
    TFormTextCompare* w = Compare(QStringLiteral("a\nb"), QString());
    EXPECT_EQ(static_cast<int>(w->Comparison().Records().size()), 0);
    EXPECT_EQ(w->Model()->rowCount(), 2);
    EXPECT_EQ(Cell(w, 1, 1), QStringLiteral("b"));
    EXPECT_EQ(CellColor(w, 1, 1), QColor(255, 255, 255));
    EXPECT_TRUE(w->StatusPanels[0]->text().isEmpty());
    TFormTextCompare* e = Compare(QString(), QString());
    EXPECT_EQ(e->Model()->rowCount(), 1);
    EXPECT_EQ(Cell(e, 0, 1), QString());
    // no separator lines at all: the right edge of column 1 stays white
    e->ResultGrid->clearSelection();
    QApplication::processEvents();
    const QImage empty = e->ResultGrid->viewport()->grab().toImage();
    const QRect cell1 = e->ResultGrid->visualRect(e->Model()->index(0, 1));
    EXPECT_EQ(empty.pixelColor(cell1.right(), cell1.center().y()), QColor(255, 255, 255));
    // with text on one side they are drawn: dark grey at the right edge of column 1
    const QImage one = w->ResultGrid->viewport()->grab().toImage();
    const QRect w1 = w->ResultGrid->visualRect(w->Model()->index(1, 1));
    EXPECT_EQ(one.pixelColor(w1.right(), w1.center().y()), QColor(0x33, 0x33, 0x33));
}

TEST_F(ResultWindowTest, OptionsRecomputeAtOnce)
{
    TFormTextCompare* w = Compare(QStringLiteral("Hello\na b\nz"), QStringLiteral("hello\nab\nz"));
    EXPECT_EQ(Kinds(w->Comparison()), "MMN");
    w->CheckBoxIgnoreCase->click();
    WaitForComparison(w);
    EXPECT_EQ(Kinds(w->Comparison()), "NMN");
    w->CheckBoxIgnoreWhiteSpace->click();
    WaitForComparison(w);
    EXPECT_EQ(Kinds(w->Comparison()), "NNN");
    w->CheckBoxIgnoreCase->click();
    WaitForComparison(w);
    w->CheckBoxIgnoreWhiteSpace->click();
    WaitForComparison(w);
    EXPECT_EQ(Kinds(w->Comparison()), "MMN");

    TFormTextCompare* amb = Compare(QStringLiteral("a"), QStringLiteral("a\na"));
    EXPECT_EQ(Kinds(amb->Comparison()), "NA");
    amb->ComboBox1->setCurrentIndex(1);
    amb->ComboBox1Change();
    WaitForComparison(amb);
    EXPECT_EQ(Kinds(amb->Comparison()), "AN");
    EXPECT_EQ(Cell(amb, 1, 0), QStringLiteral("1"));
}

TEST_F(ResultWindowTest, CollidingLinesShowAsModified)
{
    TFormTextCompare* w = Compare(QStringLiteral("x\n:`AkTX}8\ny"), QStringLiteral("x\nbiZ-P&fT\ny"));
    EXPECT_EQ(Kinds(w->Comparison()), "NMN");
}

TEST_F(ResultWindowTest, PreviousAndNext)
{
    struct Case {
        std::string kinds;
        int from;
        bool next;
        int to;
    };
    const Case cases[] = {
        {"NNMMANNDN", 0, true, 2},  {"NNMMANNDN", 2, true, 4},  {"NNMMANNDN", 4, true, 7},  {"NNMMANNDN", 5, true, 7},
        {"NNMMANNDN", 7, true, 8},  {"NNMMANNDN", 8, true, 8},  {"NNMMANNDN", 8, false, 7}, {"NNMMANNDN", 7, false, 4},
        {"NNMMANNDN", 4, false, 3}, {"NNMMANNDN", 3, false, 0}, {"NNMMANNDN", 0, false, 0}, {"NMNNN", 2, true, 4},
        {"MDN", 0, true, 1},        {"MDN", 2, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kinds + (c.next ? " next from " : " previous from ") + std::to_string(c.from));
        const auto [left, right] = TextsFor(c.kinds);
        TFormTextCompare* w = Compare(left, right);
        ASSERT_EQ(Kinds(w->Comparison()), c.kinds);
        w->ResultGrid->selectRow(c.from);
        (c.next ? w->Button2 : w->Button1)->click();
        EXPECT_EQ(w->CurrentRow(), c.to);
        w->close();
    }
}

TEST_F(ResultWindowTest, NextScrollsTheRowIntoView)
{
    QString left, right;
    for (int i = 0; i < 300; ++i) {
        left += QStringLiteral("line%1\n").arg(i);
        right += i == 250 ? QStringLiteral("changed\n") : QStringLiteral("line%1\n").arg(i);
    }
    TFormTextCompare* w = Compare(left, right);
    w->ResultGrid->selectRow(0);
    w->Button2->click();
    EXPECT_EQ(w->CurrentRow(), 250);
    EXPECT_EQ(w->ResultGrid->rowAt(0), 250); // at the top of the view
    w->Button1->click();
    EXPECT_EQ(w->CurrentRow(), 0);
    EXPECT_EQ(w->ResultGrid->rowAt(0), 0);
}

TEST_F(ResultWindowTest, CopyPutsTheRowOnTheClipboard)
{
    TFormTextCompare* w =
        Compare(QStringLiteral("1\n2\n3\n4\n5\n6\nfoo\nold"), QStringLiteral("1\n2\n3\n4\n5\n6\nfoo\nold\nnew"));
    w->ResultGrid->selectRow(6);
    w->Copy1Click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("7 foo 7 foo"));
    w->ResultGrid->selectRow(8); // an added line: its empty cells still give their spaces
    w->Copy1Click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("  9 new"));
}

TEST_F(ResultWindowTest, LineColumnsShareTheWidth)
{
    TFormTextCompare* w = Compare(QStringLiteral("a"), QStringLiteral("b"));
    for (const int width : {736, 1000, 500}) {
        w->resize(width, 418);
        QApplication::processEvents();
        const int expected = (w->ResultGrid->viewport()->width() - 80) / 2;
        EXPECT_EQ(w->ResultGrid->columnWidth(1), expected);
        EXPECT_EQ(w->ResultGrid->columnWidth(3), expected);
        EXPECT_EQ(w->ResultGrid->columnWidth(0), 40);
    }
}

TEST_F(ResultWindowTest, ClosingHidesTheWindowAndGivesItBack)
{
    QPointer<TFormTextCompare> w = Compare(QStringLiteral("a"), QStringLiteral("b"));
    w->close();
    ASSERT_FALSE(w.isNull());
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->Comparison().Records().empty()); // the data goes at once
    EXPECT_EQ(w->Comparison().Text(0).Count(), 0u);
    WaitForDeletion(w); // and the window with all it kept for its rows
}

namespace {

// Two texts that keep the engine busy for many sweeps, so that its hook runs.
std::pair<QString, QString> BusyTexts()
{
    QString left, right;
    std::mt19937 random(7); // random texts over two lines: many sweeps in one range
    for (int i = 0; i < 20000; ++i) {
        left += random() % 2 ? QStringLiteral("a\n") : QStringLiteral("b\n");
        right += random() % 2 ? QStringLiteral("a\n") : QStringLiteral("b\n");
    }
    return {left, right};
}

// Two texts whose comparison takes the engine many seconds: 200,000 lines each, drawn at random
// from 20 distinct lines.
std::pair<QString, QString> LongTexts()
{
    QString texts[2];
    std::mt19937 random(11);
    for (QString& text : texts) {
        text.reserve(200000 * 8);
        for (int i = 0; i < 200000; ++i)
            text += QStringLiteral("line%1\n").arg(random() % 20);
    }
    return {texts[0], texts[1]};
}

} // namespace

class ComparingTest : public ResultWindowTest {
protected:
    // types both texts and presses COMPARE; returns the new window without waiting for it
    TFormTextCompare* StartCompare(const QString& left, const QString& right)
    {
        Form();
        MemoLeft->setPlainText(left);
        MemoRight->setPlainText(right);
        Form().ButtonCompare->click();
        return Form().FormTextCompare();
    }
};

TEST_F(ComparingTest, EscCancelsAComparisonAndTheTextsStay)
{
    const testsupport::ScopedValue progressAtOnce(TFormTextCompare::ProgressDelayMs, 0);
    const auto [left, right] = BusyTexts();
    HeldRuns held;
    TFormTextCompare* w = StartCompare(left, right);
    ASSERT_TRUE(w->Comparing());
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->ProgressBar1->isHidden());
    EXPECT_FALSE(w->ButtonCancel->isHidden());
    EXPECT_FALSE(w->CheckBoxShowLineChanges->isEnabled());
    EXPECT_TRUE(w->ButtonCancel->isEnabled());
    QTest::keyClick(w, Qt::Key_Escape);
    held.Release();
    WaitForComparison(w);
    EXPECT_FALSE(w->Comparison().Compared());
    EXPECT_EQ(w->Model()->rowCount(), 20000); // side by side, uncompared
    EXPECT_EQ(Cell(w, 19999, 2), QStringLiteral("20000"));
    EXPECT_TRUE(w->ProgressBar1->isHidden());
    ASSERT_FALSE(w->ButtonCancel->isHidden());
    EXPECT_EQ(w->ButtonCancel->text(), QStringLiteral("Compare"));
    EXPECT_TRUE(w->Button2->isEnabled());
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("The comparison was cancelled."));

    w->ButtonCancel->click(); // compares again
    WaitForComparison(w);
    EXPECT_TRUE(w->Comparison().Compared());
    EXPECT_TRUE(w->ButtonCancel->isHidden());
    EXPECT_FALSE(w->StatusPanels[0]->text().isEmpty());
    EXPECT_TRUE(w->StatusBar1->currentMessage().isEmpty());
}

TEST_F(ComparingTest, CancelStopsTheEngineInTheMiddleOfALongRun)
{
    const auto [left, right] = LongTexts();
    TFormTextCompare* w = StartCompare(left, right);
    QTest::qWait(300); // the engine is at work now: the run takes many seconds
    ASSERT_TRUE(w->Comparing());
    w->ButtonCancel->click();
    WaitForComparison(w);
    EXPECT_FALSE(w->Comparison().Compared());
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("The comparison was cancelled."));
}

TEST_F(ComparingTest, TwoComparisonsAtOnceClosedInEitherOrder)
{
    for (const bool firstClosedFirst : {true, false}) {
        SCOPED_TRACE(firstClosedFirst);
        HeldRuns held;
        TFormTextCompare* first = StartCompare(QStringLiteral("a\nb"), QStringLiteral("a\nc"));
        TFormTextCompare* second = StartCompare(QStringLiteral("x\ny\nz"), QStringLiteral("x\nz"));
        ASSERT_NE(first, second);
        EXPECT_TRUE(first->Comparing());
        EXPECT_TRUE(second->Comparing());
        // the main window stays usable meanwhile
        MemoLeft->setPlainText(QStringLiteral("typed"));
        EXPECT_EQ(Form().Label3->text(), QStringLiteral("Lines: 1"));

        QPointer<TFormTextCompare> closed = firstClosedFirst ? first : second;
        QPointer<TFormTextCompare> kept = firstClosedFirst ? second : first;
        closed->close();
        EXPECT_FALSE(closed->isVisible());
        EXPECT_TRUE(kept->Comparing()); // only the closed window's run ends
        held.Release();
        WaitForComparison(kept);
        WaitForDeletion(closed); // its data given back with the window
        ASSERT_FALSE(kept.isNull());
        EXPECT_TRUE(kept->Comparison().Compared());
        EXPECT_EQ(kept->StatusPanels[0]->text(), firstClosedFirst ? QStringLiteral(" Matches: 2")   // x y z | x z
                                                                  : QStringLiteral(" Matches: 1")); // a b | a c

        kept->close();
        EXPECT_EQ(kept->Comparison().Text(0).Count(), 0u);
        WaitForDeletion(kept);
    }
}

TEST_F(ComparingTest, CompareAgainWhileARunGoesOnCancelsItFirst)
{
    HeldRuns held;
    TFormTextCompare* w = StartCompare(QStringLiteral("Hello\nb"), QStringLiteral("hello\nb"));
    ASSERT_TRUE(w->Comparing());
    w->CheckBoxIgnoreCase->setChecked(true); // as a click does: compares again with the option
    held.Release();
    WaitForComparison(w);
    EXPECT_TRUE(w->Comparison().Compared());
    EXPECT_TRUE(w->Comparison().Options().ignoreCase);
    EXPECT_EQ(Kinds(w->Comparison()), "NN");
    EXPECT_EQ(w->StatusPanels[0]->text(), QStringLiteral(" Matches: 2"));
}

TEST_F(ComparingTest, ClosingDuringAComparisonEndsItAndGivesTheDataBack)
{
    const auto [left, right] = BusyTexts();
    HeldRuns held;
    QPointer<TFormTextCompare> w = StartCompare(left, right);
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->Comparing()); // the window goes once its worker has let go of the data
    held.Release();
    WaitForDeletion(w);
}

TEST_F(ComparingTest, ClosingTheMainWindowEndsARunningComparison)
{
    const auto [left, right] = BusyTexts();
    HeldRuns held;
    QPointer<TFormTextCompare> w = StartCompare(left, right);
    Form().close();
    EXPECT_FALSE(Form().isVisible());
    EXPECT_FALSE(w->isVisible());
    held.Release();
    WaitForComparison(w);
    EXPECT_TRUE(w.isNull() || !w->Comparison().Compared());
}

TEST_F(ComparingTest, TwentyComparesAndClosesKeepNothing)
{
    QString left, right;
    for (int i = 0; i < 20000; ++i) {
        left += QStringLiteral("line %1\n").arg(i);
        right += QStringLiteral("line %1\n").arg(i % 7 ? i : -i);
    }
    std::vector<QPointer<TFormTextCompare>> windows;
    for (int cycle = 0; cycle < 20; ++cycle) {
        TFormTextCompare* w = Compare(left, right);
        ASSERT_TRUE(w->Comparison().Compared());
        w->close();
        windows.emplace_back(w);
    }
    for (auto& w : windows)
        WaitForDeletion(w); // every closed window is gone, with all it held
}

TEST_F(ResultWindowTest, NumberColumnsFitTheLargestLineNumber)
{
    QString text;
    for (int i = 0; i < 123456; ++i)
        text += QStringLiteral("x\n");
    TFormTextCompare* w = Compare(text, text);
    w->resize(736, 418);
    QApplication::processEvents();
    const int needed = w->ResultGrid->fontMetrics().horizontalAdvance(QStringLiteral("123456"));
    EXPECT_GT(w->ResultGrid->columnWidth(0), needed);
    EXPECT_EQ(w->ResultGrid->columnWidth(2), w->ResultGrid->columnWidth(0));
    EXPECT_EQ(Cell(w, 123455, 0), QStringLiteral("123456"));
    // the line columns share the rest
    const int rest = w->ResultGrid->viewport()->width() - 2 * w->ResultGrid->columnWidth(0);
    EXPECT_EQ(w->ResultGrid->columnWidth(1), rest / 2);

    TFormTextCompare* small = Compare(QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_EQ(small->ResultGrid->columnWidth(0), 40);
}

// The hand-over files come back as UTF-8 bytes: the grid shows their lines decoded, the longest
// line is the one with the most UTF-16 units (not bytes), and an ignore option compares keys
// made of the bytes (the texts stay as they are), with the same cells.
TEST_F(ResultWindowTest, HandOverTextsKeptAsBytesReadAsText)
{
    const QString accents = QString(100, QChar(0x00E9));                // 100 units, 200 bytes
    const QString plain = QString(150, QLatin1Char('x'));               // 150 units, 150 bytes
    const QString emoji = QStringLiteral("\U0001F600 GR\u00DC\u00DFE"); // a surrogate pair
    TFormTextCompare* w = Compare(accents + u'\n' + emoji + QStringLiteral("\nsame"),
                                  plain + QStringLiteral("\n\U0001F600 gr\u00FC\u00DFe\nsame"));
    EXPECT_TRUE(w->Comparison().Text(0).IsUtf8());
    EXPECT_EQ(Kinds(w->Comparison()), "MMN");
    EXPECT_EQ(Cell(w, 0, 1), accents);
    EXPECT_EQ(Cell(w, 1, 1), emoji);
    EXPECT_EQ(w->Model()->LongestLine(), plain);
    w->CheckBoxIgnoreCase->click();
    WaitForComparison(w);
    EXPECT_TRUE(w->Comparison().Text(0).IsUtf8());
    EXPECT_EQ(Kinds(w->Comparison()), "MNN");
    EXPECT_EQ(Cell(w, 1, 1), emoji);
    EXPECT_EQ(w->Model()->LongestLine(), plain);
}
