// Long lines in the result grid: measured and cut into pieces (TLinePieces), painted a piece at
// a time unwrapped and wrapped, found, and control characters shown as their pictures. Also
// run with QT_SCALE_FACTOR=2 (ctest ui_tests_long_lines_2x).

#include "support/UiTestSupport.h"
#include "ui/FindBar.h"
#include "ui/result/LinePieces.h"
#include "ui/result/ResultFind.h"
#include "ui/result/ResultGridDelegate.h"
#include "ui/result/ResultView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>

#include <string>

using namespace textdiff;

namespace {

std::string Utf8(const QString& s)
{
    return s.toStdString();
}

TLineData Utf16Data(const QString& s)
{
    return {std::u16string_view(reinterpret_cast<const char16_t*>(s.constData()), static_cast<std::size_t>(s.size())),
            {},
            false};
}

TLineData Utf8Data(const std::string& s)
{
    return {{}, s, true};
}

QFont GridFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    return font;
}

// x of a position as Qt lays the whole line out with the grid's tab stops
qreal LayoutX(const QString& text, const QFont& font, int position)
{
    return TResultGridDelegate::TextX(TLinePieces(font).ShownText(text), font, position);
}

// lines whose measures are checked: plain, tabs, controls, letters of two and four UTF-8
// bytes (surrogate pairs), combining marks
QString SampleLine(int repeat)
{
    QString piece = QStringLiteral("abc\tdef ") + QChar(0) + QStringLiteral("x\u00E9\u00FC") +
                    QString::fromUcs4(U"\U0001F600") + QStringLiteral("e\u0301 zz\x01") + u'\t';
    return piece.repeated(repeat);
}

// whether a rectangle of an image holds a pixel of a colour
bool Holds(const QImage& image, const QRect& rect, const QColor& color)
{
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixelColor(x, y) == color)
                return true;
    return false;
}

// the image of the grid's viewport, in the viewport's coordinates (device pixels scaled back)
QImage ViewImage(TFormTextCompare* w)
{
    QImage image = w->ResultGrid->viewport()->grab().toImage();
    return image.scaled(w->ResultGrid->viewport()->size());
}

} // namespace

TEST(LinePiecesTest, PositionsAndWidthsAgreeWithTheWholeLayoutInBothEncodings)
{
    const QFont font = GridFont();
    const QString text = SampleLine(300); // longer than LongUnits, a few chunks
    const std::string bytes = Utf8(text);
    ASSERT_GT(static_cast<std::size_t>(text.size()), TLinePieces::LongUnits);
    TLinePieces pieces(font);
    const qreal width = LayoutX(text, font, static_cast<int>(text.size()));
    for (const TLineData& line : {Utf16Data(text), Utf8Data(bytes)}) {
        SCOPED_TRACE(line.isUtf8 ? "UTF-8" : "UTF-16");
        EXPECT_EQ(pieces.Length(line), static_cast<std::size_t>(text.size()));
        EXPECT_NEAR(pieces.Width(line), width, 2);
        for (const int p : {0, 3, 4, 9, 1023, 1024, 1025, 2047, 2500, static_cast<int>(text.size()) - 1}) {
            SCOPED_TRACE(p);
            EXPECT_NEAR(pieces.X(line, static_cast<std::size_t>(p)), LayoutX(text, font, p), 2);
            EXPECT_EQ(pieces.Text(line, static_cast<std::size_t>(p), 7), text.mid(p, 7));
        }
        // the position at x is where a character starts, never the second half of a pair or a mark
        for (qreal x = 0; x < width; x += 37.5) {
            const std::size_t p = pieces.PositionAt(line, x);
            ASSERT_LT(p, static_cast<std::size_t>(text.size()));
            EXPECT_GE(pieces.X(line, p), x);
            EXPECT_FALSE(text[static_cast<qsizetype>(p)].isLowSurrogate());
            EXPECT_NE(text[static_cast<qsizetype>(p)], QChar(0x0301));
            if (p > 0) {
                // the character before starts left of x
                std::size_t before = p - 1;
                while (before > 0 && pieces.X(line, before) == pieces.X(line, p))
                    --before;
                EXPECT_LT(pieces.X(line, before), x);
            }
        }
        EXPECT_EQ(pieces.PositionAt(line, width + 1), static_cast<std::size_t>(text.size()));
    }
}

