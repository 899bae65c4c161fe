// The block of changes at a record and the lines of each text it holds; where Previous and
// Next go from a record.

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

namespace {

// records of the kinds of a string like "NMDDNA" (None, Add, Delete, Modify)
std::vector<textdiff::TCompareRec> RecordsOf(const std::string& kinds)
{
    std::vector<textdiff::TCompareRec> records;
    for (char k : kinds) {
        textdiff::TCompareRec r;
        r.Kind = k == 'A'   ? textdiff::ckAdd
                 : k == 'D' ? textdiff::ckDelete
                 : k == 'M' ? textdiff::ckModify
                            : textdiff::ckNone;
        records.push_back(r);
    }
    return records;
}

} // namespace

TEST(ChangeBlocks, PreviousAndNextChange)
{
    constexpr int none = -1;
    struct Case {
        const char* kinds;
        std::size_t from;
        int previous, next; // none: the step does nothing
    };
    const Case cases[] = {
        {"", 0, none, none},    {"N", 0, none, none},   {"NMN", 0, none, 1}, // from the top to the first change
        {"NMN", 1, 0, 2},                                                    // no change after it: the last record
        {"NMN", 2, 1, none},                            // from the bottom: the last record of the change above
        {"NMDDNA", 1, 0, 2},                            // a modified and a deleted record are blocks of their own
        {"NMDDNA", 2, 1, 5},                            // over the matches to the next change
        {"NMDDNA", 3, 1, 5},                            // from the middle of a block
        {"NMDDNA", 4, 3, 5},                            // from a match: the last record of the block above
        {"NMDDNA", 5, 3, none},                         // the last record does nothing on Next
        {"NNNN", 1, 0, 3},                              // no changes at all: the first and the last record
        {"MMNNMM", 5, 1, none},                         // Previous from a block's last record: the block above's last
        {"MMNNMM", 4, 1, 5},                            // Next from a block's first record: its end, being the last
        {"ANNNND", 2, 0, 5},    {"NMN", 7, none, none}, // past the records
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kinds) + " from " + std::to_string(c.from));
        const auto records = RecordsOf(c.kinds);
        const auto previous = PreviousChange(records, c.from), next = NextChange(records, c.from);
        EXPECT_EQ(previous ? static_cast<int>(*previous) : none, c.previous);
        EXPECT_EQ(next ? static_cast<int>(*next) : none, c.next);
    }
}
