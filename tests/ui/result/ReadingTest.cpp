// Reading a comparison: folded unchanged lines, find, the overview strip, wrapped lines, the
// window's title and place, dark palettes, the first row selected and counters never cut.

#include "support/UiTestSupport.h"
#include "ui/FindBar.h"
#include "ui/ScreenPlacement.h"
#include "ui/pane/PaneFind.h"
#include "ui/result/OverviewStrip.h"
#include "ui/result/ResultFind.h"
#include "ui/result/ResultGridDelegate.h"
#include "ui/result/ResultView.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QToolTip>

using namespace textdiff;

namespace {

// what the rows show: a record's line number on the left (or right), "F<count>" for a fold
std::string Rows(TFormTextCompare* w)
{
    std::string out;
    for (int r = 0; r < w->Model()->rowCount(); ++r) {
        const int folded = w->Model()->FoldCount(r);
        if (folded > 0)
            out += 'F';
        out += std::to_string(folded > 0 ? folded : w->Model()->ItemOfRow(r));
        out += ' ';
    }
    return out;
}

double Luminance(const QColor& c)
{
    auto channel = [](double v) {
        v /= 255;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

class ReadingTest : public MainWindowTest {};

TEST_F(ReadingTest, FoldingKeepsThreeRowsAroundEachChange)
{
    struct Case {
        std::string kinds;
        std::string rows; // folded
    };
    const Case cases[] = {
        {"NNNNNNNNNNMNNNNNNNNNN", "F7 7 8 9 10 11 12 13 F7 "},
        {"MNNNNNNNNA", "0 1 2 3 F2 6 7 8 9 "},
        {"MNNNNNNNA", "0 1 2 3 4 5 6 7 8 "}, // a fold of one line would hide nothing
        {"NNNN", "F4 "},
        {"NNMNN", "0 1 2 3 4 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kinds);
        const auto [left, right] = TextsFor(c.kinds);
        TFormTextCompare* w = Compare(left, right);
        w->CheckBoxHideUnchanged->click();
        EXPECT_EQ(Rows(w), c.rows);
        w->CheckBoxHideUnchanged->click();
        EXPECT_EQ(w->Model()->rowCount(), static_cast<int>(c.kinds.size()));
        w->close();
    }
}

TEST_F(ReadingTest, FoldedRowShowsItsCountAndOpensOnClickOrEnter)
{
    const auto [left, right] = TextsFor(std::string(1500, 'N') + "M" + std::string(20, 'N'));
    TFormTextCompare* w = Compare(left, right);
    const QString counters[4] = {w->StatusPanels[0]->text(), w->StatusPanels[1]->text(), w->StatusPanels[2]->text(),
                                 w->StatusPanels[3]->text()};
    w->CheckBoxHideUnchanged->click();
    EXPECT_EQ(Cell(w, 0, 1), QStringLiteral("\u22EF 1,497 unchanged lines"));
    EXPECT_EQ(Cell(w, 0, 0), QString());
    EXPECT_EQ(Rows(w), "F1497 1497 1498 1499 1500 1501 1502 1503 F17 ");
    for (int i = 0; i < 4; ++i) // the counters stay those of the whole comparison
        EXPECT_EQ(w->StatusPanels[i]->text(), counters[i]);

    // a click opens the first fold
    const QRect fold = w->ResultGrid->visualRect(w->Model()->index(0, 1));
    QTest::mouseClick(w->ResultGrid->viewport(), Qt::LeftButton, {}, fold.center());
    EXPECT_EQ(w->Model()->rowCount(), 1497 + 7 + 1);
    EXPECT_EQ(Cell(w, 0, 1), QStringLiteral("same0"));
    // Enter opens the last one
    const int last = w->Model()->rowCount() - 1;
    w->ResultGrid->selectRow(last);
    w->ResultGrid->setFocus();
    QTest::keyClick(w->ResultGrid, Qt::Key_Return);
    EXPECT_EQ(w->Model()->rowCount(), 1521);
    EXPECT_EQ(Cell(w, last, 1), QStringLiteral("same1504"));
}

TEST_F(ReadingTest, PreviousNextAndCopyAreTheSameFoldedOrNot)
{
    const std::string kinds = "NNNNNNNNNNMMNNNNNNNNNNNNANNNDNNNNNNNNNN";
    const auto [left, right] = TextsFor(kinds);
    for (const bool folded : {false, true}) {
        SCOPED_TRACE(folded ? "folded" : "not folded");
        TFormTextCompare* w = Compare(left, right);
        ASSERT_EQ(Kinds(w->Comparison()), kinds);
        w->View()->SelectRow(0); // from the top (a new window starts on the first change)
        if (folded)
            w->CheckBoxHideUnchanged->click();
        // the rows reached show the records reached without folding (the last record lies in a fold)
        auto steps = [&](QPushButton* button) {
            std::vector<int> rows;
            for (int i = 0; i < 4; ++i) {
                button->click();
                rows.push_back(w->CurrentRow());
            }
            return rows;
        };
        auto rows = [&](std::vector<int> records) {
            for (int& r : records)
                r = w->Model()->RowOfItem(r);
            return records;
        };
        EXPECT_EQ(steps(w->Button2), rows({10, 24, 28, 38}));
        EXPECT_EQ(steps(w->Button1), rows({28, 24, 11, 0}));
        w->ResultGrid->selectRow(w->Model()->RowOfItem(24));
        w->Copy1Click();
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("  25 added24"));
        w->close();
    }
}

TEST_F(ReadingTest, FindCountsHighlightsAndGoesRound)
{
    TFormTextCompare* w = Compare(QStringLiteral("alpha\nBeta beta\ngamma\ndelta"),
                                  QStringLiteral("alpha\nbeta\ngamma beta\ndelta\nbeta"));
    w->View()->SelectRow(0); // from the top (a new window starts on the first change)
    QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
    TFindBar* bar = w->View()->FindBar;
    ASSERT_TRUE(bar->isVisible());
    bar->Edit->setText(QStringLiteral("beta"));
    while (w->View()->Find->Counting())
        w->View()->Find->CountSlice();
    QApplication::processEvents();
    EXPECT_EQ(w->View()->Find->HitCount(), 5);
    EXPECT_EQ(bar->CountLabel->text(), QStringLiteral("5 hits"));

    // F3 from row 1 walks the rows with hits and goes round the end; Shift+F3 back
    std::vector<int> rows;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(w, Qt::Key_F3);
        rows.push_back(w->CurrentRow());
    }
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 4, 1}));
    EXPECT_TRUE(bar->CountLabel->text().endsWith(QStringLiteral("from the top")))
        << bar->CountLabel->text().toStdString();
    QTest::keyClick(w, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(w->CurrentRow(), 4);

    struct Case {
        bool matchCase;
        int sides; // 0 both, 1 left, 2 right (the bar's list)
        qint64 hits;
    };
    for (const Case c : {Case{true, 0, 4}, Case{false, 1, 2}, Case{false, 2, 3}, Case{true, 1, 1}}) {
        bar->CheckBoxMatchCase->setChecked(c.matchCase);
        bar->SidesBox->setCurrentIndex(c.sides);
        while (w->View()->Find->Counting())
            w->View()->Find->CountSlice();
        EXPECT_EQ(w->View()->Find->HitCount(), c.hits) << c.matchCase << " " << c.sides;
    }

    // every hit is painted behind its letters: "beta" on row 2 of the right side
    bar->CheckBoxMatchCase->setChecked(false);
    bar->SidesBox->setCurrentIndex(0);
    QApplication::processEvents();
    const QImage image = w->ResultGrid->viewport()->grab().toImage();
    const QRect cell = w->ResultGrid->visualRect(w->Model()->index(2, 3));
    const int x = cell.left() + 3 +
                  static_cast<int>(TResultGridDelegate::TextX(QStringLiteral("gamma beta"), w->ResultGrid->font(), 8));
    EXPECT_EQ(image.pixelColor(x, cell.top() + 1), FindHitColor(false));
    EXPECT_EQ(image.pixelColor(cell.left() + 6, cell.top() + 1), KindColor(ckModify));

    // while the count goes on, a step that takes too long waits for it
    bar->Edit->setText(QStringLiteral("delta"));
    bool unfinished = false;
    EXPECT_EQ(w->View()->Find->Next(0, false, nullptr, &unfinished, 0), 3);
    EXPECT_FALSE(unfinished); // found before the first look at the clock
    bool wrapped = false;
    EXPECT_EQ(w->View()->Find->Next(3, false, &wrapped, &unfinished, 0), 3);
    EXPECT_TRUE(wrapped);

    bar->Edit->setText(QStringLiteral("nowhere"));
    while (w->View()->Find->Counting())
        w->View()->Find->CountSlice();
    EXPECT_FALSE(w->View()->FindNext());
    EXPECT_EQ(bar->CountLabel->text(), QStringLiteral("No hits"));
}