TEST(LinePiecesTest, StripsCutTheLineIntoPiecesAsWideAsTheCell)
{
    const QFont font = GridFont();
    TLinePieces pieces(font);
    const qreal x = pieces.TabStop() / 8;
    struct Case {
        QString text;
        qreal strip;
    };
    const Case cases[] = {
        {QString(5000, u'x'), 40 * x},           // printable ASCII, measured a chunk at once
        {SampleLine(400), 33.5 * x},             // tabs, controls, pairs, marks
        {QString(3000, QChar(0x4E2D)), 20 * x},  // wide letters
        {QStringLiteral("\t").repeated(3000), x} // each tab wider than a strip
    };
    for (const Case& c : cases) {
        const std::string bytes = Utf8(c.text);
        for (const TLineData& line : {Utf16Data(c.text), Utf8Data(bytes)}) {
            SCOPED_TRACE(std::to_string(c.text.size()) + (line.isUtf8 ? " UTF-8" : " UTF-16"));
            const std::size_t count = pieces.StripCount(line, c.strip);
            ASSERT_GT(count, 1u);
            std::size_t start = 0;
            qreal widest = 0;
            for (std::size_t k = 0; k < count; ++k) {
                const std::size_t end = pieces.StripStart(line, c.strip, k + 1);
                ASSERT_EQ(pieces.StripStart(line, c.strip, k), start);
                ASSERT_GE(end, start);
                widest = std::max(widest, pieces.X(line, end) - pieces.X(line, start));
                if (end > start) {
                    EXPECT_EQ(pieces.StripOf(line, c.strip, start), k);
                    EXPECT_EQ(pieces.StripOf(line, c.strip, end - 1), k);
                }
                start = end;
            }
            EXPECT_EQ(start, static_cast<std::size_t>(c.text.size())); // the strips hold the whole line
            // no strip is wider than its width and the character that crosses its edge
            EXPECT_LE(widest, c.strip + std::max(pieces.TabStop(), 2 * x + 1));
        }
    }
}

TEST(LinePiecesTest, ControlCharactersBecomeTheirPicturesInPlace)
{
    const TLinePieces pieces(GridFont());
    std::vector<int> controls;
    const QString shown = pieces.ShownText(QStringLiteral("a") + QChar(0) + QStringLiteral("b\tc\x1F\x7F"), &controls);
    const QChar nul = pieces.ControlMark(0), us = pieces.ControlMark(0x1F), del = pieces.ControlMark(0x7F);
    EXPECT_EQ(shown, QStringLiteral("a") + nul + QStringLiteral("b\tc") + us + del);
    EXPECT_EQ(controls, (std::vector<int>{1, 5, 6}));
    EXPECT_EQ(pieces.ShownText(QStringLiteral("plain\ttext")), QStringLiteral("plain\ttext"));
    // the picture of the control when some font draws it, else one box for all
    EXPECT_TRUE((nul == QChar(0x2400) && us == QChar(0x241F) && del == QChar(0x2421)) ||
                (nul == QChar(0x25AF) && us == nul && del == nul));
}

class LongLineTest : public MainWindowTest {};

