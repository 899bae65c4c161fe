// The block of changes at a row, and the lines of each text it holds.

#include "core/compare/ChangeBlocks.h"

#include <gtest/gtest.h>

using namespace core;

TEST(ChangeBlocks, BlockAtARowAndItsLines)
{
    TextComparison c;
    // a | b c d | e | (x) | f   against   a | B | e | x y | f
    c.SetText(0, LinedText(std::u16string(u"a\nb\nc\nd\ne\nf\n")));
    c.SetText(1, LinedText(std::u16string(u"a\nB\ne\nx\ny\nf\n")));
    c.SetOptions({false, false, textdiff::algND});
    ASSERT_TRUE(c.Run());
    const auto& records = c.Records();
    std::string kinds;
    for (const auto& r : records)
        kinds += "NADM"[r.Kind];
    ASSERT_EQ(kinds, "NMDDNAAN");
    EXPECT_EQ(ChangeBlockAt(records, 0), std::nullopt);
    EXPECT_EQ(ChangeBlockAt(records, 99), std::nullopt);
    const ChangeBlock first{1, 4, {1, 1}, {4, 2}};
    for (std::size_t row : {1u, 2u, 3u})
        EXPECT_EQ(ChangeBlockAt(records, row), first) << row;
    const ChangeBlock second{5, 7, {5, 3}, {5, 5}}; // only additions: no lines of Text #1
    EXPECT_EQ(ChangeBlockAt(records, 6), second);
    EXPECT_EQ(LinesWithBreaks(c.Text(0), 1, 4), u"b\nc\nd\n");
    EXPECT_EQ(LinesWithBreaks(c.Text(1), 3, 5), u"x\ny\n");
    EXPECT_EQ(LinesWithBreaks(c.Text(1), 3, 3), u"");
}

TEST(ChangeBlocks, BlocksAtTheFirstAndLastRows)
{
    TextComparison c;
    c.SetText(0, LinedText(std::u16string(u"old\nsame\n")));
    c.SetText(1, LinedText(std::u16string(u"same\nnew\n")));
    ASSERT_TRUE(c.Run());
    const auto& records = c.Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(ChangeBlockAt(records, 0), (ChangeBlock{0, 1, {0, 0}, {1, 0}}));
    EXPECT_EQ(ChangeBlockAt(records, 2), (ChangeBlock{2, 3, {2, 1}, {2, 2}}));
}
