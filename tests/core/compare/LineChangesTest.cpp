// The changed characters inside a modified line: what each engine marks on each side, with the
// options, whole characters and the length limit.

#include "core/compare/LineChanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>

using namespace core;
using namespace textdiff;

namespace {

using Ranges = std::vector<CharRange>;

std::string Show(const Ranges& ranges)
{
    std::ostringstream out;
    for (const CharRange& r : ranges)
        out << '[' << r.start << ',' << r.start + r.length << ')';
    return out.str();
}

} // namespace

TEST(LineChangesTest, MarkedRangesOfBothSides)
{
    struct Case {
        const char16_t *left, *right;
        bool ignoreCase, ignoreWhitespace;
        Ranges marked1, marked2;
    };
    const Case cases[] = {
        {u"same", u"same", false, false, {}, {}},
        {u"abc", u"abXc", false, false, {}, {{2, 1}}},              // insertion
        {u"abXYc", u"abc", false, false, {{2, 2}}, {}},             // deletion
        {u"cat sat", u"cat sit", false, false, {{5, 1}}, {{5, 1}}}, // replacement
        {u"", u"new", false, false, {}, {{0, 3}}},                  // all new
        {u"old", u"", false, false, {{0, 3}}, {}},                  // all gone
        {u"Hello world", u"hello World!", false, false, {{0, 1}, {6, 1}}, {{0, 1}, {6, 1}, {11, 1}}},
        {u"Hello world", u"hello World!", true, false, {}, {{11, 1}}},           // case ignored
        {u"a b", u"ab", false, false, {{1, 1}}, {}},                             // white space counts
        {u"a b c", u"ab  c\td", false, true, {}, {{6, 1}}},                      // and now it does not
        {u"x = 1", u"y  =  2", false, true, {{0, 1}, {4, 1}}, {{0, 1}, {6, 1}}}, // blanks between changes stay plain
        {u"\u00A0a", u"a\u3000", false, true, {}, {}},                           // no-break and ideographic space
        {u"a\U0001F600b", u"a\U0001F601b", false, false, {{1, 2}}, {{1, 2}}},    // a surrogate pair whole
        {u"a\U0001F600", u"a", false, false, {{1, 2}}, {}},
        {u"cafe\u0301", u"cafe\u0300", false, false, {{3, 2}}, {{3, 2}}}, // a letter with its accent
        {u"\u00C9t\u00C9", u"\u00E9t\u00E9", true, false, {}, {}},        // case beyond ASCII
    };
    for (const TDiffAlgorithm algorithm : {algNP, algND})
        for (const Case& c : cases) {
            const LineChanges changes = FindLineChanges(c.left, c.right, {c.ignoreCase, c.ignoreWhitespace, algorithm});
            const std::string where =
                "case " + std::to_string(&c - cases) + ", algorithm " + std::to_string(static_cast<int>(algorithm));
            EXPECT_FALSE(changes.skipped) << where;
            EXPECT_EQ(Show(changes.ranges[0]), Show(c.marked1)) << where;
            EXPECT_EQ(Show(changes.ranges[1]), Show(c.marked2)) << where;
        }
}

TEST(LineChangesTest, ByWordAChangedWordIsMarkedWhole)
{
    struct Case {
        const char16_t *left, *right;
        bool ignoreCase, ignoreWhitespace;
        Ranges marked1, marked2;
    };
    const Case cases[] = {
        {u"the quick brown fox", u"the quick red fox", false, false, {{10, 5}}, {{10, 3}}}, // not b + own
        {u"same words", u"same words", false, false, {}, {}},
        {u"one two", u"one two three", false, false, {}, {{7, 6}}},           // a blank and a word added
        {u"Hello, world", u"Hello; world", false, false, {{5, 1}}, {{5, 1}}}, // punctuation is a word of its own
        {u"Hello World", u"hello world", false, false, {{0, 5}, {6, 5}}, {{0, 5}, {6, 5}}},
        {u"Hello World", u"hello world", true, false, {}, {}}, // case ignored
        {u"a  b", u"a b", false, false, {{1, 2}}, {{1, 1}}},   // a run of blanks is a word
        {u"a  b", u"a b", false, true, {}, {}},                // and not looked at
        {u"x = 1", u"x  =  2", false, true, {{4, 1}}, {{6, 1}}},
        {u"café ouvert", u"cafés ouvert", false, false, {{0, 4}}, {{0, 5}}}, // letters beyond ASCII
        {u"", u"new words", false, false, {}, {{0, 9}}},
        {u"\u65E5\u672C\u8A9E", u"\u65E5\u672C", false, false, {{2, 1}}, {}}, // each ideograph a word
    };
    for (const TDiffAlgorithm algorithm : {algNP, algND})
        for (const Case& c : cases) {
            const LineChanges changes =
                FindLineChanges(c.left, c.right, {c.ignoreCase, c.ignoreWhitespace, algorithm}, LineChangeUnit::Words);
            const std::string where =
                "case " + std::to_string(&c - cases) + ", algorithm " + std::to_string(static_cast<int>(algorithm));
            EXPECT_FALSE(changes.skipped) << where;
            EXPECT_EQ(Show(changes.ranges[0]), Show(c.marked1)) << where;
            EXPECT_EQ(Show(changes.ranges[1]), Show(c.marked2)) << where;
        }
}

