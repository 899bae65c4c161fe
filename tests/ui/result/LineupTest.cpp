// Lining the texts up in the result window: moved blocks, lines aligned by hand, lists in any order.

#include "support/UiTestSupport.h"
#include "ui/result/InlineModel.h"
#include "ui/result/LineupTools.h"
#include "ui/result/ListModel.h"
#include "ui/result/ResultModel.h"
#include "ui/result/ResultView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QTableView>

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
