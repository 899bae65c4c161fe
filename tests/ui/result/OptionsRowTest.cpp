// The further comparison options in the result window's third row and in the Settings menu,
// ignored differences in the grid, and the filter dialog.

#include "support/UiTestSupport.h"
#include "ui/dialogs/FilterDialog.h"
#include "ui/result/OverviewStrip.h"
#include "ui/result/ResultGridDelegate.h"
#include "ui/result/ResultModel.h"
#include "ui/result/ResultView.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>

using namespace textdiff;

class OptionsRowTest : public MainWindowTest {};

// Each check box of the row recompares at once with its option; unticking brings the result back.
TEST_F(OptionsRowTest, EachOptionRecomparesAtOnce)
{
    struct Case {
        QCheckBox* TFormTextCompare::*box;
        QString left, right;
        const char *before, *after;
    };
    const Case cases[] = {
        {&TFormTextCompare::CheckBoxIgnoreTrailingSpace, QStringLiteral("a  \nb"), QStringLiteral("a\nb"), "MN", "NN"},
        {&TFormTextCompare::CheckBoxIgnoreSpaceChange, QStringLiteral("a  b\nc"), QStringLiteral("a b\nc"), "MN", "NN"},
        {&TFormTextCompare::CheckBoxIgnoreTabExpansion, QStringLiteral("a\tb\nc"), QStringLiteral("a       b\nc"), "MN",
         "NN"},
        {&TFormTextCompare::CheckBoxIgnoreBlankLines, QStringLiteral("a\n\nb"), QStringLiteral("a\nb"), "NDN", "NDN"},
    };
    for (const Case& c : cases) {
        TFormTextCompare* w = Compare(c.left, c.right);
        SCOPED_TRACE((w->*c.box)->text().toStdString());
        EXPECT_EQ(Kinds(w->Comparison()), c.before);
        (w->*c.box)->click();
        WaitForComparison(w);
        EXPECT_EQ(Kinds(w->Comparison()), c.after);
        (w->*c.box)->click();
        WaitForComparison(w);
        EXPECT_EQ(Kinds(w->Comparison()), c.before);
    }
    // the hand-over files end every line with CR LF, so their line ends never differ
    TFormTextCompare* w = Compare(QStringLiteral("a\nb"), QStringLiteral("a\nb"));
    w->CheckBoxCompareLineEnds->click();
    WaitForComparison(w);
    EXPECT_TRUE(w->Comparison().Options().compareLineEnds);
    EXPECT_EQ(Kinds(w->Comparison()), "NN");
}

// An ignored block: drawn quietly (or as unchanged), not counted, no stop for Previous and Next.
TEST_F(OptionsRowTest, IgnoredDifferencesShownQuietlyAndSkipped)
{
    TFormTextCompare* w = Compare(QStringLiteral("a\n\nb\nc\nd"), QStringLiteral("a\nb\nc\nx"));
    EXPECT_EQ(Kinds(w->Comparison()), "NDNNM");
    EXPECT_TRUE(w->StatusIgnored->isHidden());
    w->CheckBoxIgnoreBlankLines->click();
    WaitForComparison(w);
    EXPECT_EQ(Kinds(w->Comparison()), "NDNNM"); // the records stay
    EXPECT_EQ(w->StatusPanels[3]->text(), QStringLiteral(" Deletes: 0"));
    EXPECT_EQ(w->StatusIgnored->text(), QStringLiteral(" Ignored: 1"));
    EXPECT_FALSE(w->StatusIgnored->isHidden());
    EXPECT_FALSE(w->LabelIgnoredLegend->isHidden());
    const QModelIndex cell = w->Model()->index(1, 1);
    EXPECT_TRUE(cell.data(TResultModel::IgnoredRole).toBool());
    EXPECT_EQ(cell.data(TResultModel::KindRole).toInt(), ckDelete);
    EXPECT_FALSE(w->Model()->index(4, 1).data(TResultModel::IgnoredRole).isValid());
    w->ResultGrid->selectRow(0);
    w->Button2->click(); // Next passes the ignored deletion
    EXPECT_EQ(w->CurrentRow(), 4);
    w->Button1->click();
    EXPECT_EQ(w->CurrentRow(), 0);
    // not shown: drawn as an unchanged row, and the choice is kept
    w->CheckBoxShowIgnored->click();
    EXPECT_FALSE(cell.data(TResultModel::IgnoredRole).isValid());
    EXPECT_EQ(cell.data(TResultModel::KindRole).toInt(), ckNone);
    EXPECT_FALSE(Form().Settings().ShowIgnored());
    EXPECT_TRUE(ReadSettings().contains("ShowIgnoredDifferences=OFF"));
    EXPECT_FALSE(Compare(QStringLiteral("a"), QStringLiteral("b"))->CheckBoxShowIgnored->isChecked());
}