TEST(LineChangesTest, EachEngineKeepsItsOwnPlacement)
{
    // one 'a' more: the sequence comparison keeps the first as the match, the difference
    // algorithm the second, as with lines
    EXPECT_EQ(Show(FindLineChanges(u"a", u"aa", {false, false, algNP}).ranges[1]), "[1,2)");
    EXPECT_EQ(Show(FindLineChanges(u"a", u"aa", {false, false, algND}).ranges[1]), "[0,1)");
}

TEST(LineChangesTest, LinesPastTheLimitAreNotCompared)
{
    const std::u16string limit(MaxLineChangesLength, u'a');
    std::u16string longer(20000, u'a');
    longer[100] = u'b';
    for (const TDiffAlgorithm algorithm : {algNP, algND}) {
        const LineChanges skipped = FindLineChanges(limit, longer, {false, false, algorithm});
        EXPECT_TRUE(skipped.skipped);
        EXPECT_TRUE(skipped.ranges[0].empty() && skipped.ranges[1].empty());
        EXPECT_TRUE(FindLineChanges(longer, u"a", {false, false, algorithm}).skipped);
        // at the limit itself the line is still compared
        std::u16string changed = limit;
        changed[5000] = u'b';
        const LineChanges compared = FindLineChanges(limit, changed, {false, false, algorithm});
        EXPECT_FALSE(compared.skipped);
        EXPECT_EQ(Show(compared.ranges[1]), "[5000,5001)");
    }
}

// Whatever the lines, what is left unmarked on the two sides is the same text (after the
// options), and the ranges are in order, apart and inside their line.
TEST(LineChangesTest, UnmarkedCharactersAgreeOnBothSides)
{
    std::mt19937 random(20240611);
    const std::u16string alphabet = u"abcAB \t";
    auto line = [&] {
        std::u16string s(random() % 24, u' ');
        for (char16_t& c : s)
            c = alphabet[random() % alphabet.size()];
        return s;
    };
    for (int round = 0; round < 400; ++round) {
        const std::u16string left = line(), right = line();
        const CompareOptions options{(round & 1) != 0, (round & 2) != 0, (round & 4) ? algND : algNP};
        const LineChanges changes = FindLineChanges(left, right, options);
        std::u16string kept[2];
        for (int side = 0; side < 2; ++side) {
            const std::u16string& s = side == 0 ? left : right;
            const Ranges& ranges = changes.ranges[static_cast<std::size_t>(side)];
            for (std::size_t k = 0; k < ranges.size(); ++k) {
                ASSERT_GT(ranges[k].length, 0u);
                ASSERT_TRUE(k == 0 || ranges[k].start > ranges[k - 1].start + ranges[k - 1].length);
                ASSERT_LE(ranges[k].start + ranges[k].length, s.size());
            }
            for (std::size_t i = 0; i < s.size(); ++i) {
                const bool marked = std::any_of(ranges.begin(), ranges.end(), [i](const CharRange& r) {
                    return i >= r.start && i < r.start + r.length;
                });
                const bool blank = s[i] == u' ' || s[i] == u'\t';
                if (options.ignoreWhitespace && blank) {
                    EXPECT_FALSE(marked) << "round " << round;
                    continue;
                }
                if (!marked)
                    kept[side] += options.ignoreCase && s[i] >= u'A' && s[i] <= u'Z' ? s[i] + 32 : s[i];
            }
        }
        EXPECT_TRUE(kept[0] == kept[1]) << "round " << round;
    }
}
