// Line hashes, the ignore options, and exact line classes.

#include "textdiff/HashUnit.h"
#include "support/Scoped.h"
#include "textdiff/LineClasses.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace textdiff;

TEST(LineHash, KnownValues)
{
    EXPECT_EQ(LineHash(u"abc", false, false), 0xAD957AB0u);
    EXPECT_EQ(LineHash(u"abc", true, false), 0x9F8FF41Au);
    EXPECT_EQ(LineHash(u"ABC", false, false), 0x9F8FF41Au);
    EXPECT_EQ(LineHash(u"", false, false), 0u);
    EXPECT_EQ(LineHash(u"", true, true), 0u);
    EXPECT_EQ(Crc32OfChars(u"abc", 0), 0u);
    EXPECT_EQ(Crc32OfChars(u"abc", -1), 0u);
    EXPECT_EQ(Crc32OfChars(u"abcdef", 3), 0xAD957AB0u);
}

TEST(LineHash, IgnoreWhitespaceRemovesEveryBlank)
{
    const std::u16string alike[] = {u"a b",
                                    u"ab",
                                    u" a\tb ",
                                    u"a\u00A0b",
                                    u"a\u3000b",
                                    u"a\u2028b\u2029",
                                    u"a\u0085\u000B\u000C\rb",
                                    u"\u2000a\u200Ab\u202F\u205F"};
    for (const auto& line : alike)
        EXPECT_EQ(LineHash(line, false, true), LineHash(u"ab", false, false));
    EXPECT_EQ(LineHash(u" \t  \t", false, true), 0u); // blank line equals an empty one
    // zero-width space is a format character, not white space
    EXPECT_NE(LineHash(u"a\u200Bb", false, true), LineHash(u"ab", false, false));
    EXPECT_NE(LineHash(u"a b", false, false), LineHash(u"ab", false, false));
}

TEST(LineHash, WhitespaceGoesBeforeCaseFolding)
{
    EXPECT_EQ(LineHash(u" a B c ", true, true), LineHash(u"ABC", false, false));
}

TEST(LineHash, CasingFollowsTheLanguage)
{
    EXPECT_EQ(LineHash(u"istanbul", true, false), LineHash(u"ISTANBUL", false, false));
    EXPECT_EQ(LineHash(u"straße", true, false), LineHash(u"STRAßE", false, false)); // one unit for one
    EXPECT_EQ(LineHash(u"ωмega", true, false), LineHash(u"ΩМEGA", false, false));
    EXPECT_EQ(LineHash(u"\U00010428", true, false), LineHash(u"\U00010400", false, false)); // Deseret
    const testsupport::ScopedCasingLanguage turkish("tr_TR.UTF-8");
    EXPECT_EQ(LineHash(u"istanbul", true, false), LineHash(u"\u0130STANBUL", false, false));
    EXPECT_EQ(LineHash(u"\u0131", true, false), LineHash(u"I", false, false));
}

TEST(LineClasses, EqualClassesExactlyForEqualTexts)
{
    // two short lines with the same CRC-32 of their UTF-16 bytes
    const std::u16string x = u":`AkTX}8", y = u"biZ-P&fT";
    ASSERT_EQ(LineHash(x, false, false), LineHash(y, false, false));
    TLineClasses classes(false, false);
    const auto cx = classes.Add(x);
    const auto cy = classes.Add(y);
    EXPECT_NE(cx, cy);
    EXPECT_EQ(classes.Add(std::u16string(x)), cx);
    EXPECT_EQ(classes.ClassCount(), 2u);
}

TEST(LineClasses, IgnoreOptionsJoinClasses)
{
    struct Case {
        bool ignoreCase, ignoreWhitespace;
        const char16_t *a, *b;
        bool same;
    };
    const Case cases[] = {
        {false, false, u"abc", u"ABC", false}, {true, false, u"abc", u"ABC", true}, {false, true, u"a b", u"ab", true},
        {false, true, u"a b", u"AB", false},   {true, true, u" a\tb", u"AB", true}, {true, true, u"", u"   ", true},
    };
    for (const Case& c : cases) {
        TLineClasses classes(c.ignoreCase, c.ignoreWhitespace);
        const std::u16string a = c.a, b = c.b;
        EXPECT_EQ(classes.Add(a) == classes.Add(b), c.same) << std::string(a.begin(), a.end());
    }
}