TEST_F(ReadingTest, FindOpensTheFoldThatHoldsAHit)
{
    auto [left, right] = TextsFor("M" + std::string(30, 'N'));
    left.replace(QStringLiteral("same20"), QStringLiteral("needle"));
    right.replace(QStringLiteral("same20"), QStringLiteral("needle"));
    TFormTextCompare* w = Compare(left, right);
    w->CheckBoxHideUnchanged->click();
    ASSERT_EQ(Rows(w), "0 1 2 3 F27 ");
    w->View()->OpenFind();
    w->View()->FindBar->Edit->setText(QStringLiteral("needle"));
    ASSERT_TRUE(w->View()->FindNext());
    EXPECT_EQ(w->Model()->rowCount(), 31);
    EXPECT_EQ(Cell(w, w->CurrentRow(), 1), QStringLiteral("needle"));
}

TEST_F(ReadingTest, OverviewShowsTheKindsAndAClickJumps)
{
    std::string kinds(400, 'N');
    kinds[300] = 'M';
    const auto [left, right] = TextsFor(kinds);
    TFormTextCompare* w = Compare(left, right);
    w->resize(736, 418);
    w->View()->SelectRow(0); // from the top (a new window starts on the first change)
    w->ResultGrid->scrollToTop();
    QApplication::processEvents();
    TOverviewStrip* strip = w->View()->Overview;
    ASSERT_TRUE(strip->isVisible());
    const QImage image = strip->grab().toImage();
    const int y = 300 * strip->height() / 400;
    EXPECT_EQ(image.pixelColor(strip->width() / 2, y + 1), KindColor(ckModify));
    EXPECT_EQ(image.pixelColor(strip->width() / 2, strip->height() / 2), QColor(Qt::white));
    // the part on screen is outlined at the top
    const QRect visible = strip->VisibleRect();
    EXPECT_EQ(visible.top(), 0);
    EXPECT_LT(visible.bottom(), strip->height() / 2);

    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->width() / 2, y + 1));
    EXPECT_EQ(w->CurrentRow(), strip->RecordAt(y + 1));
    EXPECT_NEAR(w->CurrentRow(), 300, 2);
    const int top = w->ResultGrid->rowAt(0), bottom = w->ResultGrid->rowAt(w->ResultGrid->viewport()->height() - 1);
    EXPECT_TRUE(top <= 300 && 300 <= bottom) << top << ".." << bottom;
    EXPECT_GT(strip->VisibleRect().top(), visible.bottom());
}

