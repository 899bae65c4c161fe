// The layout of a pane's lines without any widget: x of positions and positions at x, in short
// lines and in very long ones laid out only in part, edits, and the input method's composition.

#include "ui/pane/PaneLayout.h"

#include "core/editing/TextDocument.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace {

class PaneLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { layout.SetFont(QFontDatabase::systemFont(QFontDatabase::FixedFont)); }
    void SetText(const QString& text)
    {
        doc.Assign(text.toStdU16String());
        layout.Clear();
    }
    core::TextDocument doc;
    TPaneLayout layout{doc.Buffer()};
};

// A long line, some of it laid out around a place and some only measured: every caret stop
// is found again at its own x, whichever way its x was found.
TEST_F(PaneLayoutTest, LongLinesHitTestWhereTheyPlaceTheCaret)
{
    QString line;
    for (int i = 0; i < 3000; ++i)
        line += i % 97 == 0 ? QStringLiteral("\t") : i % 31 == 0 ? QStringLiteral("e\u0301") : QStringLiteral("ab");
    SetText(QStringLiteral("short\n") + line);
    ASSERT_TRUE(layout.IsLong(1));
    const core::TextBuffer& text = doc.Buffer();
    const std::size_t start = text.LineStart(1);
    for (const bool laidOut : {false, true}) {
        SCOPED_TRACE(laidOut);
        layout.Clear();
        for (std::size_t column : {0u, 1u, 500u, 2999u, 4001u, 5000u, 5900u}) {
            const std::size_t pos = core::CursorAtOrBefore(text, start + column);
            const qreal x = layout.XOf(pos);
            if (laidOut)
                layout.Layout(1, x - 300, x + 300);
            EXPECT_EQ(layout.PositionAt(1, layout.XOf(pos)), pos) << column;
            EXPECT_EQ(layout.PositionAt(1, layout.XOf(pos) + 0.4), pos) << column;
        }
        // a sweep across a stretch: never inside a letter with its accent
        const qreal from = layout.XOf(start + 1000), to = layout.XOf(start + 1100);
        std::size_t last = 0;
        for (qreal x = from; x <= to; x += 1) {
            const std::size_t pos = layout.PositionAt(1, x);
            EXPECT_EQ(core::CursorAtOrBefore(text, pos), pos) << x;
            EXPECT_GE(pos, last);
            last = pos;
        }
    }
    EXPECT_GT(layout.LineWidth(1), layout.XOf(start + 5000));
}

// An edit near the start of a long line moves everything after it by the width it added.
TEST_F(PaneLayoutTest, AnEditInALongLineMovesWhatFollows)
{
    SetText(QString(10000, QChar(u'x')));
    const qreal before = layout.XOf(9000), width = layout.LineWidth(0);
    const std::u16string inserted = u"WWWW";
    layout.Replacing(100, 0, inserted);
    const core::TextDocument::Change change = doc.Replace(100, 0, inserted);
    layout.Edited(change.firstLine, change.linesMoved);
    const qreal added = QFontMetricsF(layout.Font()).horizontalAdvance(QStringLiteral("WWWW"));
    EXPECT_NEAR(layout.XOf(9004) - before, added, 0.5);
    EXPECT_NEAR(layout.LineWidth(0) - width, added, 0.5);
    EXPECT_EQ(layout.PositionAt(0, layout.XOf(9004)), 9004u);
}

// The composition stands at its position: the caret may stand inside it, what follows moves
// right by its width, and a click on it lands where it stands.
TEST_F(PaneLayoutTest, CompositionShiftsWhatFollows)
{
    for (const bool inLongLine : {false, true}) {
        SCOPED_TRACE(inLongLine);
        const QString head = inLongLine ? QString(5000, QChar(u'a')) : QStringLiteral("ab");
        SetText(head + QStringLiteral("cd"));
        const std::size_t at = head.size();
        const qreal x = layout.XOf(at), next = layout.XOf(at + 1);
        layout.Layout(0, x - 100, x + 100);
        layout.SetPreedit(at, QStringLiteral("xyz"), {});
        layout.Layout(0, x - 100, x + 100);
        const QFontMetricsF metrics(layout.Font());
        EXPECT_NEAR(layout.XOf(at), x, 0.5);
        EXPECT_NEAR(layout.XOf(at, 2) - x, metrics.horizontalAdvance(QStringLiteral("xy")), 0.5);
        EXPECT_NEAR(layout.XOf(at + 1) - next, metrics.horizontalAdvance(QStringLiteral("xyz")), 0.5);
        EXPECT_EQ(layout.PositionAt(0, x + metrics.horizontalAdvance(QStringLiteral("x"))), at);
        EXPECT_EQ(layout.PositionAt(0, layout.XOf(at + 1)), at + 1);
        layout.SetPreedit(0, {}, {});
        EXPECT_NEAR(layout.XOf(at + 1), next, 0.5);
    }
}

} // namespace