// The overview strip marks an ignored change quietly, apart from the counted ones, and not at
// all while ignored differences are not shown.
TEST_F(OptionsRowTest, OverviewStripShowsIgnoredChangesQuietly)
{
    QString left, right;
    for (int i = 0; i < 400; ++i) {
        const QString line = QStringLiteral("line %1\n").arg(i);
        left += line;
        right += i == 100 ? QStringLiteral("\n") + line : i == 300 ? QStringLiteral("changed\n") : line;
    }
    TFormTextCompare* w = Compare(left, right);
    w->resize(736, 418);
    w->CheckBoxIgnoreBlankLines->click();
    WaitForComparison(w);
    QApplication::processEvents();
    TOverviewStrip* strip = w->View()->Overview;
    ASSERT_TRUE(strip->isVisible());
    auto colourAt = [&](int record) {
        const int y = record * strip->height() / static_cast<int>(w->Comparison().Records().size());
        return strip->grab().toImage().pixelColor(strip->width() / 2, y + 1);
    };
    const QColor ignored = colourAt(100), counted = colourAt(301);
    EXPECT_EQ(counted, KindColor(ckModify));
    EXPECT_NE(ignored, KindColor(ckAdd));  // the blank line inserted is not drawn as an addition
    EXPECT_NE(ignored, QColor(Qt::white)); // but still seen
    w->CheckBoxShowIgnored->click();
    QApplication::processEvents();
    EXPECT_EQ(colourAt(100), QColor(Qt::white));
    EXPECT_EQ(colourAt(301), KindColor(ckModify));
}

// The Settings menu shows the same choices through the one settings object: written at once,
// and what the next result window starts with.
TEST_F(OptionsRowTest, SettingsMenuShowsTheSameChoices)
{
    QAction* blank = nullptr;
    QAction* lineEnd = nullptr;
    for (QAction* a : Form().findChildren<QAction*>()) {
        if (a->text() == QStringLiteral("Ignore Blank Lines"))
            blank = a;
        if (a->text() == QStringLiteral("Ignore Whitespace at Line End"))
            lineEnd = a;
    }
    ASSERT_TRUE(blank && lineEnd);
    blank->trigger();
    EXPECT_TRUE(Form().Settings().Options().ignoreBlankLines);
    EXPECT_TRUE(blank->isChecked());
    EXPECT_TRUE(ReadSettings().contains("IgnoreBlankLines=ON"));
    core::CompareOptions o = Form().Settings().Options();
    o.ignoreTrailingSpace = true;
    o.lineFilters = {{"^#", true}};
    Form().Settings().SetOptions(o);
    EXPECT_TRUE(lineEnd->isChecked());
    EXPECT_EQ(Form().Filters1->text(), QStringLiteral("Filters (1 on)..."));
    TFormTextCompare* w = Compare(QStringLiteral("# a\nx  \n\ny"), QStringLiteral("# b\nx\ny"));
    EXPECT_TRUE(w->CheckBoxIgnoreBlankLines->isChecked());
    EXPECT_TRUE(w->CheckBoxIgnoreTrailingSpace->isChecked());
    EXPECT_EQ(w->Comparison().Ignored().blocks.size(), 2u); // the comment and the blank line
    EXPECT_EQ(w->StatusPanels[1]->text(), QStringLiteral(" Modifies: 0"));
    // the design's keys keep their names and values
    EXPECT_FALSE(ReadSettings().contains("IgnoreCase=ON"));
}

