// The comparison options beyond ignoring case and all white space: the filters and their
// errors, substitutions, ignored blocks of changes, line ends, and how settings.ini keeps them.

#include "core/app/IniFile.h"
#include "core/compare/CompareSettings.h"
#include "core/compare/FileFacts.h"
#include "core/compare/IgnoredChanges.h"
#include "core/compare/LineFilters.h"
#include "core/compare/TextComparison.h"
#include "core/compare/UnifiedDiff.h"
#include "support/Scoped.h"

#include <gtest/gtest.h>

#include <QFile>

#include <random>
#include <tuple>

using namespace core;
using namespace textdiff;

namespace {

std::string Kinds(const TextComparison& c)
{
    std::string out;
    for (const TCompareRec& r : c.Records())
        out += "NADM"[r.Kind];
    return out;
}

// the texts as UTF-16, or as UTF-8 bytes (the form a UTF-8 file is kept in)
LinedText Text(const std::string& utf8, bool asBytes)
{
    if (asBytes) {
        auto owner = std::make_shared<const std::string>(utf8);
        return LinedText(Utf8Text{std::shared_ptr<const char[]>(owner, owner->data()), *owner});
    }
    std::u16string text;
    DecodeUtf8(utf8, text);
    return LinedText(std::move(text));
}

std::unique_ptr<TextComparison> Compared(const std::string& left, const std::string& right,
                                         const CompareOptions& options, bool asBytes = false)
{
    auto c = std::make_unique<TextComparison>();
    c->SetText(0, Text(left, asBytes));
    c->SetText(1, Text(right, asBytes));
    c->SetOptions(options);
    EXPECT_TRUE(c->Run());
    return c;
}

CompareOptions WithSubstitution(std::string pattern, std::string replacement)
{
    CompareOptions o;
    o.substitutions.push_back({std::move(pattern), std::move(replacement), true});
    return o;
}

} // namespace

// A pattern that does not compile names itself, where (in characters, 1-based in the text) and why.
TEST(LineFilters, BrokenPatternsSayWhere)
{
    struct Case {
        const char* pattern;
        std::size_t position;
        const char* message;
    };
    const Case cases[] = {
        {"(ab", 3, "invalid regular expression '(ab' at character 4: missing )"},
        {"ab)", 2, "invalid regular expression 'ab)' at character 3: unexpected )"},
        {"x[a", 1, "invalid regular expression 'x[a' at character 2: missing ]"},
        {"a**", 1, "invalid regular expression 'a**' at character 2: bad repetition operator"},
        {"ab\\", 3, "invalid regular expression 'ab\\' at character 4: trailing \\"},
        {"\xC3\xA9\xC3\xA9(", 3, nullptr}, // characters, not bytes
        {"(a)(b))", 6, nullptr},
        {"[)](", 4, nullptr}, // the ) in a class closes nothing, the ( is open
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const std::optional<FilterError> e = CheckPattern(c.pattern);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Pattern(), c.pattern);
        EXPECT_EQ(e->Position(), c.position);
        if (c.message) {
            EXPECT_EQ(std::string(e->what()).substr(0, std::string(c.message).size()), c.message) << e->what();
        }
    }
    EXPECT_FALSE(CheckPattern("^\\d{2}:\\d{2}$"));
    // a replacement that names a group the pattern has not
    const auto e = CheckSubstitution("(a)b", "x\\2");
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->InReplacement());
    EXPECT_EQ(e->Position(), 1u);
    EXPECT_FALSE(CheckSubstitution("(a)b", "\\1\\\\\\0"));
}