TEST(LineClasses, ManyLinesKeepTheirClasses)
{
    // growth of the table must not lose or merge classes
    std::vector<std::u16string> lines;
    for (int i = 0; i < 50000; ++i) {
        const auto s = std::to_string(i * 7919 % 20000);
        lines.emplace_back(s.begin(), s.end());
    }
    TLineClasses classes(false, true);
    std::vector<std::uint32_t> ids;
    for (const auto& l : lines)
        ids.push_back(classes.Add(l));
    EXPECT_EQ(classes.ClassCount(), 20000u);
    for (std::size_t i = 0; i < lines.size(); i += 997)
        for (std::size_t j = 0; j < lines.size(); j += 1009)
            EXPECT_EQ(ids[i] == ids[j], lines[i] == lines[j]);
}

namespace {
TLineOptions WhiteSpace(const char* flags)
{
    TLineOptions o;
    for (const char* f = flags; *f; ++f) {
        o.ignoreCase |= *f == 'i';
        o.ignoreAllSpace |= *f == 'w';
        o.ignoreSpaceChange |= *f == 'b';
        o.ignoreTrailingSpace |= *f == 'Z';
        o.expandTabs |= *f == 'E';
    }
    return o;
}
} // namespace

// What each white-space option leaves of a line, as GNU diff's -w, -b, -Z and -E mean them.
TEST(LineHash, WhiteSpaceOptionsNormalizeAsGnuDiff)
{
    struct Case {
        const char* flags;
        const char16_t* line;
        const char16_t* normalized;
    };
    const Case cases[] = {
        {"", u" a \t b ", u" a \t b "},
        {"w", u" a \t b ", u"ab"},
        {"b", u" a \t b ", u" a b"},        // a run is one space, the run at the end none
        {"b", u"a\u00A0\u3000b\t", u"a b"}, // any white space
        {"b", u"   ", u""},
        {"Z", u" a \t b \t\u00A0", u" a \t b"},
        {"Z", u"\t ", u""},
        {"E", u"a\tb", u"a       b"}, // to the next multiple of 8 columns
        {"E", u"abcdefgh\tx", u"abcdefgh        x"},
        {"E", u"\U0001F600\tx", u"\U0001F600       x"}, // a surrogate pair is one column
        {"E", u"a\t ", u"a        "},
        {"EZ", u"a\tb\t", u"a       b"},
        {"bE", u"a\t\tb", u"a b"}, // -b covers -E
        {"wb", u" a  b ", u"ab"},  // the strongest rule wins
        {"bZ", u" a  b ", u" a b"},
        {"ib", u" a  B ", u" A B"}, // white space first, then case
        {"iZ", u"abc  ", u"ABC"},
    };
    for (const Case& c : cases) {
        const std::u16string line = c.line;
        SCOPED_TRACE(std::string(c.flags) + ": " + std::string(line.begin(), line.end()));
        std::u16string scratch;
        const TLineOptions options = WhiteSpace(c.flags);
        EXPECT_EQ(NormalizeLine(line, options, scratch), std::u16string_view(c.normalized));
        EXPECT_EQ(LineHash(line, options), LineHash(c.normalized, TLineOptions{}));
    }
}

// The options of the design keep their hashes through the new form.
TEST(LineHash, OldOptionsGiveTheSameHashes)
{
    for (const std::u16string line : {u"", u"abc", u" A b\tC ", u"istanbul  \u00A0", u"x\u2028y"})
        for (const bool ic : {false, true})
            for (const bool iw : {false, true}) {
                TLineOptions o;
                o.ignoreCase = ic;
                o.ignoreAllSpace = iw;
                EXPECT_EQ(LineHash(line, o), LineHash(line, ic, iw));
            }
}

