// Moved blocks: runs of deleted lines paired with equal runs of added lines, from the records
// and line classes of a finished comparison.

#include "core/compare/MovedBlocks.h"
#include "core/compare/TextComparison.h"

#include <gtest/gtest.h>

using namespace core;
using namespace textdiff;

namespace {

std::u16string Lines(std::initializer_list<const char16_t*> lines)
{
    std::u16string text;
    for (const char16_t* l : lines) {
        text += l;
        text += u'\n';
    }
    return text;
}

struct Compared {
    TextComparison c;
    MovedBlocks moves;
    Compared(const std::u16string& left, const std::u16string& right, CompareOptions options = {}, MoveRules rules = {})
    {
        c.SetText(0, LinedText(left));
        c.SetText(1, LinedText(right));
        c.SetOptions(options);
        EXPECT_TRUE(c.Run());
        moves = FindMovedBlocks(c, rules);
    }
};

const char16_t* const F1 = u"int Area(const Shape& s)";
const char16_t* const F2 = u"{";
const char16_t* const F3 = u"    return s.width * s.height;";
const char16_t* const F4 = u"}";

} // namespace

TEST(MovedBlocks, AFunctionMovedDownWithBothEnds)
{
    Compared t(Lines({F1, F2, F3, F4, u"", u"int main()", u"{", u"    return Run();", u"}"}),
               Lines({u"int main()", u"{", u"    return Run();", u"}", u"", F1, F2, F3, F4}));
    // the engine pairs the braces and the blank line of one function with the other's: the move
    // runs over them, and only the lines that were deleted and added are marked
    EXPECT_EQ(t.moves.Moves(), 1);
    ASSERT_EQ(t.moves.Blocks().size(), 2u);
    EXPECT_EQ(t.moves.MovedLines(), 2);
    const auto& records = t.c.Records();
    for (const MovedBlock& b : t.moves.Blocks()) {
        EXPECT_EQ(b.move, 0);
        EXPECT_EQ(records[b.record1].oldIndex1, b.line1);
        EXPECT_EQ(records[b.record2].oldIndex2, b.line2);
        EXPECT_EQ(b.line2 - b.line1, 5);
        EXPECT_EQ(t.moves.MovedTo(b.line1), b.line2);
        EXPECT_EQ(t.moves.MovedFrom(b.line2), b.line1);
        EXPECT_EQ(t.c.LineText(0, b.line1), t.c.LineText(1, b.line2));
    }
    EXPECT_EQ(t.moves.MovedTo(1), -1); // the brace matched in place
    // the other end of each moved line, record to record
    for (std::size_t r = 0; r < records.size(); ++r) {
        const TCompareRec& rec = records[r];
        const std::int32_t there = t.moves.OtherEnd(records, static_cast<std::int32_t>(r), 0);
        if (rec.Kind == ckDelete || rec.Kind == ckModify) {
            const std::int32_t to = t.moves.MovedTo(rec.oldIndex1);
            if (to >= 0) {
                ASSERT_GE(there, 0);
                EXPECT_EQ(records[there].oldIndex2, to);
                EXPECT_EQ(t.moves.OtherEnd(records, there, 1), static_cast<std::int32_t>(r));
                continue;
            }
        }
        EXPECT_EQ(there, -1) << r;
    }
}

TEST(MovedBlocks, AWholeRunMoved)
{
    std::u16string left = Lines({F1, F2, F3, F4});
    std::u16string right;
    for (int i = 0; i < 6; ++i) {
        const std::u16string kept = u"kept line number " + std::u16string(1, char16_t(u'0' + i)) + u"\n";
        left += kept;
        right += kept;
    }
    right += Lines({F1, F2, F3, F4});
    Compared t(left, right);
    ASSERT_EQ(t.moves.Blocks().size(), 1u);
    EXPECT_EQ(t.moves.Blocks()[0], (MovedBlock{0, 6, 4, 0, 10, 0}));
    EXPECT_EQ(t.c.Records()[10].oldIndex2, 6);
}

TEST(MovedBlocks, ShortOrEmptyRunsAreNoMoves)
{
    struct Case {
        const char* name;
        std::u16string left, right;
    };
    const Case cases[] = {
        // the line kept in place is one line: a block of its own would be too short
        {"a lone brace", Lines({u"}", u"keep this line here"}), Lines({u"keep this line here", u"}"})},
        {"a lone blank line", Lines({u"", u"keep this line here"}), Lines({u"keep this line here", u""})},
        {"braces and blanks", Lines({u"}", u"", u"}", u"x"}), Lines({u"x", u"}", u"", u"}"})},
        {"one long line", Lines({u"a line with more than twenty letters", u"kept"}),
         Lines({u"kept", u"a line with more than twenty letters"})},
    };
    for (const Case& c : cases) {
        Compared t(c.left, c.right);
        EXPECT_TRUE(t.moves.Empty()) << c.name;
        EXPECT_GT(t.c.Stats().deletes + t.c.Stats().modifies, 0) << c.name; // there was something to pair
    }
}

