// The result window's changes within lines: where the stronger shade is painted, the check box
// and its setting, and the keys of Previous, Next and Copy.

#include "support/UiTestSupport.h"
#include "ui/result/ResultGridDelegate.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QTableView>

#include <sstream>

using namespace textdiff;

namespace {

const QColor Modified = KindColor(ckModify);
const QColor Marked = ChangedCharsColor(ckModify);

QImage Grab(TFormTextCompare* w)
{
    w->ResultGrid->clearSelection(); // no focus frame over the cells
    QApplication::processEvents();
    return w->ResultGrid->viewport()->grab().toImage();
}

// Columns of a cell, left to right: for each, whether the shade is there (looked at just below
// the top of the row, where no letter reaches) and whether a letter is drawn in it.
struct CellColumns {
    std::vector<QColor> shade;
    std::vector<bool> ink;
};

CellColumns Columns(TFormTextCompare* w, const QImage& image, int row, int column)
{
    const QRect rect = w->ResultGrid->visualRect(w->Model()->index(row, column));
    CellColumns out;
    for (int x = rect.left() + 1; x < rect.right() - 1; ++x) {
        out.shade.push_back(image.pixelColor(x, rect.top() + 1));
        bool ink = false;
        for (int y = rect.top() + 2; y < rect.bottom(); ++y)
            ink = ink || image.pixelColor(x, y).lightness() < 100;
        out.ink.push_back(ink);
    }
    return out;
}

// The drawn letters as runs of inked columns: [first, last] column indexes.
std::vector<std::pair<int, int>> Letters(const CellColumns& c)
{
    std::vector<std::pair<int, int>> letters;
    for (int x = 0; x < static_cast<int>(c.ink.size()); ++x)
        if (c.ink[static_cast<std::size_t>(x)]) {
            if (!letters.empty() && letters.back().second == x - 1)
                letters.back().second = x;
            else
                letters.push_back({x, x});
        }
    return letters;
}

// Whether the shade lies under every column of the letter, or under none of them.
bool Shaded(const CellColumns& c, std::pair<int, int> letter, const QColor& colour)
{
    for (int x = letter.first; x <= letter.second; ++x)
        if (c.shade[static_cast<std::size_t>(x)] != colour)
            return false;
    return true;
}

std::string Ranges(TFormTextCompare* w, int row, int column)
{
    const QVariant v = w->Model()->data(w->Model()->index(row, column), TResultModel::LineChangesRole);
    if (!v.isValid())
        return "none";
    std::ostringstream out;
    for (const core::CharRange& r : v.value<std::vector<core::CharRange>>())
        out << '[' << r.start << ',' << r.start + r.length << ')';
    return out.str();
}

} // namespace

class LineChangesViewTest : public MainWindowTest {};

TEST_F(LineChangesViewTest, ShadeLiesBehindTheChangedLettersOnBothSides)
{
    // the tab is expanded as the cell draws it: the shade must follow the letter after it
    TFormTextCompare* w = Compare(QStringLiteral("cat sat\nsame\nx\tb"), QStringLiteral("cat sit\nsame\nx\tc"));
    ASSERT_TRUE(w->CheckBoxShowLineChanges->isChecked()); // on by default
    const QImage image = Grab(w);
    struct Case {
        int row, column;
        std::size_t changedLetter; // index among the drawn letters (blanks draw none)
    };
    for (const Case c : {Case{0, 1, 4}, Case{0, 3, 4}, Case{2, 1, 1}, Case{2, 3, 1}}) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        const CellColumns cols = Columns(w, image, c.row, c.column);
        const auto letters = Letters(cols);
        ASSERT_GT(letters.size(), c.changedLetter);
        for (std::size_t i = 0; i < letters.size(); ++i)
            EXPECT_TRUE(Shaded(cols, letters[i], i == c.changedLetter ? Marked : Modified)) << "letter " << i;
    }
    // unchanged rows have no shade at all
    const CellColumns same = Columns(w, image, 1, 3);
    EXPECT_TRUE(std::all_of(same.shade.begin(), same.shade.end(), [](const QColor& c) { return c == Qt::white; }));
    EXPECT_EQ(Ranges(w, 1, 1), "none");
    EXPECT_EQ(Ranges(w, 0, 0), "none"); // number cells neither
}

TEST_F(LineChangesViewTest, MarksFollowTheOptionsAndTheEngine)
{
    TFormTextCompare* w = Compare(QStringLiteral("Hello x"), QStringLiteral("hello y"));
    EXPECT_EQ(Ranges(w, 0, 1), "[0,1)[6,7)");
    EXPECT_EQ(Ranges(w, 0, 3), "[0,1)[6,7)");
    w->CheckBoxIgnoreCase->click(); // no stale marks from before
    WaitForComparison(w);
    EXPECT_EQ(Ranges(w, 0, 1), "[6,7)");
    w->CheckBoxIgnoreCase->click();
    WaitForComparison(w);
    EXPECT_EQ(Ranges(w, 0, 1), "[0,1)[6,7)");

    TFormTextCompare* a = Compare(QStringLiteral("a b"), QStringLiteral("a  b!"));
    EXPECT_EQ(Ranges(a, 0, 3), "[2,3)[4,5)");
    a->CheckBoxIgnoreWhiteSpace->click(); // still modified by the '!', but no blank is marked
    WaitForComparison(a);
    EXPECT_EQ(Ranges(a, 0, 1), "");
    EXPECT_EQ(Ranges(a, 0, 3), "[4,5)");

    // one 'x' more: each engine has its own placement, as with lines
    TFormTextCompare* e = Compare(QStringLiteral("x"), QStringLiteral("xx"));
    EXPECT_EQ(Ranges(e, 0, 3), "[1,2)");
    e->ComboBox1->setCurrentIndex(1);
    e->ComboBox1Change();
    WaitForComparison(e);
    EXPECT_EQ(Ranges(e, 0, 3), "[0,1)");
}

