// Printing the comparison, checked through its PDF: pages, the header on each, the colours.

#include "ui/result/ResultPrint.h"
#include "support/UiTestSupport.h"
#include "ui/result/ResultGridDelegate.h"

#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

using namespace textdiff;

namespace {

// a tool of poppler-utils, its output; empty when it is not installed or fails
QString Poppler(const QString& tool, const QStringList& arguments)
{
    // An absent tool and a failed run both come back as an empty string, so a caller can't tell
    // them apart. The PDF test therefore looks for pdfinfo itself and skips before it relies on
    // any output.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return {};
    QProcess process;
    process.start(program, arguments);
    // The wait is limited to 60 seconds. On a timeout the local QProcess is destroyed as the
    // function returns, and its destructor kills a program that is still running.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Takes the count from pdfinfo's line of the form "Pages:   12": mid(6) drops the six characters
// of the label and trimmed() the padding. With no output at all the result is 0, which no PDF just
// saved should match.
int PdfPages(const QString& file)
{
    for (const QString& line : Poppler(QStringLiteral("pdfinfo"), {file}).split(u'\n'))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return 0;
}

// 600 lines, two blocks of changes far apart
std::pair<QString, QString> TwoBlocks()
{
    QString left, right;
    for (int i = 0; i < 600; ++i) {
        left += QStringLiteral("line %1\n").arg(i);
        if (i == 100)
            right += QStringLiteral("changed %1\n").arg(i);
        else if (i != 400)
            right += QStringLiteral("line %1\n").arg(i);
    }
    return {left, right};
}

} // namespace

class ResultPrintTest : public MainWindowTest {};

TEST_F(ResultPrintTest, RowsOfOnlyTheChangesKeepTheirContext)
{
    TFormTextCompare* w = Compare("a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n", "a\nb\nc\nd\nE\nf\ng\nh\ni\nj\n");
    // In the list of only the changes, checked below, a run of n rows left out stands as -1 - n,
    // which can't be mistaken for a row number: row 0 alone gives -2, rows 8 and 9 give -3.
    const std::vector<long long> whole = w->Print()->PrintedRows(false);
    EXPECT_EQ(whole.size(), 10u);
    // rows 1..7 of 0..9 (three around row 4), the others left out as counts
    EXPECT_EQ(w->Print()->PrintedRows(true), (std::vector<long long>{-2, 1, 2, 3, 4, 5, 6, 7, -3}));
}

TEST_F(ResultPrintTest, APdfOfTheWholeComparisonAndOfTheChanges)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    const auto [left, right] = TwoBlocks();
    TFormTextCompare* w = Compare(left, right);
    const QString whole = dir.filePath(QStringLiteral("whole.pdf"));
    const QString changes = dir.filePath(QStringLiteral("changes.pdf"));
    // SavePdf returns the number of pages it wrote, which is checked against what pdfinfo reads
    // from the file.
    const int wholePages = w->Print()->SavePdf(whole, false);
    const int changesPages = w->Print()->SavePdf(changes, true);
    EXPECT_EQ(PdfPages(whole), wholePages);
    EXPECT_EQ(PdfPages(changes), changesPages);
    EXPECT_GT(wholePages, 5);
    // Each block prints as 7 rows, the change with three rows on either side, so 14 rows and the
    // counts between them fit on a page.
    EXPECT_EQ(changesPages, 1);

    // every page has the header: the names, the counters, its number
    const QString text = Poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), whole, QStringLiteral("-")});
    // pdftotext ends every page with a form feed, so the split leaves an empty piece after the
    // last page, which SkipEmptyParts drops.
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    // Must stop the test on failure, as the loop below indexes pages up to wholePages - 1.
    ASSERT_GE(pages.size(), wholePages);
    for (int p = 0; p < wholePages; ++p) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Text #1")));
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Text #2")));
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Matches: 598")));
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Deletes: 1")));
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(wholePages)));
    }
    const QString only =
        Poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), changes, QStringLiteral("-")});
    EXPECT_TRUE(only.contains(QStringLiteral("changed 100")));
    EXPECT_TRUE(only.contains(QStringLiteral("line 97")));  // three lines before
    EXPECT_FALSE(only.contains(QStringLiteral("line 96"))); // not four
    EXPECT_TRUE(only.contains(QStringLiteral("96 unchanged lines")));

    // the page of the changes in colour: the modified and the deleted line
    const QString png = dir.filePath(QStringLiteral("page"));
    // With -singlefile the tool writes page.png without a page number in the name, which is the
    // name loaded next. One image is enough because the changes were found to take one page.
    Poppler(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), changes, png});
    const QImage image(png + QStringLiteral(".png"));
    ASSERT_FALSE(image.isNull());
    // Scans the image for one pixel within 5 of the wanted colour in each channel, leaving room
    // for rounding when the page is rendered.
    auto has = [&](const QColor& color) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - color.red()) < 6 && std::abs(c.green() - color.green()) < 6 &&
                    std::abs(c.blue() - color.blue()) < 6)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(has(KindColor(ckModify)));
    EXPECT_TRUE(has(KindColor(ckDelete)));
    // Neither block adds a line, so finding this colour would mean a wrong row colour or a match
    // that is too loose.
    EXPECT_FALSE(has(KindColor(ckAdd)));
}

TEST_F(ResultPrintTest, TheActionsAreInTheWindowAndItsRowMenu)
{
    TFormTextCompare* w = Compare("a\n", "b\n");
    TResultPrint* print = w->Print();
    EXPECT_EQ(print->Print1->shortcut(), QKeySequence(QKeySequence::Print));
    ASSERT_NE(print->ButtonPrint->menu(), nullptr);
    for (QAction* a : {print->Print1, print->PrintPreview1, print->SavePdf1, print->OnlyChanges1})
        EXPECT_TRUE(print->ButtonPrint->menu()->actions().contains(a));
    bool inRowMenu = false;
    // The button's own menu may be among the window's children and holds Print1 too, so it is left
    // out; otherwise it alone would satisfy the check.
    for (QMenu* m : w->findChildren<QMenu*>())
        inRowMenu = inRowMenu || (m != print->ButtonPrint->menu() && m->actions().contains(print->Print1));
    EXPECT_TRUE(inRowMenu);
    EXPECT_TRUE(print->ButtonPrint->isEnabled());
}
