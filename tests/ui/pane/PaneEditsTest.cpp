// Lines copied across into a pane and texts swapped between panes: found through the pane's
// line index, one undo step each, and a pane kept in one byte a character stays so.

#include "ui/pane/PaneEdits.h"
#include "ui/pane/TextPane.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

void SetAscii(TTextPane& pane, const std::string& text)
{
    platform::LargeArray<char> block = platform::AllocateLargeArray<char>(text.size() + 1);
    std::memcpy(block.get(), text.data(), text.size());
    pane.SetAsciiText(std::move(block), text.size());
}

QString Text(const TTextPane& pane)
{
    return pane.toPlainText();
}

} // namespace

TEST(PaneEditsTest, CopiedLinesReplaceTheirRangeAsOneStep)
{
    struct Case {
        const char *text, *lines;
        std::size_t first, end;
        const char* expected;
    } cases[] = {
        {"a\nb\nc\n", "X\n", 1, 2, "a\nX\nc\n"},
        {"a\nb\nc", "X\n", 2, 3, "a\nb\nX"},        // the last line has no break, nor has the new one
        {"a\nb", "X\n", 2, 2, "a\nb\nX"},           // after a last line without a break
        {"a\nb", "", 1, 2, "a"},                    // the break before the last line goes with it
        {"a\nb\n", "X\nY\n", 0, 0, "X\nY\na\nb\n"}, // at the start
        {"", "X\n", 0, 0, "X\n"},
        {"a\nb\nc\n", "", 0, 3, ""},
    };
    for (const Case& c : cases)
        for (const bool ascii : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.text << " / " << c.lines << " " << ascii);
            TTextPane pane;
            if (ascii)
                SetAscii(pane, c.text);
            else
                pane.setPlainText(QString::fromLatin1(c.text));
            const std::u16string lines = QString::fromLatin1(c.lines).toStdU16String();
            ReplacePaneLines(pane, c.first, c.end, lines);
            EXPECT_EQ(Text(pane), QString::fromLatin1(c.expected));
            EXPECT_EQ(pane.Text().IsAscii(), ascii); // not made UTF-16 by the copy
            if (QString::fromLatin1(c.text) != QString::fromLatin1(c.expected)) {
                pane.undo();
                EXPECT_EQ(Text(pane), QString::fromLatin1(c.text));
                EXPECT_EQ(pane.Text().IsAscii(), ascii);
            }
        }
}

TEST(PaneEditsTest, SwappedTextsKeepTheirFormAndEachUndoes)
{
    TTextPane a, b;
    SetAscii(a, "ascii\nlines\n");
    b.setPlainText(QStringLiteral("caf\u00e9\n"));
    SwapPaneTexts(a, b);
    EXPECT_EQ(Text(a), QStringLiteral("caf\u00e9\n"));
    EXPECT_EQ(Text(b), QStringLiteral("ascii\nlines\n"));
    EXPECT_TRUE(b.Text().IsAscii());
    EXPECT_EQ(b.LineCount(), 3u);
    a.undo();
    EXPECT_EQ(Text(a), QStringLiteral("ascii\nlines\n"));
    EXPECT_TRUE(a.Text().IsAscii());
    b.undo();
    EXPECT_EQ(Text(b), QStringLiteral("caf\u00e9\n"));
    // the same text on both sides: nothing to undo
    TTextPane c, d;
    c.setPlainText(QStringLiteral("same"));
    d.setPlainText(QStringLiteral("same"));
    SwapPaneTexts(c, d);
    EXPECT_FALSE(c.CanUndo());
}