TEST(LineHash, BlankLinesUnderTheOptions)
{
    EXPECT_TRUE(IsBlankLine(u"", WhiteSpace("")));
    EXPECT_FALSE(IsBlankLine(u" \t", WhiteSpace("")));
    EXPECT_FALSE(IsBlankLine(u" \t", WhiteSpace("E"))); // tabs expanded are still there
    for (const char* f : {"Z", "b", "w"}) {
        EXPECT_TRUE(IsBlankLine(u" \t\u00A0", WhiteSpace(f))) << f;
        EXPECT_FALSE(IsBlankLine(u" x ", WhiteSpace(f))) << f;
    }
}

// Lines whose texts differ after the options keep apart even when their hashes are equal, and
// lines equal after the options share a class.
TEST(LineClasses, EqualClassesExactlyForEqualTextsUnderEveryOption)
{
    const std::u16string x = u":`AkTX}8", y = u"biZ-P&fT"; // the same CRC-32
    struct Case {
        const char* flags;
        std::u16string a, b;
        bool same;
    };
    const Case cases[] = {
        {"Z", x + u"  ", y, false},          {"Z", x + u"  ", x + u"\t", true},   {"b", u" " + x, u" " + y, false},
        {"b", u"a  b", u"a\tb ", true},      {"b", u"a b", u"ab", false},         {"E", x, y, false},
        {"E", u"ab\tc", u"ab      c", true}, {"E", u"ab\tc", u"ab     c", false}, {"iZ", x + u" ", y, false},
        {"ibZE", u"A\tb ", u"a b", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flags) + ": " + std::string(c.a.begin(), c.a.end()));
        TLineClasses classes(WhiteSpace(c.flags));
        EXPECT_EQ(classes.Add(c.a) == classes.Add(c.b), c.same);
    }
    TLineClasses classes(WhiteSpace("Z"));
    ASSERT_EQ(classes.HashOf(x + u"  "), classes.HashOf(y)); // the texts differ, the hashes do not
}

// The plain numbering gives the numbers that Add gives, line after line: with hashes that all
// collide, with many lines repeated, with so many distinct ones that its table grows, and with
// a second text that is a version of the first (mostly its lines in its order).
TEST(LineClasses, PlainNumberingGivesTheNumbersOfAdd)
{
    std::mt19937 random(11);
    struct Case {
        const char* name;
        std::size_t lines;
        std::uint32_t values;   // distinct texts to draw from
        std::uint32_t hashMask; // the hashes kept: 0 makes every line collide with every other
        bool version = false;   // the second text: the first with a line in 20 changed
    };
    const Case cases[] = {
        {"empty", 0, 1, ~0u},
        {"repeats", 3000, 40, ~0u},
        {"all collide", 600, 50, 0},
        {"few hashes", 4000, 900, 7},
        {"grows", 6000, 100000, ~0u},
        {"version", 5000, 100000, ~0u, true},
        {"version of repeats", 5000, 30, ~0u, true},
        {"version, all collide", 800, 60, 0, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> text[2];
        for (auto& side : text)
            for (std::size_t i = 0; i < c.lines; ++i)
                side.push_back("line " + std::to_string(random() % c.values));
        text[1].resize(c.lines / 3); // sides of different lengths
        if (c.version) {
            text[1].clear();
            for (const std::string& line : text[0])
                switch (random() % 40) {
                case 0: // deleted
                    break;
                case 1: // inserted before it
                    text[1].push_back("new " + std::to_string(random() % 50));
                    text[1].push_back(line);
                    break;
                case 2: // changed
                    text[1].push_back(line + "!");
                    break;
                default:
                    text[1].push_back(line);
                }
        }
        TLineClasses added(false, false);
        std::vector<std::uint32_t> expected[2], numbered[2];
        for (int side = 0; side < 2; ++side)
            for (const std::string& line : text[side]) {
                expected[side].push_back(added.AddHashed(line, TLineClasses::HashOf(line)));
                numbered[side].push_back(TLineClasses::HashOf(line) & c.hashMask);
            }
        std::uint32_t classes = 0;
        ASSERT_TRUE(TLineClasses::NumberPlainLines(
            numbered[0], numbered[1], [&](std::size_t side, std::size_t i) { return std::string_view(text[side][i]); },
            classes));
        EXPECT_EQ(numbered[0], expected[0]) << c.name;
        EXPECT_EQ(numbered[1], expected[1]) << c.name;
        EXPECT_EQ(classes, added.ClassCount()) << c.name;
    }
}