// One line of about 3 MB on each side, alike but for a word in its middle; a medium line
// (longer than a piece, short enough for changed characters) changed in its middle.
TEST_F(LongLineTest, PaintsScrollsWrapsAndFindsAPieceAtATime)
{
    const int half = 1500000;
    const QString head(half, u'x');
    const QString medium = QString(3000, u'm');
    TFormTextCompare* w = Compare(QStringLiteral("short\n") + head + QStringLiteral("needle") + head +
                                      QStringLiteral("END\n") + medium + QStringLiteral("aaaa") + medium,
                                  QStringLiteral("short\n") + head + QStringLiteral("NEEDLE") + head +
                                      QStringLiteral("END\n") + medium + QStringLiteral("bbbb") + medium);
    w->resize(736, 418);
    QApplication::processEvents();
    ASSERT_EQ(w->Model()->rowCount(), 3);
    TResultView* view = w->View();
    QScrollBar* bar = view->HorzScrollBar;
    ASSERT_TRUE(bar->isVisible());
    TResultGridDelegate* delegate = qobject_cast<TResultGridDelegate*>(w->ResultGrid->itemDelegate());
    ASSERT_TRUE(delegate);
    const TLineData longLine = w->Model()->CellLineData(1, 3);
    const TLinePieces& pieces = delegate->Pieces(w->ResultGrid->font());
    const std::size_t length = 2 * half + 9;
    ASSERT_EQ(pieces.Length(longLine), length);
    // the scroll range is the whole line's width
    EXPECT_NEAR(bar->maximum(), pieces.Width(longLine), w->ResultGrid->columnWidth(3) + 16);

    // the changed characters of the medium line, scrolled to, lie where the piece puts them
    w->ResultGrid->selectRow(1);
    w->Button2->click();
    ASSERT_EQ(w->CurrentRow(), 2);
    QImage image = ViewImage(w);
    const QRect changed = view->CharsRect(2, 1, 3000, 4);
    const QRect cell = w->ResultGrid->visualRect(w->Model()->index(2, 3));
    ASSERT_TRUE(cell.contains(changed)) << changed.x() << " in " << cell.x() << ".." << cell.right();
    EXPECT_TRUE(Holds(image, changed.adjusted(1, 1, -1, -1), ChangedCharsColor(ckModify)));
    EXPECT_FALSE(Holds(image, QRect(changed.left() - 12, changed.top() + 1, 8, 4), ChangedCharsColor(ckModify)));
    EXPECT_FALSE(Holds(image, QRect(changed.right() + 4, changed.top() + 1, 8, 4), ChangedCharsColor(ckModify)));

    // the middle and the end: what is drawn starts where the offset says
    for (const int value : {bar->maximum() / 2, bar->maximum()}) {
        bar->setValue(value);
        QApplication::processEvents();
        image = ViewImage(w);
        const QRect row = w->ResultGrid->visualRect(w->Model()->index(1, 3));
        const std::size_t first = pieces.PositionAt(longLine, delegate->TextOffset());
        const QRect firstRect = view->CharsRect(1, 1, first, 1);
        EXPECT_GE(firstRect.left(), row.left() + TResultGridDelegate::TextLeft - 1);
        EXPECT_LE(firstRect.left(), row.left() + TResultGridDelegate::TextLeft + 10);
        // glyphs are drawn in the line cell: some dark pixels on the row's text line
        bool inked = false;
        for (int x = row.left() + 4; x < row.right() - 4 && !inked; ++x)
            for (int y = row.top() + 3; y < row.bottom() - 2 && !inked; ++y)
                inked = image.pixelColor(x, y).lightness() < 100;
        EXPECT_TRUE(inked) << value;
    }
    // at the end the last characters are in view
    const QRect end = view->CharsRect(1, 1, length - 3, 3);
    EXPECT_TRUE(w->ResultGrid->visualRect(w->Model()->index(1, 3)).contains(end));

    // a hit in the middle: the scroll bar goes there and the hit is painted in its place
    view->OpenFind();
    view->FindBar->Edit->setText(QStringLiteral("needle"));
    while (view->Find->Counting())
        view->Find->CountSlice();
    EXPECT_EQ(view->Find->HitCount(), 2);
    ASSERT_TRUE(view->FindNext());
    EXPECT_EQ(w->CurrentRow(), 1);
    QApplication::processEvents();
    image = ViewImage(w);
    const QRect hit = view->CharsRect(1, 1, static_cast<std::size_t>(half), 6);
    const QRect hitCell = w->ResultGrid->visualRect(w->Model()->index(1, 3));
    ASSERT_TRUE(hitCell.contains(hit)) << hit.x() << " in " << hitCell.x() << ".." << hitCell.right();
    EXPECT_NEAR(hit.width(), 6 * pieces.TabStop() / 8, 2);
    EXPECT_TRUE(Holds(image, hit.adjusted(1, 1, -1, -1), FindHitColor(false)));
    EXPECT_FALSE(Holds(image, QRect(hit.left() - 14, hit.top() + 1, 10, 4), FindHitColor(false)));
    // the left side's hit too, at the same x
    EXPECT_EQ(view->CharsRect(1, 0, static_cast<std::size_t>(half), 6).left() -
                  w->ResultGrid->columnViewportPosition(1),
              hit.left() - w->ResultGrid->columnViewportPosition(3));

    // a screen reader hears the start of each line, not 3 MB
    const QString speech = w->Model()->data(w->Model()->index(1, 1), Qt::AccessibleTextRole).toString();
    EXPECT_LT(speech.size(), 2100);
    EXPECT_TRUE(speech.contains(QStringLiteral("xxxx\u2026 / xxxx"))) << speech.left(60).toStdString();

    // the tool tip shows the line's start, cut
    const QRect tipCell = w->ResultGrid->visualRect(w->Model()->index(1, 3));
    QHelpEvent help(QEvent::ToolTip, tipCell.center(), w->ResultGrid->viewport()->mapToGlobal(tipCell.center()));
    QApplication::sendEvent(w->ResultGrid->viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_LT(QToolTip::text().size(), 6000);
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("xxxxxxxx\u2026")))
        << QToolTip::text().right(40).toStdString();
}