// The filter dialog: a broken pattern named with its position, OK held back until it is mended;
// a test line shows what the filters do.
TEST_F(OptionsRowTest, FilterDialogNamesABrokenPattern)
{
    TFilterDialog dialog({{"(ab", true}}, {{"\\d+", "N", true}});
    QPushButton* ok = dialog.Buttons->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(dialog.LabelError->text(),
              QStringLiteral("Line filter 1: invalid regular expression '(ab' at character 4: missing )"));
    dialog.LineFilterTable->item(0, 1)->setText(QStringLiteral("^(ab)"));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(dialog.LabelError->text().isEmpty());
    dialog.EditTest->setText(QStringLiteral("ab 12 cd 3"));
    EXPECT_EQ(dialog.LabelTest->text(), QStringLiteral("Matched by line filter 1.\nCompared as: ab N cd N"));
    // a replacement naming a group the pattern has not
    dialog.SubstitutionTable->item(0, 2)->setText(QStringLiteral("\\1"));
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(dialog.LabelError->text().startsWith(
        QStringLiteral("Substitution 1: invalid replacement '\\1' at character 1")))
        << dialog.LabelError->text().toStdString();
    dialog.SubstitutionTable->item(0, 2)->setText(QStringLiteral("N"));
    // add, turn off, remove
    dialog.ButtonAddLineFilter->click();
    dialog.LineFilterTable->item(1, 1)->setText(QStringLiteral("x"));
    dialog.LineFilterTable->item(1, 0)->setCheckState(Qt::Unchecked);
    ASSERT_EQ(dialog.LineFilters().size(), 2u);
    EXPECT_FALSE(dialog.LineFilters()[1].enabled);
    dialog.LineFilterTable->setCurrentCell(0, 1);
    dialog.ButtonRemoveLineFilter->click();
    ASSERT_EQ(dialog.LineFilters().size(), 1u);
    EXPECT_EQ(dialog.LineFilters()[0].pattern, "x");
    EXPECT_EQ(dialog.Substitutions(), (std::vector<core::SubstitutionFilter>{{"\\d+", "N", true}}));
}

// The window says where the two files differ beside their lines, and nothing when they do not.
TEST_F(OptionsRowTest, TheWindowSaysWhereTheFilesDiffer)
{
    const QString a = WriteFile(QStringLiteral("a.txt"), QByteArray("\xEF\xBB\xBF"
                                                                    "one\r\ntwo\r\n"));
    const QString b = WriteFile(QStringLiteral("b.txt"), QByteArray("one\ntwo"));
    const QString c = WriteFile(QStringLiteral("c.txt"), QByteArray("one\nthree"));
    TFormTextCompare* w = Compare(QStringLiteral("one\ntwo"), QStringLiteral("one\ntwo"));
    w->SetSourceNames(a, b);
    EXPECT_FALSE(w->LabelFileFacts->isHidden());
    EXPECT_EQ(w->LabelFileFacts->text(),
              QStringLiteral("The files differ beside their lines: Text #1 UTF-8 with BOM, line ends CR LF, final line "
                             "end; Text #2 UTF-8, no BOM, line ends LF, no final line end"));
    w->SetSourceNames(b, c);
    EXPECT_TRUE(w->LabelFileFacts->isHidden());
    w->SetSourceNames(a, QString()); // a typed text has no file
    EXPECT_TRUE(w->LabelFileFacts->isHidden());
}

// A filter of settings.ini that does not compile is turned off in the window, and it says so.
TEST_F(OptionsRowTest, ABrokenFilterFromTheSettingsIsTurnedOff)
{
    WriteSettings("[Settings]\r\nLineFilters=2\r\nLineFilter1=ON,(x\r\nLineFilter2=ON,^#\r\nIgnoreBlankLines=ON\r\n");
    TFormTextCompare* w = Compare(QStringLiteral("a\n# one\nb"), QStringLiteral("a\n# two\nb"));
    EXPECT_EQ(w->LabelFilterNote->text(),
              QStringLiteral("A filter was turned off: invalid regular expression '(x' at character 3: missing )"));
    EXPECT_FALSE(w->LabelFilterNote->isHidden());
    const auto& filters = w->Comparison().Options().lineFilters;
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_FALSE(filters[0].enabled);
    EXPECT_TRUE(filters[1].enabled);
    EXPECT_EQ(w->Comparison().Ignored().blocks.size(), 1u); // the good one still works
}
