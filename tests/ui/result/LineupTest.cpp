// Lining the texts up in the result window: moved blocks, lines aligned by hand, lists in any order.

#include "support/UiTestSupport.h"
#include "ui/FindBar.h"
#include "ui/result/InlineModel.h"
#include "ui/result/LineupTools.h"
#include "ui/result/ListModel.h"
#include "ui/result/ResultFind.h"
#include "ui/result/ResultModel.h"
#include "ui/result/ResultView.h"
#include "ui/result/ViewFind.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace textdiff;

namespace {

void SelectRow(TFormTextCompare* w, int row)
{
    w->ResultGrid->selectionModel()->setCurrentIndex(w->Model()->index(row, 0),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int RowOfLine(TFormTextCompare* w, int side, int line)
{
    const auto& records = w->Comparison().Records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TCompareRec& r = records[i];
        if (side == 0 ? r.Kind != ckAdd && r.oldIndex1 == line : r.Kind != ckDelete && r.oldIndex2 == line)
            return w->Model()->RowOfItem(static_cast<int>(i));
    }
    return -1;
}

// lines "<word> 1" to "<word> count", each ending in a line end
QString Numbered(const QString& word, int from, int count)
{
    QString text;
    for (int i = from; i < from + count; ++i)
        text += QStringLiteral("%1 %2\n").arg(word).arg(i);
    return text;
}

// lets the find the bar drives count its hits to the end
void CountHits(TFormTextCompare* w)
{
    while (w->View()->ActiveFind()->Counting())
        w->View()->ActiveFind()->CountSlice();
    QApplication::processEvents();
}

// the rows the inline view shows, as Copy puts them
QStringList InlineRows(TFormTextCompare* w)
{
    QStringList rows;
    for (int row = 0; row < w->Lineup()->InlineModel->rowCount(); ++row)
        rows += w->Lineup()->InlineModel->RowText(row);
    return rows;
}

const QString Kept = QStringLiteral("kept line a\nkept line b\nkept line c\nkept line d\nkept line e\n");
const QString Block = QStringLiteral("int Area(const Shape& s)\nreturn s.width * s.height;\n");

} // namespace

class LineupTest : public MainWindowTest {};

TEST_F(LineupTest, AMovedBlockIsMarkedWithItsOtherEndAndCounted)
{
    TFormTextCompare* w = Compare(Block + Kept, Kept + Block);
    const int from = RowOfLine(w, 0, 0), to = RowOfLine(w, 1, 5);
    ASSERT_GE(from, 0);
    ASSERT_GE(to, 0);
    TResultModel* m = w->Model();
    EXPECT_TRUE(m->index(from, 1).data(TResultModel::MovedRole).toBool());
    EXPECT_TRUE(m->index(to, 3).data(TResultModel::MovedRole).toBool());
    EXPECT_FALSE(m->index(RowOfLine(w, 0, 2), 1).data(TResultModel::MovedRole).toBool());
    EXPECT_EQ(m->index(from, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("moved to line 6"));
    EXPECT_EQ(m->index(to, 2).data(Qt::ToolTipRole).toString(), QStringLiteral("moved from line 1"));
    EXPECT_EQ(w->Lineup()->MovesPanel->text(), QStringLiteral(" Moves: 1 (2 lines)"));
    // the key goes to the other end and back
    SelectRow(w, from + 1);
    w->Lineup()->OtherEnd1->trigger();
    EXPECT_EQ(w->CurrentRow(), to + 1);
    w->Lineup()->OtherEnd1->trigger();
    EXPECT_EQ(w->CurrentRow(), from + 1);
    // off: no marks, no counter, and settings.ini keeps it
    w->Lineup()->CheckBoxDetectMoves->click();
    EXPECT_FALSE(m->index(from, 1).data(TResultModel::MovedRole).toBool());
    EXPECT_TRUE(w->Lineup()->MovesPanel->text().isEmpty());
    EXPECT_FALSE(Form().Settings().ViewSettings().detectMoves);
    EXPECT_TRUE(ReadSettings().contains("DetectMovedBlocks=OFF"));
    TFormTextCompare* next = Compare(Block + Kept, Kept + Block);
    EXPECT_FALSE(next->Lineup()->CheckBoxDetectMoves->isChecked());
    EXPECT_FALSE(next->Model()->Moves().Moves());
}

TEST_F(LineupTest, AlignTheseLinesPutsThemOnOneRowUntilCleared)
{
    TFormTextCompare* w = Compare(QStringLiteral("a\nb\nc\nd\n"), QStringLiteral("x\na\nb\nc\nd\n"));
    ASSERT_NE(RowOfLine(w, 0, 0), RowOfLine(w, 1, 0));
    // line 1 of Text #1 with line 1 of Text #2 (the x)
    SelectRow(w, RowOfLine(w, 0, 0));
    w->Lineup()->Align1->trigger();
    EXPECT_EQ(w->Lineup()->PendingAlignLine(), 0);
    SelectRow(w, RowOfLine(w, 1, 0));
    w->Lineup()->Align1->trigger();
    WaitForComparison(w);
    EXPECT_EQ(w->Comparison().Alignment(), (std::vector<core::AlignPoint>{{0, 0}}));
    EXPECT_EQ(RowOfLine(w, 0, 0), RowOfLine(w, 1, 0));
    // kept when the options change
    w->CheckBoxIgnoreCase->click();
    WaitForComparison(w);
    EXPECT_EQ(RowOfLine(w, 0, 0), RowOfLine(w, 1, 0));
    w->Lineup()->ClearAlign1->trigger();
    WaitForComparison(w);
    EXPECT_TRUE(w->Comparison().Alignment().empty());
    EXPECT_NE(RowOfLine(w, 0, 0), RowOfLine(w, 1, 0));
}

TEST_F(LineupTest, CompareAsListsShowsTheGroupsAndCopiesAndExports)
{
    TFormTextCompare* w = Compare(QStringLiteral("pear\napple\nfig\napple\n"), QStringLiteral("plum\napple\npear\n"));
    w->Lineup()->CheckBoxLists->click();
    EXPECT_TRUE(w->Lineup()->ListView->isVisibleTo(w));
    EXPECT_FALSE(w->ResultGrid->isVisibleTo(w));
    TListModel* lists = w->Lineup()->ListModel;
    // headings and lines: only in #1 (apple once more, fig), only in #2 (plum), in both
    ASSERT_EQ(lists->rowCount(), 3 + 2 + 1 + 2);
    EXPECT_EQ(lists->index(0, 2).data().toString(), QStringLiteral("Only in Text #1: 2 lines, 2 distinct"));
    EXPECT_EQ(lists->index(1, 2).data().toString(), QStringLiteral("apple"));
    EXPECT_EQ(lists->index(2, 2).data().toString(), QStringLiteral("fig"));
    EXPECT_EQ(lists->index(4, 2).data().toString(), QStringLiteral("plum"));
    EXPECT_EQ(lists->index(6, 2).data().toString(), QStringLiteral("pear"));
    EXPECT_EQ(lists->GroupText(2), QStringLiteral("pear\napple\n"));
    w->Lineup()->ListView->selectRow(1);
    w->Lineup()->ListView->selectionModel()->select(lists->index(2, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w->Copy1->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("apple\nfig\n"));
    w->Lineup()->CheckBoxLists->click();
    EXPECT_TRUE(w->ResultGrid->isVisibleTo(w));
}

TEST_F(LineupTest, OneColumnShowsOldLinesAboveNewLines)
{
    TFormTextCompare* w = Compare(QStringLiteral("a\nb\nc\nd\n"), QStringLiteral("a\nB\nC\nx\nd\n"));
    w->Lineup()->CheckBoxOneColumn->click();
    EXPECT_TRUE(w->Lineup()->InlineView->isVisibleTo(w));
    EXPECT_FALSE(w->ResultGrid->isVisibleTo(w));
    TInlineModel* m = w->Lineup()->InlineModel;
    // a | b c (old) | B C x (new) | d, with both line numbers
    ASSERT_EQ(m->rowCount(), 7);
    QStringList rows;
    for (int row = 0; row < m->rowCount(); ++row)
        rows += m->RowText(row);
    EXPECT_EQ(rows, (QStringList{"1 1 a", "2  b", "3  c", " 2 B", " 3 C", " 4 x", "4 5 d"}));
    // the changed characters of a modified line, on both of its rows; none for an added one
    using Ranges = std::vector<core::CharRange>;
    EXPECT_EQ(m->index(1, 2).data(TInlineModel::ChangesRole).value<Ranges>().size(), 1u);
    EXPECT_EQ(m->index(3, 2).data(TInlineModel::ChangesRole).value<Ranges>().size(), 1u);
    EXPECT_FALSE(m->index(5, 2).data(TInlineModel::ChangesRole).isValid());
    // Next goes to the block's first row and on to the end; Previous back
    w->Button2->click();
    EXPECT_EQ(w->Lineup()->InlineView->currentIndex().row(), 1);
    w->Button2->click();
    EXPECT_EQ(w->Lineup()->InlineView->currentIndex().row(), 1); // no further change
    w->Lineup()->InlineView->selectRow(6);
    w->Button1->click();
    EXPECT_EQ(w->Lineup()->InlineView->currentIndex().row(), 1);
    w->Lineup()->InlineView->selectRow(3);
    w->Copy1->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral(" 2 B"));
    w->Lineup()->CheckBoxOneColumn->click();
    EXPECT_TRUE(w->ResultGrid->isVisibleTo(w));
}

TEST_F(LineupTest, OneColumnFoldsUnchangedRunsAsTheGridDoesAndOpensThem)
{
    // lines 1 to 9 the same, line 10 changed, lines 11 to 20 the same
    TFormTextCompare* w = Compare(Numbered("line", 1, 20),
                                  Numbered("line", 1, 9) + QStringLiteral("line ten\n") + Numbered("line", 11, 10));
    w->CheckBoxHideUnchanged->click(); // folded before the one column is shown...
    w->Lineup()->CheckBoxOneColumn->click();
    TInlineModel* m = w->Lineup()->InlineModel;
    QTableView* view = w->Lineup()->InlineView;
    // 6 folded, 3 of context, the old and the new line, 3 of context, 7 folded: the grid's folds
    ASSERT_EQ(m->rowCount(), 10);
    EXPECT_EQ(m->index(0, 0).data(TInlineModel::FoldRole).toInt(), 6);
    EXPECT_EQ(m->index(9, 0).data(TInlineModel::FoldRole).toInt(), 7);
    EXPECT_EQ(w->Model()->FoldCount(0), 6);
    EXPECT_EQ(w->Model()->FoldCount(w->Model()->rowCount() - 1), 7);
    EXPECT_EQ(m->RowText(0), QStringLiteral("\u22EF 6 unchanged lines"));
    EXPECT_EQ(InlineRows(w).mid(1, 8),
              (QStringList{"7 7 line 7", "8 8 line 8", "9 9 line 9", "10  line 10", " 10 line ten", "11 11 line 11",
                           "12 12 line 12", "13 13 line 13"}));
    // Next passes the fold and lands on the block's old line
    view->selectRow(0);
    w->Button2->click();
    EXPECT_EQ(view->currentIndex().row(), 4);
    // a click opens the first fold, Enter the last
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(m->index(0, 2)).center());
    ASSERT_EQ(m->rowCount(), 15);
    EXPECT_EQ(m->RowText(0), QStringLiteral("1 1 line 1"));
    EXPECT_FALSE(m->index(0, 0).data(TInlineModel::FoldRole).isValid());
    view->setFocus();
    view->selectRow(14);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_EQ(m->rowCount(), 21);
    EXPECT_EQ(m->RowText(20), QStringLiteral("20 20 line 20"));
    // ...and unfolded and folded again while it is shown, with Ctrl+H, the current line kept
    view->selectRow(10);
    QTest::keyClick(w, Qt::Key_H, Qt::ControlModifier);
    EXPECT_FALSE(w->CheckBoxHideUnchanged->isChecked());
    EXPECT_EQ(m->rowCount(), 21);
    EXPECT_EQ(m->RowText(view->currentIndex().row()), QStringLiteral(" 10 line ten"));
    QTest::keyClick(w, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(m->rowCount(), 10);
    EXPECT_EQ(m->RowText(view->currentIndex().row()), QStringLiteral(" 10 line ten"));
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 1);
    w->CheckBoxHideUnchanged->click();
}

TEST_F(LineupTest, OneColumnFindCountsStepsAndOpensAFoldedHit)
{
    TFormTextCompare* w = Compare(QStringLiteral("beta 1\n") + Numbered("filler", 1, 8) + "old beta\nend\n",
                                  QStringLiteral("beta 1\n") + Numbered("filler", 1, 8) + "new Beta\nend\n");
    w->CheckBoxHideUnchanged->click();
    w->Lineup()->CheckBoxOneColumn->click();
    TInlineModel* m = w->Lineup()->InlineModel;
    QTableView* view = w->Lineup()->InlineView;
    // a fold of "beta 1" and five fillers, three fillers, old beta, new Beta, end
    ASSERT_EQ(m->rowCount(), 7);
    QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
    TFindBar* bar = w->View()->FindBar;
    ASSERT_TRUE(bar->isVisible());
    bar->Edit->setText(QStringLiteral("beta"));
    EXPECT_EQ(w->View()->ActiveFind(), w->Lineup()->InlineFind->Find);
    CountHits(w);
    // an unchanged line is one line, looked at once
    EXPECT_EQ(w->View()->ActiveFind()->HitCount(), 3);
    EXPECT_EQ(bar->CountLabel->text(), QStringLiteral("3 hits"));
    struct Case {
        bool matchCase;
        int sides; // the bar's list: 0 both, 1 left, 2 right
        qint64 hits;
    };
    for (const Case c : {Case{true, 0, 2}, Case{false, 1, 2}, Case{false, 2, 2}, Case{true, 2, 1}}) {
        bar->CheckBoxMatchCase->setChecked(c.matchCase);
        bar->SidesBox->setCurrentIndex(c.sides);
        CountHits(w);
        EXPECT_EQ(w->View()->ActiveFind()->HitCount(), c.hits) << c.matchCase << " " << c.sides;
    }
    bar->CheckBoxMatchCase->setChecked(false);
    bar->SidesBox->setCurrentIndex(0);
    CountHits(w);

    // F3 from the fold: the old line, the new line, then round the end into the fold, opened
    view->selectionModel()->setCurrentIndex(m->index(0, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    std::vector<int> rows;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(w, Qt::Key_F3);
        rows.push_back(view->currentIndex().row());
    }
    EXPECT_EQ(rows, (std::vector<int>{4, 5, 0}));
    EXPECT_EQ(m->rowCount(), 12);
    EXPECT_EQ(m->RowText(0), QStringLiteral("1 1 beta 1"));
    EXPECT_TRUE(bar->CountLabel->text().endsWith(QStringLiteral("from the top")))
        << bar->CountLabel->text().toStdString();
    QTest::keyClick(w, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(view->currentIndex().row(), 10);
    // the hits are marked in the lines on the sides looked at
    auto* delegate = static_cast<TInlineDelegate*>(view->itemDelegate());
    EXPECT_EQ(delegate->FindHits(m->index(10, 2), QStringLiteral("new Beta")), (std::vector<core::CharRange>{{4, 4}}));
    bar->SidesBox->setCurrentIndex(1);
    EXPECT_TRUE(delegate->FindHits(m->index(10, 2), QStringLiteral("new Beta")).empty());
    EXPECT_EQ(delegate->FindHits(m->index(0, 2), QStringLiteral("beta 1")).size(), 1u);
    // back in the grid, the bar looks there
    w->Lineup()->CheckBoxOneColumn->click();
    EXPECT_EQ(w->View()->ActiveFind(), w->View()->Find);
    EXPECT_TRUE(w->View()->Find->Active());
    EXPECT_FALSE(w->Lineup()->InlineFind->Find->Active());
    w->CheckBoxHideUnchanged->click();
}

TEST_F(LineupTest, ListViewFindCountsAndStepsThroughTheGroups)
{
    TFormTextCompare* w = Compare(QStringLiteral("pear\napple\nfig\napple\n"), QStringLiteral("plum\napple\npear\n"));
    // the bar open in the grid goes on looking in the lists
    QTest::keyClick(w, Qt::Key_F, Qt::ControlModifier);
    TFindBar* bar = w->View()->FindBar;
    bar->Edit->setText(QStringLiteral("pl"));
    w->Lineup()->CheckBoxLists->click();
    EXPECT_EQ(w->View()->ActiveFind(), w->Lineup()->ListFind->Find);
    EXPECT_FALSE(w->View()->Find->Active());
    CountHits(w);
    // rows: heading, apple, fig | heading, plum | heading, pear, apple; headings are not looked in
    EXPECT_EQ(w->View()->ActiveFind()->HitCount(), 3);
    EXPECT_EQ(bar->CountLabel->text(), QStringLiteral("3 hits"));
    for (const auto& [sides, hits] : {std::pair{1, 2}, std::pair{2, 2}}) {
        bar->SidesBox->setCurrentIndex(sides);
        CountHits(w);
        EXPECT_EQ(w->View()->ActiveFind()->HitCount(), hits) << sides;
    }
    bar->SidesBox->setCurrentIndex(0);
    CountHits(w);
    QTableView* view = w->Lineup()->ListView;
    view->clearSelection();
    std::vector<int> rows;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(w, Qt::Key_F3);
        rows.push_back(view->currentIndex().row());
    }
    EXPECT_EQ(rows, (std::vector<int>{1, 4, 7, 1}));
    QTest::keyClick(w, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(view->currentIndex().row(), 7);
    bar->Edit->setText(QStringLiteral("kiwi"));
    CountHits(w);
    EXPECT_EQ(bar->CountLabel->text(), QStringLiteral("No hits"));
    QTest::keyClick(w, Qt::Key_F3);
    EXPECT_EQ(view->currentIndex().row(), 7);
    auto* delegate = static_cast<TInlineDelegate*>(view->itemDelegate());
    bar->Edit->setText(QStringLiteral("ap"));
    EXPECT_EQ(delegate->FindHits(w->Lineup()->ListModel->index(7, 2), QStringLiteral("apple")).size(), 1u);
    EXPECT_TRUE(delegate->FindHits(w->Lineup()->ListModel->index(5, 2), QStringLiteral("In both: ap")).empty());
    w->Lineup()->CheckBoxLists->click();
}