TEST_F(LongLineTest, WrappedLongRowScrollsThroughItsMiddleAndFindShowsTheHit)
{
    const int half = 500000; // a 1 MB line
    const QString head(half, u'y');
    TFormTextCompare* w =
        Compare(QStringLiteral("short\n") + head + QStringLiteral("needle") + head + u'\n' + QStringLiteral("after"),
                QStringLiteral("short\n") + head + QStringLiteral("needle") + head + u'\n' + QStringLiteral("after"));
    w->resize(736, 418);
    QApplication::processEvents();
    w->CheckBoxWrapLines->click();
    QApplication::processEvents();
    TResultView* view = w->View();
    auto* delegate = qobject_cast<TResultGridDelegate*>(w->ResultGrid->itemDelegate());
    const TLinePieces& pieces = delegate->Pieces(w->ResultGrid->font());
    const TLineData line = w->Model()->CellLineData(1, 1);
    // the tall row is as tall as its strips; the grid scrolls by pixels through it
    const std::size_t strips =
        pieces.StripCount(line, delegate->StripWidth(w->ResultGrid->font(), w->ResultGrid->columnWidth(1)));
    EXPECT_GT(strips, 10000u);
    EXPECT_EQ(w->ResultGrid->rowHeight(1),
              delegate->WrappedHeight(line, w->ResultGrid->font(), w->ResultGrid->columnWidth(1)));
    EXPECT_EQ(w->ResultGrid->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    QScrollBar* vbar = w->ResultGrid->verticalScrollBar();
    EXPECT_GT(vbar->maximum(), w->ResultGrid->rowHeight(1) - 2 * w->ResultGrid->viewport()->height());

    // the middle of the row is shown and painted
    vbar->setValue(w->ResultGrid->rowViewportPosition(1) + vbar->value() + w->ResultGrid->rowHeight(1) / 2);
    QApplication::processEvents();
    EXPECT_EQ(w->ResultGrid->rowAt(0), 1);
    EXPECT_EQ(w->ResultGrid->rowAt(w->ResultGrid->viewport()->height() - 1), 1);
    QImage image = ViewImage(w);
    const QRect cell =
        w->ResultGrid->visualRect(w->Model()->index(1, 1)).intersected(w->ResultGrid->viewport()->rect());
    int inkedLines = 0;
    for (int y = cell.top(); y < cell.bottom(); ++y) {
        bool inked = false;
        for (int x = cell.left() + 3; x < cell.right() - 3 && !inked; ++x)
            inked = image.pixelColor(x, y).lightness() < 100;
        inkedLines += inked;
    }
    EXPECT_GT(inkedLines, cell.height() / 3); // text all down the view, not an empty row

    // find goes to the hit in the middle of the row and shows it whole, on each side
    vbar->setValue(0);
    view->OpenFind();
    view->FindBar->Edit->setText(QStringLiteral("needle"));
    while (view->Find->Counting())
        view->Find->CountSlice();
    for (const int side : {0, 1}) {
        SCOPED_TRACE(side);
        view->FindBar->SidesBox->setCurrentIndex(side + 1);
        while (view->Find->Counting())
            view->Find->CountSlice();
        vbar->setValue(0);
        w->ResultGrid->selectRow(0);
        ASSERT_TRUE(view->FindNext());
        EXPECT_EQ(w->CurrentRow(), 1);
        QApplication::processEvents();
        const QRect hit = view->CharsRect(1, side, static_cast<std::size_t>(half), 6);
        EXPECT_TRUE(w->ResultGrid->viewport()->rect().contains(hit))
            << hit.top() << ".." << hit.bottom() << " in a view " << w->ResultGrid->viewport()->height() << " high";
        image = ViewImage(w);
        EXPECT_TRUE(Holds(image, hit.adjusted(1, 1, -1, -1), FindHitColor(false)));
    }
}

TEST_F(LongLineTest, FindCountsALongLineABlockAtATime)
{
    // hits on both sides of block edges of a 3 MB line, and the first on the right side only
    const QString block(static_cast<qsizetype>(TLineBlocks::Block) - 2, u'x');
    const QString left = QStringLiteral("short\n") + block + block + QStringLiteral("tail");
    const QString right = QStringLiteral("short\n") + block + QStringLiteral("needle") + block +
                          QStringLiteral("needle") + block + QStringLiteral("\u00E9needle");
    TFormTextCompare* w = Compare(left, right);
    TResultView* view = w->View();
    view->OpenFind();
    view->FindBar->Edit->setText(QStringLiteral("needle"));
    // a slice with no time to spare stops within the long line and goes on from there
    view->Find->CountSlice(0);
    EXPECT_TRUE(view->Find->Counting());
    int slices = 1;
    while (view->Find->Counting()) {
        view->Find->CountSlice(0);
        ++slices;
    }
    EXPECT_GE(slices, 3);
    EXPECT_EQ(view->Find->HitCount(), 3);
    EXPECT_FALSE(view->Find->FirstHit(1, 0));
    const auto first = view->Find->FirstHit(1, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->start, static_cast<std::size_t>(block.size()));
    ASSERT_TRUE(view->FindNext());
    EXPECT_EQ(w->CurrentRow(), 1);
    // the same when looked for afresh, without the count
    view->Find->SetPattern(QStringLiteral("tail"), false, TResultFind::BothSides);
    const auto tail = view->Find->FirstHit(1, 0);
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->start, static_cast<std::size_t>(2 * block.size()));
}