TEST_F(LineChangesViewTest, LongLinesKeepThePlainColour)
{
    QString left(20000, u'a'), right = left;
    right[3] = u'b';
    TFormTextCompare* w = Compare(left, right);
    EXPECT_EQ(Ranges(w, 0, 3), "none");
    const QImage image = Grab(w);
    const CellColumns cols = Columns(w, image, 0, 3);
    EXPECT_TRUE(std::all_of(cols.shade.begin(), cols.shade.end(), [](const QColor& c) { return c == Modified; }));
}

TEST_F(LineChangesViewTest, CheckBoxSwitchesTheMarksAndIsKept)
{
    TFormTextCompare* w = Compare(QStringLiteral("cat sat"), QStringLiteral("cat sit"));
    const auto shadeOfChangedLetter = [&] {
        const CellColumns cols = Columns(w, Grab(w), 0, 3);
        return cols.shade[static_cast<std::size_t>(Letters(cols).at(4).first)];
    };
    EXPECT_EQ(shadeOfChangedLetter(), Marked);
    w->CheckBoxShowLineChanges->click();
    EXPECT_EQ(shadeOfChangedLetter(), Modified);
    EXPECT_EQ(Ranges(w, 0, 3), "none");
    EXPECT_TRUE(ReadSettings().contains("ShowLineChanges=OFF"));
    EXPECT_FALSE(Form().ShowLineChanges());

    // the next result window starts as the last one was left
    TFormTextCompare* next = Compare(QStringLiteral("cat sat"), QStringLiteral("cat sit"));
    EXPECT_FALSE(next->CheckBoxShowLineChanges->isChecked());
    EXPECT_EQ(Ranges(next, 0, 3), "none");
    next->CheckBoxShowLineChanges->click();
    EXPECT_TRUE(ReadSettings().contains("ShowLineChanges=ON"));
    EXPECT_EQ(Ranges(next, 0, 3), "[5,6)");
}

TEST_F(LineChangesViewTest, SettingReadAtStart)
{
    struct Case {
        QByteArray file;
        bool shown;
    };
    const Case cases[] = {
        {"", true}, // on by default
        {"[Settings]\r\nShowLineChanges=OFF\r\n", false},
        {"[Settings]\r\nShowLineChanges=ON\r\n", true},
        {"[Settings]\r\nShowLineChanges=no\r\n", true}, // only OFF turns it off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        form.reset();
        WriteSettings(c.file);
        TFormTextCompare* w = Compare(QStringLiteral("a"), QStringLiteral("b"));
        EXPECT_EQ(w->CheckBoxShowLineChanges->isChecked(), c.shown);
        EXPECT_EQ(Ranges(w, 0, 1), c.shown ? "[0,1)" : "none");
    }
}

TEST_F(LineChangesViewTest, KeysForPreviousNextAndCopy)
{
    TFormTextCompare* w = Compare(QStringLiteral("a\nb\nc\nd\ne"), QStringLiteral("a\nB\nc\nd\nE"));
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->ResultGrid->setFocus();
    w->ResultGrid->selectRow(0);
    QTest::keyClick(w->ResultGrid, Qt::Key_F7);
    EXPECT_EQ(w->CurrentRow(), 1);
    QTest::keyClick(w->ResultGrid, Qt::Key_F7);
    EXPECT_EQ(w->CurrentRow(), 4);
    QTest::keyClick(w->ResultGrid, Qt::Key_F7, Qt::ShiftModifier);
    EXPECT_EQ(w->CurrentRow(), 1);
    // the keys work wherever the focus is in the window
    w->ComboBox1->setFocus();
    QTest::keyClick(w->ComboBox1, Qt::Key_F7);
    EXPECT_EQ(w->CurrentRow(), 4);

    // Ctrl+C copies the whole row, as the menu's Copy
    w->ResultGrid->setFocus();
    w->ResultGrid->selectRow(1);
    QApplication::clipboard()->clear();
    QTest::keyClick(w->ResultGrid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("2 b 2 B"));

    // the tool tips and the menu name the keys
    EXPECT_TRUE(w->Button1->toolTip().contains(QStringLiteral("Shift+F7"))) << w->Button1->toolTip().toStdString();
    EXPECT_TRUE(w->Button2->toolTip().contains(QStringLiteral("F7")));
    EXPECT_EQ(w->Copy1->shortcut(), QKeySequence(QKeySequence::Copy));
}