TEST_F(ReadingTest, LongLinesScrollTogetherOrWrap)
{
    const QString head = QStringLiteral("word ").repeated(60);
    TFormTextCompare* w = Compare(QStringLiteral("short\n") + head + QStringLiteral("tail"),
                                  QStringLiteral("short\n") + head + QStringLiteral("TAIL"));
    w->resize(736, 418);
    QApplication::processEvents();
    QScrollBar* bar = w->View()->HorzScrollBar;
    ASSERT_TRUE(bar->isVisible());
    EXPECT_GT(bar->maximum(), 0);
    // Next brings the change at the end of the line into view, on both sides at once
    w->View()->SelectRow(0); // from the top (a new window starts on the first change)
    bar->setValue(0);
    w->Button2->click();
    EXPECT_EQ(w->CurrentRow(), 1);
    const int x = static_cast<int>(TResultGridDelegate::TextX(head + QStringLiteral("tail"), w->ResultGrid->font(),
                                                              static_cast<int>(head.size())));
    EXPECT_GT(bar->value(), 0);
    EXPECT_LE(bar->value(), x);
    EXPECT_LT(x - bar->value(), w->ResultGrid->columnWidth(1));

    // wrapped: the long row is as tall as its longer side, the short one keeps one line
    w->CheckBoxWrapLines->click();
    QApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
    const int tall = w->ResultGrid->rowHeight(1);
    const int expected = TResultGridDelegate::WrappedHeight(head + QStringLiteral("tail"), w->ResultGrid->font(),
                                                            w->ResultGrid->columnWidth(1));
    EXPECT_EQ(tall, expected);
    EXPECT_GT(tall, 3 * TResultGridDelegate::RowHeight);
    EXPECT_EQ(w->ResultGrid->rowHeight(0), TResultGridDelegate::RowHeight);
    // a wider window, fewer lines
    w->resize(1200, 418);
    QApplication::processEvents();
    EXPECT_LT(w->ResultGrid->rowHeight(1), tall);
    w->CheckBoxWrapLines->click();
    EXPECT_EQ(w->ResultGrid->rowHeight(1), TResultGridDelegate::RowHeight);
}