TEST_F(LongLineTest, FindWithWrapShowsTheHitWholeInAShortWrappedRow)
{
    // rows of a few hundred characters wrapped into many text lines; the hit in the last text
    // line of a row far down
    QString text;
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("row%1 ").arg(i) + QStringLiteral("word ").repeated(300) +
                (i == 40 ? QStringLiteral("needle") : QString()) + u'\n';
    TFormTextCompare* w = Compare(text, text);
    w->resize(736, 418);
    w->CheckBoxWrapLines->click();
    QApplication::processEvents();
    TResultView* view = w->View();
    view->OpenFind();
    view->FindBar->Edit->setText(QStringLiteral("needle"));
    while (view->Find->Counting())
        view->Find->CountSlice();
    ASSERT_TRUE(view->FindNext());
    EXPECT_EQ(w->CurrentRow(), 40);
    QApplication::processEvents();
    const QRect hit = view->CharsRect(40, 0, 6 + 300 * 5, 6);
    EXPECT_TRUE(w->ResultGrid->viewport()->rect().contains(hit))
        << hit.top() << ".." << hit.bottom() << " in a view " << w->ResultGrid->viewport()->height() << " high";
    EXPECT_TRUE(Holds(ViewImage(w), hit.adjusted(1, 1, -1, -1), FindHitColor(false)));
}