TEST(LineFilters, MatchAndSubstitute)
{
    EXPECT_TRUE(PatternMatches("\\d:\\d", "at 1:2 then"));
    EXPECT_FALSE(PatternMatches("^\\d", "at 1"));
    EXPECT_TRUE(PatternMatches("é", "café")); // UTF-8 characters
    EXPECT_EQ(SubstituteLine({"\\d{2}:\\d{2}:\\d{2}", "TIME", true}, "12:00:01 up, 12:00:02 down"),
              "TIME up, TIME down");
    EXPECT_EQ(SubstituteLine({"v(\\d+)\\.(\\d+)", "v\\2.\\1", true}, "v1.22"), "v22.1");
    EXPECT_EQ(SubstituteLine({"x*", "-", true}, "ab"), "-a-b-"); // empty matches too
    EXPECT_THROW(SubstituteLine({"(", "", true}, "a"), FilterError);
    // a hostile pattern takes time linear in the line
    EXPECT_FALSE(PatternMatches("(a+)+$", std::string(100000, 'a') + "!"));
}

// Substitution filters make lines that differ only where they match equal; the lines are still
// the texts' own. UTF-16 and UTF-8 texts give the same records.
TEST(CompareOptions, SubstitutionsMakeLinesEqual)
{
    const std::string left = "12:00:01 start\nversion 1.2.3\nsame\nend",
                      right = "13:14:15 start\nversion 1.3\nsame\nEnd";
    for (const bool bytes : {false, true}) {
        SCOPED_TRACE(bytes ? "UTF-8" : "UTF-16");
        EXPECT_EQ(Kinds(*Compared(left, right, {}, bytes)), "MMNM");
        CompareOptions o = WithSubstitution("\\d\\d:\\d\\d:\\d\\d", "TIME");
        o.substitutions.push_back({"[\\d.]+$", "", true});
        const auto c = Compared(left, right, o, bytes);
        EXPECT_EQ(Kinds(*c), "NNNM");
        EXPECT_EQ(c->LineText(0, 0), u"12:00:01 start");
        o.ignoreCase = true; // the line options after the substitutions
        EXPECT_EQ(Kinds(*Compared(left, right, o, bytes)), "NNNN");
        o.substitutions[0].enabled = false; // a filter turned off counts for nothing
        EXPECT_EQ(Kinds(*Compared(left, right, o, bytes)), "MNNN");
    }
    // a replacement that makes two different lines collide in CRC-32 does not make them equal
    EXPECT_EQ(Kinds(*Compared("x\nA\ny", "x\nB\ny", WithSubstitution("A", ":`AkTX}8"))), "NMN");
    CompareOptions o = WithSubstitution("A", ":`AkTX}8");
    o.substitutions.push_back({"B", "biZ-P&fT", true});
    EXPECT_EQ(Kinds(*Compared("x\nA\ny", "x\nB\ny", o)), "NMN");
}

// A broken filter is refused: SetOptions throws and the comparison keeps its options.
TEST(CompareOptions, BrokenFiltersAreRefused)
{
    TextComparison c;
    c.SetText(0, Text("a\n", false));
    c.SetText(1, Text("b\n", false));
    CompareOptions good = WithSubstitution("a", "b");
    c.SetOptions(good);
    CompareOptions bad = good;
    bad.lineFilters.push_back({"(", true});
    EXPECT_THROW(c.SetOptions(bad), FilterError);
    EXPECT_EQ(c.Options(), good);
    ASSERT_TRUE(c.Run());
    EXPECT_EQ(Kinds(c), "N");
    bad.lineFilters.back().enabled = false; // a disabled filter is not compiled
    EXPECT_NO_THROW(c.SetOptions(bad));
}

