// Line hashes, the ignore options, and exact line classes.

#include "textdiff/HashUnit.h"
#include "support/Scoped.h"
#include "textdiff/LineClasses.h"

#include <gtest/gtest.h>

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