TEST_F(LongLineTest, ControlCharactersArePaintedAsQuietPictures)
{
    // lines of a comparison that holds NULs and other control characters, short and long
    for (const int repeat : {1, 400}) {
        SCOPED_TRACE(repeat);
        auto comparison = std::make_shared<core::TextComparison>();
        const QString line = QStringLiteral("ab").repeated(repeat) + QChar(0) + QStringLiteral("cd\x01 find");
        comparison->SetText(0, core::LinedText(line.toStdU16String()));
        comparison->SetText(1, core::LinedText(line.toStdU16String()));
        TResultModel model(comparison);
        model.SetCompared(false);
        QTableView grid;
        auto* delegate = new TResultGridDelegate(&grid);
        grid.setItemDelegate(delegate);
        grid.setModel(&model);
        grid.setFont(GridFont());
        grid.verticalHeader()->setDefaultSectionSize(TResultGridDelegate::RowHeight);
        grid.setColumnWidth(1, 600);
        grid.resize(800, 100);
        const auto at = static_cast<std::size_t>(2 * repeat);
        const qreal cellWidth = grid.columnWidth(1);
        // scrolled so that the NUL is in view
        delegate->SetTextOffset(
            std::max<qreal>(0, delegate->Pieces(grid.font()).X(model.CellLineData(0, 1), at) - 100));
        delegate->FindHits = [](QStringView text, int) {
            std::vector<core::CharRange> hits;
            for (qsizetype i = text.indexOf(u"find"); i >= 0; i = text.indexOf(u"find", i + 1))
                hits.push_back({static_cast<std::size_t>(i), 4});
            return hits;
        };
        grid.show();
        QApplication::processEvents();
        const QImage image = grid.viewport()->grab().toImage().scaled(grid.viewport()->size());
        const QRect cell = grid.visualRect(model.index(0, 1));
        auto rectOf = [&](std::size_t start, std::size_t length) {
            return delegate
                ->CharsRect(model.CellLineData(0, 1), grid.font(), static_cast<int>(cellWidth), start, length)
                .translated(cell.topLeft())
                .toAlignedRect();
        };
        // the NUL's picture: drawn, in a colour quieter than the text's
        const QRect nul = rectOf(at, 1).adjusted(1, 1, -1, -1);
        int drawn = 0, black = 0;
        for (int y = nul.top(); y <= nul.bottom(); ++y)
            for (int x = nul.left(); x <= nul.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                drawn += c.lightness() < 230;
                black += c.lightness() < 60;
            }
        EXPECT_GT(drawn, 3);
        EXPECT_EQ(black, 0);
        // the characters after it keep their places: the hit lies behind "find"
        const QRect hit = rectOf(at + 5, 4);
        EXPECT_TRUE(Holds(image, hit.adjusted(1, 1, -1, -1), FindHitColor(false)));
        EXPECT_NEAR(hit.width(), 4 * delegate->Pieces(grid.font()).TabStop() / 8, 2);
    }
}

TEST(ResultModelTypeAhead, LineCellsFoundByTheirHeadInBothEncodings)
{
    // a letter typed in the grid goes to the next row whose cell starts with it; a 4 MB line
    // among the rows is compared by its first letters only
    const std::string big(4u << 20, 'x');
    const std::string text = "apple\nBanana\n" + big + "\ncherry\nbanana split\n";
    for (const bool utf8 : {false, true}) {
        SCOPED_TRACE(utf8);
        auto comparison = std::make_shared<core::TextComparison>();
        for (int side = 0; side < 2; ++side) {
            if (utf8) {
                auto block = std::shared_ptr<char[]>(new char[text.size()]);
                std::copy(text.begin(), text.end(), block.get());
                const std::string_view bytes(block.get(), text.size());
                comparison->SetText(side, core::LinedText(core::Utf8Text{std::move(block), bytes}));
            } else {
                comparison->SetText(side, core::LinedText(QString::fromStdString(text).toStdU16String()));
            }
        }
        TResultModel model(comparison);
        model.SetCompared(false);
        struct Case {
            int fromRow, column;
            QString prefix;
            Qt::MatchFlags flags;
            std::vector<int> rows;
        };
        const Qt::MatchFlags starts = Qt::MatchStartsWith | Qt::MatchWrap;
        const Case cases[] = {
            {0, 1, "ban", starts, {1}},
            {2, 3, "ban", starts, {4}},
            {5, 1, "ch", starts, {3}}, // wraps round
            {0, 1, "Ban", starts | Qt::MatchCaseSensitive, {1}},
            {2, 1, "Ban", Qt::MatchStartsWith | Qt::MatchCaseSensitive, {}},
            {0, 1, "xx", starts, {2}},
            {0, 1, "zebra", starts, {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.prefix.toStdString());
            const QModelIndexList found =
                model.match(model.index(c.fromRow % model.rowCount(), c.column), Qt::DisplayRole, c.prefix, 1, c.flags);
            std::vector<int> rows;
            for (const QModelIndex& index : found) {
                EXPECT_EQ(index.column(), c.column);
                rows.push_back(index.row());
            }
            EXPECT_EQ(rows, c.rows);
        }
    }
}