// Blocks whose lines are all blank (-B) or all matched by a line filter (-I) are ignored: known
// as such, not counted. The records stay as they are.
TEST(CompareOptions, IgnoredBlocksAreKnownAndNotCounted)
{
    struct Case {
        std::string left, right;
        bool blank;
        std::vector<std::string> filters;
        const char* kinds;
        std::vector<IgnoredChanges::Block> blocks;
        TDiffStats counted;
    };
    const Case cases[] = {
        {"a\n\nb\nc\n", "a\nb\nx\n", true, {}, "NDNM", {{1, 2}}, {2, 0, 0, 1}},
        {"a\n  \nb\n", "a\nb\n", true, {}, "NDN", {}, {2, 0, 1, 0}}, // not blank without white-space options
        {"a\n# one\nb\n", "a\n# two\n\nb\n", true, {"^#"}, "NMAN", {{1, 3}}, {2, 0, 0, 0}},
        {"a\n# one\nb\n", "a\n# two\n\nb\n", false, {"^#"}, "NMAN", {}, {2, 1, 0, 1}}, // one line is neither
        {"a\n12:00 x\nb\n", "a\n13:00 y\nb\n", false, {"^#", "\\d\\d:\\d\\d"}, "NMN", {{1, 2}}, {2, 0, 0, 0}},
        {"a\nb\n", "a\nb\n", true, {"."}, "NN", {}, {2, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left + "|" + c.right);
        for (const bool bytes : {false, true}) {
            CompareOptions o;
            o.ignoreBlankLines = c.blank;
            for (const std::string& f : c.filters)
                o.lineFilters.push_back({f, true});
            const auto comparison = Compared(c.left, c.right, o, bytes);
            EXPECT_EQ(Kinds(*comparison), c.kinds);
            EXPECT_EQ(comparison->Ignored().blocks, c.blocks);
            const TDiffStats s = comparison->CountedStats();
            EXPECT_EQ(std::tie(s.matches, s.adds, s.deletes, s.modifies),
                      std::tie(c.counted.matches, c.counted.adds, c.counted.deletes, c.counted.modifies));
            const TDiffStats all = comparison->Stats();
            EXPECT_EQ(
                comparison->Ignored().RecordCount(),
                static_cast<std::size_t>(all.adds + all.deletes + all.modifies - s.adds - s.deletes - s.modifies));
            for (std::size_t k = 0; k < comparison->Records().size(); ++k) {
                bool in = false;
                for (const auto& b : c.blocks)
                    in |= k >= b.firstRecord && k < b.endRecord;
                EXPECT_EQ(comparison->Ignored().Contains(k), in) << k;
            }
        }
    }
    // white space only is blank with -Z, -b or -w
    CompareOptions o;
    o.ignoreBlankLines = true;
    o.ignoreTrailingSpace = true;
    EXPECT_EQ(Compared("a\n \t\nb\n", "a\nb\n", o)->Ignored().blocks.size(), 1u);
}

// "Compare line ends": lines that differ only in their line end (the last one's may be none)
// are modified; with stripTrailingCr CR LF is LF. Off, they match, as before.
TEST(CompareOptions, LineEndsCompared)
{
    const std::string left = "a\r\nb\nc\rd\ne", right = "a\nb\nc\nd\ne\n";
    for (const bool bytes : {false, true}) {
        SCOPED_TRACE(bytes ? "UTF-8" : "UTF-16");
        EXPECT_EQ(Kinds(*Compared(left, right, {}, bytes)), "NNNNN");
        CompareOptions o;
        o.compareLineEnds = true;
        EXPECT_EQ(Kinds(*Compared(left, right, o, bytes)), "MNMNM");
        o.stripTrailingCr = true;
        EXPECT_EQ(Kinds(*Compared(left, right, o, bytes)), "NNMNM");
        o.ignoreCase = true;
        EXPECT_EQ(Kinds(*Compared("A\r\nb\n", "a\nB\r\n", o, bytes)), "NN");
    }
    // a change of the line-end option renumbers the lines
    TextComparison c;
    c.SetText(0, Text("a\r\n", false));
    c.SetText(1, Text("a\n", false));
    ASSERT_TRUE(c.Run());
    EXPECT_EQ(Kinds(c), "N");
    CompareOptions o;
    o.compareLineEnds = true;
    c.SetOptions(o);
    ASSERT_TRUE(c.Run());
    EXPECT_EQ(Kinds(c), "M");
}

// In a patch an ignored block is left out, unless it lies within the context of a change that is
// printed (there GNU diff prints it too, so that the hunk is whole).
TEST(CompareOptions, PatchesLeaveIgnoredBlocksOut)
{
    const std::string left = "1\n\n2\n3\n4\n5\n6\n7\n8\n9\nX\n10\n11\n\n12\n",
                      right = "1\n2\n3\n4\n5\n6\n7\n8\n9\nY\n10\n11\n12\n";
    CompareOptions o;
    o.ignoreBlankLines = true;
    const auto c = Compared(left, right, o);
    ASSERT_EQ(c->Ignored().blocks.size(), 2u);
    const RawText a = SplitRawText(left), b = SplitRawText(right);
    const std::string patch =
        MakeUnifiedDiff(c->Records(), a, b, PatchOptionsOf(o, &c->Ignored()), 3, {"a", "t"}, {"b", "t"});
    // the first blank line is 8 lines before the change, the second 2 after it
    EXPECT_EQ(patch, "--- a\tt\n+++ b\tt\n@@ -8,8 +7,7 @@\n 7\n 8\n 9\n-X\n+Y\n 10\n 11\n-\n 12\n");
    // only ignored blocks: no patch
    const auto blanks = Compared("a\n\nb\n", "a\nb\n", o);
    EXPECT_EQ(MakeUnifiedDiff(blanks->Records(), SplitRawText("a\n\nb\n"), SplitRawText("a\nb\n"),
                              PatchOptionsOf(o, &blanks->Ignored()), 3, {"a", "t"}, {"b", "t"}),
              "");
}

// settings.ini: the new keys beside the design's three, which keep their names and values; the
// filters' texts come back exactly.
TEST(CompareOptions, SettingsKeepEveryOption)
{
    testsupport::TempDir dir;
    const QString file = QString::fromStdString((dir.Root() / "settings.ini").string());
    CompareOptions o;
    o.ignoreCase = true;
    o.algorithm = algND;
    o.ignoreSpaceChange = true;
    o.ignoreTrailingSpace = true;
    o.expandTabs = true;
    o.ignoreBlankLines = true;
    o.compareLineEnds = true;
    o.lineFilters = {{"^#", true}, {" 100% sure ", false}, {"a=b;c\td", true}};
    o.substitutions = {{"\\d+", "N", true}, {"(x)", " \\1 %", false}};
    {
        IniFile ini(file);
        CompareSettings settings(ini);
        settings.SetOptions(o);
        settings.SetShowIgnored(false);
        EXPECT_EQ(settings.Options(), o);
    }
    IniFile ini(file);
    EXPECT_EQ(ReadCompareOptions(ini), o);
    EXPECT_EQ(ini.ReadString("Settings", "IgnoreCase"), "ON");
    EXPECT_EQ(ini.ReadString("Settings", "IgnoreSpaceChange"), "ON");
    EXPECT_EQ(ini.ReadString("Settings", "Algorithm"), "DifferenceAlgorithm");
    EXPECT_EQ(ini.ReadString("Settings", "LineFilter2"), "OFF,%20100%25 sure%20");
    EXPECT_FALSE(ReadShowIgnored(ini));
    CompareSettings again(ini);
    EXPECT_FALSE(again.ShowIgnored());
    // fewer filters: the ones beyond the count are gone
    o.lineFilters.resize(1);
    again.SetOptions(o);
    EXPECT_EQ(ReadCompareOptions(IniFile(file)).lineFilters, o.lineFilters);
    // a file without the new keys reads as before
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Settings]\nIgnoreCase=ON\nIgnoreSpaceChange=on\nLineFilters=9999999999\nLineFilter1=maybe\n");
    f.close();
    CompareOptions expected;
    expected.ignoreCase = true;
    EXPECT_EQ(ReadCompareOptions(IniFile(file)), expected);
}