TEST_F(ReadingTest, ToolTipShowsACutOffLineWhole)
{
    const QString longLine = QStringLiteral("begin ") + QStringLiteral("middle ").repeated(80) + QStringLiteral("end");
    TFormTextCompare* w = Compare(QStringLiteral("short\n") + longLine, QStringLiteral("short\n") + longLine);
    w->resize(736, 418);
    QApplication::processEvents();
    auto tipAt = [&](int row) {
        const QRect cell = w->ResultGrid->visualRect(w->Model()->index(row, 3));
        QHelpEvent help(QEvent::ToolTip, cell.center(), w->ResultGrid->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(w->ResultGrid->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(0), QString()); // a line that fits has none
    const QString tip = tipAt(1);
    EXPECT_TRUE(tip.contains(QStringLiteral("begin middle middle"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("middle end</p>")));
}

TEST_F(ReadingTest, WrapLaysOutOnlyTheRowsOnScreen)
{
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("row %1 ").arg(i) + QStringLiteral("long ").repeated(40) + u'\n';
    TFormTextCompare* w = Compare(text, text);
    w->CheckBoxWrapLines->click();
    QApplication::processEvents();
    EXPECT_GT(w->ResultGrid->rowHeight(0), TResultGridDelegate::RowHeight);
    EXPECT_EQ(w->ResultGrid->rowHeight(1500), TResultGridDelegate::RowHeight); // not yet
    // wrapped rows scroll by pixels
    w->ResultGrid->scrollTo(w->Model()->index(1500, 1), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    EXPECT_GT(w->ResultGrid->rowHeight(1500), TResultGridDelegate::RowHeight);
}

TEST_F(ReadingTest, ViewChoicesAreKept)
{
    const auto [left, right] = TextsFor("NNM");
    TFormTextCompare* w = Compare(left, right);
    w->CheckBoxWrapLines->click();
    w->CheckBoxHideUnchanged->click();
    QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(w->CheckBoxByWord->isChecked());
    const QByteArray ini = ReadSettings();
    EXPECT_TRUE(ini.contains("WrapLines=ON")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("HideUnchangedLines=ON"));
    EXPECT_TRUE(ini.contains("LineChangesByWord=ON"));
    EXPECT_EQ(Form().Settings().ViewSettings(), (core::ResultViewSettings{true, true, true}));
    TFormTextCompare* next = Compare(left, right);
    EXPECT_TRUE(next->CheckBoxWrapLines->isChecked());
    EXPECT_TRUE(next->CheckBoxHideUnchanged->isChecked());
    EXPECT_EQ(next->Model()->LineChangeUnit(), core::LineChangeUnit::Words);
    QTest::keyClick(next, Qt::Key_L, Qt::ControlModifier);
    EXPECT_FALSE(next->CheckBoxWrapLines->isChecked());
    EXPECT_TRUE(ReadSettings().contains("WrapLines=OFF"));
    EXPECT_EQ(Form().Settings().ViewSettings(), (core::ResultViewSettings{false, true, true}));
}

TEST_F(ReadingTest, WordModeMarksTheWholeWord)
{
    TFormTextCompare* w = Compare(QStringLiteral("the quick brown fox"), QStringLiteral("the quick red fox"));
    w->CheckBoxByWord->click();
    const QVariant left = w->Model()->data(w->Model()->index(0, 1), TResultModel::LineChangesRole);
    const QVariant right = w->Model()->data(w->Model()->index(0, 3), TResultModel::LineChangesRole);
    EXPECT_EQ(left.value<std::vector<core::CharRange>>(), (std::vector<core::CharRange>{{10, 5}}));
    EXPECT_EQ(right.value<std::vector<core::CharRange>>(), (std::vector<core::CharRange>{{10, 3}}));
}

TEST_F(ReadingTest, TitlesNameTheSources)
{
    const QString a = WriteFile(QStringLiteral("first.txt"), "a\nb\n");
    const QString b = WriteFile(QStringLiteral("second.txt"), "a\nc\n");
    Form().OpenFiles({a, b});
    QApplication::processEvents();
    EXPECT_EQ(Form().windowTitle(), AppTitle + QStringLiteral(" - first.txt \u2194 second.txt"));
    EXPECT_EQ(Form().FormTextCompare()->windowTitle(), QStringLiteral("first.txt \u2194 second.txt - Text Compare"));
    // typed text names no file
    MemoRight->clear();
    MemoRight->setPlainText(QStringLiteral("typed"));
    EXPECT_EQ(Form().windowTitle(), AppTitle + QStringLiteral(" - first.txt \u2194 Text #2"));
    Form().ButtonCompare->click();
    EXPECT_EQ(Form().FormTextCompare()->windowTitle(), QStringLiteral("first.txt \u2194 Text #2 - Text Compare"));
    Form().Clear1Click();
    EXPECT_EQ(Form().windowTitle(), AppTitle);
    Form().ButtonCompare->click();
    EXPECT_EQ(Form().FormTextCompare()->windowTitle(), QStringLiteral("Text #1 \u2194 Text #2 - Text Compare"));
}

TEST_F(ReadingTest, EachNewWindowStepsDownRightAndStaysOnScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const auto [left, right] = TextsFor("NM");
    TFormTextCompare* first = Compare(left, right);
    QPoint last = first->pos();
    for (int i = 0; i < 40; ++i) {
        TFormTextCompare* w = Compare(left, right);
        EXPECT_TRUE(area.contains(w->frameGeometry())) << i;
        if (w->pos() != area.topLeft()) {
            EXPECT_GT(w->x(), last.x()) << i;
            EXPECT_GT(w->y(), last.y()) << i;
        }
        last = w->pos();
    }
    // a window bigger than the screen is fitted to it first
    QWidget big;
    big.resize(area.width() + 300, area.height() + 300);
    PlaceAfter(big, first);
    EXPECT_TRUE(area.contains(big.frameGeometry()));
}

TEST_F(ReadingTest, DarkPaletteHasReadableKindColours)
{
    for (const TChangeKind kind : {ckNone, ckAdd, ckDelete, ckModify}) {
        EXPECT_GE(Contrast(KindColor(kind, true), QColor(230, 230, 230)), 7.0) << kind;
        EXPECT_GE(Contrast(ChangedCharsColor(kind, true), QColor(230, 230, 230)), 4.5) << kind;
        EXPECT_NE(ChangedCharsColor(kind, true), KindColor(kind, true)) << kind;
    }
    // the light colours are the design's
    EXPECT_EQ(KindColor(ckAdd), QColor(170, 170, 255));
    EXPECT_EQ(KindColor(ckDelete), QColor(255, 170, 170));
    EXPECT_EQ(KindColor(ckModify), QColor(170, 255, 170));
    EXPECT_EQ(KindColor(ckNone), QColor(255, 255, 255));

    TFormTextCompare* w = Compare(QStringLiteral("a\nb\nc"), QStringLiteral("a\nx\nc\nd"));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 45));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Button, QColor(50, 50, 50));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    w->setPalette(dark);
    w->ResultGrid->clearSelection();
    QApplication::processEvents();
    EXPECT_EQ(CellColor(w, 1, 1), KindColor(ckModify, true));
    EXPECT_EQ(CellColor(w, 3, 3), KindColor(ckAdd, true));
    EXPECT_EQ(CellColor(w, 0, 1), KindColor(ckNone, true));
    EXPECT_EQ(CellColor(w, 0, 0), QColor(50, 50, 50)); // number cells: the palette's button colour
    // the text is light
    const QImage image = w->ResultGrid->viewport()->grab().toImage();
    const QRect cell = w->ResultGrid->visualRect(w->Model()->index(0, 1));
    int lightInk = 0;
    for (int x = cell.left(); x < cell.left() + 12; ++x)
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            lightInk += image.pixelColor(x, y).lightness() > 150;
    EXPECT_GT(lightInk, 3);
}

TEST_F(ReadingTest, ANewWindowStartsOnTheFirstChangeWithTheKeyboardInTheGrid)
{
    struct Case {
        std::string kinds;
        int first, next, down;
    };
    for (const Case& c :
         {Case{"MNNAN", 0, 3, 1}, Case{"NNMN", 2, 3, 3}, Case{"ANNN", 0, 3, 1}, Case{"NNNN", 0, 3, 1}}) {
        SCOPED_TRACE(c.kinds);
        const auto [left, right] = TextsFor(c.kinds);
        TFormTextCompare* w = Compare(left, right);
        QApplication::processEvents();
        ASSERT_EQ(w->ResultGrid->selectionModel()->selectedRows().size(), 1);
        EXPECT_EQ(w->CurrentRow(), c.first);
        EXPECT_EQ(CellColor(w, c.first, 0), w->palette().color(QPalette::Highlight));
        EXPECT_EQ(w->focusWidget(), w->ResultGrid);
        // the keys work at once: F7 from the first change, an arrow key from where F7 went
        w->View()->SelectRow(c.first);
        QTest::keyClick(w, Qt::Key_F7);
        EXPECT_EQ(w->CurrentRow(), c.next);
        w->View()->SelectRow(c.first);
        QTest::keyClick(w->focusWidget(), Qt::Key_Down);
        EXPECT_EQ(w->CurrentRow(), c.down);
        w->close();
    }
}

TEST_F(ReadingTest, CountersAreNeverCut)
{
    QString left, right;
    for (int i = 0; i < 1000000; ++i)
        (i % 2 ? left : right) += QStringLiteral("x\n");
    left.chop(1);
    TFormTextCompare* w = Compare(left.left(2000000), right);
    w->StatusPanels[1]->setText(QStringLiteral(" Modifies: 1000000"));
    QApplication::processEvents();
    for (QLabel* panel : w->StatusPanels)
        EXPECT_GE(panel->width(), panel->fontMetrics().horizontalAdvance(panel->text())) << panel->text().toStdString();
}

TEST_F(ReadingTest, WindowFitsASmallScreen)
{
    // a 1600 x 1000 screen at scale 2 leaves about 800 x 470 for a window, at scale 3 about 533 x 333
    const auto [left, right] = TextsFor("NM");
    TFormTextCompare* w = Compare(left, right);
    for (const QSize screen : {QSize(780, 440), QSize(533, 333)}) {
        SCOPED_TRACE(screen.width());
        EXPECT_LE(w->minimumSizeHint().width(), screen.width());
        w->resize(screen);
        QApplication::processEvents();
        EXPECT_LE(w->width(), screen.width());
        EXPECT_LE(w->height(), screen.height());
        EXPECT_GE(w->ComboBox1->width(), 80);
        EXPECT_LE(w->ComboBox1->geometry().right(), w->width());
        // every control whole inside the window, none over another row, and rows of the grid left
        for (QWidget* control : w->findChildren<QAbstractButton*>()) {
            if (!control->isVisibleTo(w) || w->ResultGrid->isAncestorOf(control) ||
                w->findChild<QStatusBar*>()->isAncestorOf(control))
                continue;
            const QRect place(control->mapTo(w, QPoint(0, 0)), control->size());
            EXPECT_TRUE(w->rect().contains(place)) << control->toolTip().toStdString();
            EXPECT_LT(place.bottom(), w->ResultGrid->mapTo(w, QPoint(0, 0)).y()) << control->toolTip().toStdString();
            EXPECT_GE(control->width(), control->minimumSizeHint().width()) << control->toolTip().toStdString();
        }
        EXPECT_GE(w->ResultGrid->height(), 3 * 17);
    }
}

TEST_F(ReadingTest, PanesHaveAFindBar)
{
    Form();
    MemoLeft->setPlainText(QStringLiteral("one two\ntwo three\nTwo"));
    MemoLeft->setFocus();
    QTest::keyClick(&Form(), Qt::Key_F, Qt::ControlModifier);
    TPaneFind* find = Form().PaneFind(0);
    ASSERT_TRUE(find->Bar()->isVisible());
    find->Bar()->Edit->setText(QStringLiteral("two"));
    find->Open();
    EXPECT_EQ(find->Bar()->CountLabel->text(), QStringLiteral("3 hits"));
    MemoLeft->SetCaretPosition(0);
    std::vector<std::size_t> found;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(&Form(), Qt::Key_F3);
        found.push_back(MemoLeft->CaretPosition());
        EXPECT_EQ(MemoLeft->SelectedText().toLower(), QStringLiteral("two"));
    }
    EXPECT_EQ(found, (std::vector<std::size_t>{7, 11, 21, 7}));
    QTest::keyClick(&Form(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(MemoLeft->CaretPosition(), 21u);
    find->Bar()->CheckBoxMatchCase->setChecked(true);
    find->Open();
    EXPECT_EQ(find->Bar()->CountLabel->text(), QStringLiteral("2 hits"));
}

namespace {

// How many pixels of a character's cell in a pane are painted in a colour.
int PixelsIn(TTextPane* pane, std::size_t pos, const QColor& color)
{
    const QImage image = pane->viewport()->grab().toImage();
    const QRect cell = pane->CharacterRect(pos) & image.rect();
    int count = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            count += image.pixelColor(x, y).rgb() == color.rgb() ? 1 : 0;
    return count;
}

} // namespace

TEST_F(ReadingTest, PaneFindHighlightsTheHitsOnScreen)
{
    Form();
    // a long line whose hits lie far to the right: only its part on screen is looked at
    const QString longLine = QString(200000, u'x') + QStringLiteral("Two x two") + QString(200000, u'x');
    MemoLeft->setPlainText(QStringLiteral("one two\ntwo three TWO\n") + longLine);
    MemoLeft->setFocus();
    QTest::keyClick(&Form(), Qt::Key_F, Qt::ControlModifier);
    TPaneFind* find = Form().PaneFind(0);
    ASSERT_TRUE(find->Bar()->isVisible());
    find->Bar()->Edit->setText(QStringLiteral("two"));
    const QColor mark = MemoLeft->HighlightColor();
    ASSERT_NE(mark.rgb(), MemoLeft->palette().color(QPalette::Highlight).rgb());
    ASSERT_NE(mark.rgb(), MemoLeft->palette().color(QPalette::Base).rgb());
    MemoLeft->SetSelection(0, 0);
    ASSERT_TRUE(find->FindNext()); // the current hit, 4..7, is the selection
    ASSERT_EQ(MemoLeft->CaretPosition(), 7u);
    EXPECT_EQ(PixelsIn(MemoLeft, 4, mark), 0);
    EXPECT_GT(PixelsIn(MemoLeft, 4, MemoLeft->palette().color(QPalette::Highlight)), 0);
    for (std::size_t hit : {8u, 18u}) // "two", "TWO"
        EXPECT_GT(PixelsIn(MemoLeft, hit, mark), 0) << hit;
    EXPECT_EQ(PixelsIn(MemoLeft, 0, mark), 0);  // "one"
    EXPECT_EQ(PixelsIn(MemoLeft, 12, mark), 0); // "three"

    // match case, then a change of the text
    find->Bar()->CheckBoxMatchCase->setChecked(true);
    EXPECT_GT(PixelsIn(MemoLeft, 8, mark), 0);
    EXPECT_EQ(PixelsIn(MemoLeft, 18, mark), 0);
    MemoLeft->ReplaceText(8, 3, QStringLiteral("six"));
    EXPECT_EQ(PixelsIn(MemoLeft, 8, mark), 0);

    // far along the long line
    const std::size_t longStart = 22;
    const std::size_t upper = longStart + 200000, lower = upper + 6;
    MemoLeft->SetSelection(upper, upper);
    MemoLeft->EnsureCaretVisible();
    find->Bar()->CheckBoxMatchCase->setChecked(false);
    EXPECT_GT(PixelsIn(MemoLeft, upper, mark), 0);
    EXPECT_GT(PixelsIn(MemoLeft, lower + 2, mark), 0);
    EXPECT_EQ(PixelsIn(MemoLeft, upper + 4, mark), 0);

    // the search text, then closing the bar
    find->Bar()->Edit->setText(QStringLiteral("x tw"));
    EXPECT_GT(PixelsIn(MemoLeft, upper + 4, mark), 0);
    EXPECT_EQ(PixelsIn(MemoLeft, upper, mark), 0);
    QTest::keyClick(find->Bar()->Edit, Qt::Key_Escape);
    EXPECT_FALSE(find->Bar()->isVisible());
    EXPECT_EQ(PixelsIn(MemoLeft, upper + 4, mark), 0);
    EXPECT_EQ(PixelsIn(MemoLeft, lower, mark), 0);
}