TEST(MovedBlocks, PartsOfRunsLongestFirst)
{
    const char16_t* A = u"alpha = first(one);";
    const char16_t* B = u"beta = second(two);";
    const char16_t* C = u"gamma = third(three);";
    const char16_t* D = u"delta = fourth(four);";
    const char16_t* E = u"epsilon = fifth(five);";
    std::u16string kept; // longer than the moved run, so that the engine keeps it in place
    for (int i = 0; i < 12; ++i)
        kept += u"kept line number " + std::u16string(1, char16_t(u'a' + i)) + u"\n";
    const std::u16string left = Lines({A, B, C, D, E}) + kept;
    // ABCDE deleted at the top; CDE and then ABCDE added further down: the whole run pairs
    // with the whole copy, and the shorter copy stays an addition
    Compared whole(left, kept + Lines({C, D, E, u"x", A, B, C, D, E}));
    ASSERT_EQ(whole.moves.Blocks().size(), 1u);
    EXPECT_EQ(whole.moves.Blocks()[0].line1, 0);
    EXPECT_EQ(whole.moves.Blocks()[0].line2, 16);
    EXPECT_EQ(whole.moves.Blocks()[0].count, 5);
    // ABCDE deleted; DE and then AB added apart: two parts of the run, the first in Text #1 first
    Compared parts(left, kept + Lines({D, E, u"x", A, B}));
    ASSERT_EQ(parts.moves.Blocks().size(), 2u);
    EXPECT_EQ(parts.moves.Moves(), 2);
    EXPECT_EQ(parts.moves.Blocks()[0], (MovedBlock{0, 15, 2, 0, parts.moves.Blocks()[0].record2, 0}));
    EXPECT_EQ(parts.moves.Blocks()[1], (MovedBlock{3, 12, 2, 3, parts.moves.Blocks()[1].record2, 1}));
    EXPECT_EQ(parts.moves.MovedTo(2), -1); // C went nowhere
}

TEST(MovedBlocks, EqualUnderTheOptionsAndThroughModifiedRows)
{
    const std::u16string left = Lines({u"Moved Line One Here", u"Moved Line Two Here", u"stays put 1", u"stays put 2",
                                       u"stays put 3", u"old tail line A", u"old tail line B"});
    // the moved lines land where two other lines were deleted: modified rows
    const std::u16string right =
        Lines({u"stays put 1", u"stays put 2", u"stays put 3", u"moved line one here", u"moved  line two here"});
    Compared plain(left, right);
    EXPECT_TRUE(plain.moves.Empty());
    Compared ignoring(left, right, {true, true, algNP});
    ASSERT_EQ(ignoring.moves.Blocks().size(), 1u);
    const MovedBlock& b = ignoring.moves.Blocks()[0];
    EXPECT_EQ(b.line1, 0);
    EXPECT_EQ(b.line2, 3);
    EXPECT_EQ(b.count, 2);
    EXPECT_EQ(ignoring.c.Records()[b.record2].Kind, ckModify);
}

TEST(MovedBlocks, TheRulesDecideTheSmallestMove)
{
    const std::u16string left = Lines({u"return x;", u"}", u"middle line stays", u"another line stays"});
    const std::u16string right = Lines({u"middle line stays", u"another line stays", u"return x;", u"}"});
    EXPECT_TRUE(Compared(left, right).moves.Empty());
    EXPECT_EQ(Compared(left, right, {}, {2, 5}).moves.Blocks().size(), 1u);
    EXPECT_TRUE(Compared(left, right, {}, {3, 5}).moves.Empty());
}

TEST(MovedBlocks, RepeatedRunsStillPairOnce)
{
    // equal blocks deleted and added: every line in one block at most
    const std::u16string block = Lines({u"repeated block line one", u"repeated block line two", u"}"});
    std::u16string left, right, middle;
    for (int i = 0; i < 30; ++i)
        middle += u"the middle stays where it is " + std::u16string(1, char16_t(u'A' + i)) + u"\n";
    for (int i = 0; i < 6; ++i)
        left += block;
    left += middle;
    right += middle;
    for (int i = 0; i < 4; ++i)
        right += block;
    Compared t(left, right);
    std::vector<int> used1(200), used2(200);
    for (const MovedBlock& b : t.moves.Blocks())
        for (int i = 0; i < b.count; ++i) {
            EXPECT_EQ(used1[b.line1 + i]++, 0);
            EXPECT_EQ(used2[b.line2 + i]++, 0);
            EXPECT_EQ(t.c.LineText(0, b.line1 + i), t.c.LineText(1, b.line2 + i));
        }
    EXPECT_EQ(t.moves.MovedLines(), 12);
    EXPECT_EQ(t.moves.Moves(), 1);
}

TEST(MovedBlocks, LettersAndDigits)
{
    EXPECT_EQ(LettersAndDigits(u"  }"), 0);
    EXPECT_EQ(LettersAndDigits(u"x = y2;"), 3);
    EXPECT_EQ(LettersAndDigits(u"Größe 42 ü"), 8);
}