// Two UTF-8 texts are compared as keys made of their bytes: under every combination of the line
// options (and with a substitution) they give the records their UTF-16 forms give, also with
// lines beyond ASCII, tabs, and the Turkish dotted i.
TEST(CompareOptions, Utf8KeysGiveTheRecordsOfUtf16)
{
    const char* const pieces[] = {"a",        "A",        "i",
                                  "I",        "\xC4\xB1", "\xC3\xA9",
                                  "\xC3\x89", " ",        "  ",
                                  "\t",       "\xC2\xA0", "\xE3\x80\x80",
                                  "x",        "1",        "\xF0\x9F\x98\x80",
                                  "\xC3\x9F"};
    std::mt19937 rng(11);
    auto text = [&] {
        std::string t;
        for (int line = 0; line < 300; ++line) {
            for (unsigned k = rng() % 6; k > 0; --k)
                t += pieces[rng() % std::size(pieces)];
            t += rng() % 4 ? "\n" : "\r\n";
        }
        return t;
    };
    const std::string left = text(), right = text();
    for (const char* language : {"en_US.UTF-8", "tr_TR.UTF-8"}) {
        const testsupport::ScopedCasingLanguage casing(language);
        for (unsigned bits = 0; bits < 64; ++bits) {
            CompareOptions o;
            o.ignoreCase = bits & 1;
            o.ignoreWhitespace = bits & 2;
            o.ignoreSpaceChange = bits & 4;
            o.ignoreTrailingSpace = bits & 8;
            o.expandTabs = bits & 16;
            if (bits & 32)
                o.substitutions.push_back({"[1x]+", "N", true});
            SCOPED_TRACE(std::string(language) + " " + std::to_string(bits));
            const auto wide = Compared(left, right, o, false), bytes = Compared(left, right, o, true);
            ASSERT_TRUE(bytes->Text(0).IsUtf8());
            ASSERT_EQ(wide->Records().size(), bytes->Records().size());
            for (std::size_t k = 0; k < wide->Records().size(); ++k) {
                const TCompareRec &a = wide->Records()[k], &b = bytes->Records()[k];
                ASSERT_EQ(std::tie(a.Kind, a.oldIndex1, a.oldIndex2), std::tie(b.Kind, b.oldIndex1, b.oldIndex2)) << k;
            }
        }
    }
}

// What a file's bytes say beside its lines, and where two files differ in it.
TEST(FileFacts, EncodingMarkLineEndsAndFinalLineEnd)
{
    struct Case {
        std::string bytes;
        FileFacts facts;
    };
    const Case cases[] = {
        {"a\nb\n", {"UTF-8", false, "LF", true}},
        {"\xEF\xBB\xBF"
         "a\r\nb",
         {"UTF-8", true, "CR LF", false}},
        {"a\rb\r", {"UTF-8", false, "CR", true}},
        {"a\r\nb\nc", {"UTF-8", false, "mixed", false}},
        {"caf\xE9\n", {"ANSI", false, "LF", true}},
        {std::string("\xFF\xFE"
                     "a\0\r\0\n\0",
                     8),
         {"UTF-16 LE", true, "CR LF", true}},
        {std::string("\xFE\xFF\0a\0\n\0b", 8), {"UTF-16 BE", true, "LF", false}},
        {"", {"UTF-8", false, "none", false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribeBytes(c.bytes), c.facts) << c.bytes;
    // a part of a large file cut in the middle of a character is still UTF-8
    EXPECT_EQ(DescribeBytes("a\n\xC3", false, "z\n").encoding, "UTF-8");
    EXPECT_TRUE(DescribeBytes("a\n\xC3", false, "z\n").finalLineEnd);
    EXPECT_EQ(FactsThatDiffer(DescribeBytes("a\nb\n"), DescribeBytes("a\nc\n")), std::vector<std::string>());
    EXPECT_EQ(FactsThatDiffer(DescribeBytes("\xEF\xBB\xBF"
                                            "a\r\nb\r\n"),
                              DescribeBytes("a\nb")),
              (std::vector<std::string>{"UTF-8 with BOM, line ends CR LF, final line end",
                                        "UTF-8, no BOM, line ends LF, no final line end"}));
}
