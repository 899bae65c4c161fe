// The comparison of two texts: options as values, reruns that redo only what changed, and the
// engine's refusals and cancels passed through.

#include "core/compare/TextComparison.h"
#include "support/Scoped.h"
#include "textdiff/LineClasses.h"

#include <gtest/gtest.h>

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

std::unique_ptr<TextComparison> Made(std::u16string left, std::u16string right, CompareOptions options = {})
{
    auto c = std::make_unique<TextComparison>();
    c->SetText(0, LinedText(std::move(left)));
    c->SetText(1, LinedText(std::move(right)));
    c->SetOptions(options);
    return c;
}

} // namespace

TEST(TextComparisonTest, OptionsDecideWhichLinesAreEqual)
{
    struct Case {
        const char16_t *left, *right;
        CompareOptions options;
        const char* kinds;
    };
    const CompareOptions none, icase{true, false, algNP}, space{false, true, algNP}, both{true, true, algNP};
    const Case cases[] = {
        {u"Hello\na b\nz", u"hello\nab\nz", none, "MMN"},
        {u"Hello\na b\nz", u"hello\nab\nz", icase, "NMN"},
        {u"Hello\na b\nz", u"hello\nab\nz", space, "MNN"},
        {u"Hello\na b\nz", u"hello\nab\nz", both, "NNN"},
        {u"a\r\nb\rc\n", u"a\nb\nc", none, "NNN"},           // every line end ends a line
        {u"x\n:`AkTX}8\ny", u"x\nbiZ-P&fT\ny", none, "NMN"}, // equal CRC-32, different text
        {u"a", u"a\na", none, "NA"},                         // the band search's choice
        {u"a", u"a\na", {false, false, algND}, "AN"},        // the difference engine's
    };
    for (const Case& c : cases) {
        const auto made = Made(c.left, c.right, c.options);
        TextComparison& comparison = *made;
        ASSERT_TRUE(comparison.Run());
        EXPECT_TRUE(comparison.Compared());
        EXPECT_EQ(Kinds(comparison), c.kinds) << c.kinds;
    }
}

TEST(TextComparisonTest, RerunsWithOtherOptionsWithoutNewTexts)
{
    const auto made = Made(u"Hello\na b\nz", u"hello\nab\nz");
    TextComparison& c = *made;
    ASSERT_TRUE(c.Run());
    EXPECT_EQ(Kinds(c), "MMN");
    c.SetOptions({true, true, algNP});
    EXPECT_FALSE(c.Compared()); // the old records no longer answer for these options
    ASSERT_TRUE(c.Run());
    EXPECT_EQ(Kinds(c), "NNN");
    c.SetOptions({true, true, algND});
    ASSERT_TRUE(c.Run());
    EXPECT_EQ(Kinds(c), "NNN");
    c.SetOptions({});
    ASSERT_TRUE(c.Run());
    EXPECT_EQ(Kinds(c), "MMN");
    const TDiffStats s = c.Stats();
    EXPECT_EQ(s.matches, 1);
    EXPECT_EQ(s.modifies, 2);
    EXPECT_EQ(c.Line(1, 1), u"ab");
}

TEST(TextComparisonTest, NestedRunIsRefusedAndCancelLeavesItUncompared)
{
    std::u16string a, b;
    std::mt19937 random(7); // two random texts over two lines: enough sweeps for the hook to be called
    for (int i = 0; i < 20000; ++i) {
        a.append({char16_t(u'a' + random() % 2), u'\n'});
        b.append({char16_t(u'a' + random() % 2), u'\n'});
    }
    const auto made = Made(a, b);
    TextComparison& c = *made;
    bool nested = true, called = false;
    c.SetProcessMessages([&] {
        if (called)
            return;
        called = true;
        nested = c.Run();
        c.Cancel();
    });
    EXPECT_FALSE(c.Run());
    EXPECT_TRUE(called);
    EXPECT_FALSE(nested);
    EXPECT_FALSE(c.Compared());

    c.SetProcessMessages({});
    EXPECT_TRUE(c.Run()); // compares again after a cancel
    EXPECT_TRUE(c.Compared());
}

TEST(TextComparisonTest, ClearGivesEverythingBack)
{
    const auto made = Made(u"a\nb", u"a\nc");
    TextComparison& c = *made;
    ASSERT_TRUE(c.Run());
    c.Clear();
    EXPECT_FALSE(c.Compared());
    EXPECT_EQ(c.Text(0).Count(), 0u);
    EXPECT_EQ(c.Text(1).Count(), 0u);
    EXPECT_TRUE(c.Records().empty());
    EXPECT_TRUE(c.Text(0).Text().empty());
}

TEST(TextComparisonTest, LargeTextsAreHashedOnTwoThreadsWithTheSameResult)
{
    // large enough for the two-thread path; the reference numbers the lines one by one
    std::u16string a, b;
    std::vector<std::u16string> lines1, lines2;
    for (int i = 0; i < 15000; ++i) {
        lines1.push_back(u"Line " + std::u16string(1, char16_t(u'A' + i % 13)));
        lines2.push_back(u"line  " + std::u16string(1, char16_t(u'a' + i % 11)));
        a += lines1.back() + u"\n";
        b += lines2.back() + u"\n";
    }
    const CompareOptions options{true, true, algNP};
    const auto made = Made(a, b, options);
    ASSERT_TRUE(made->Run());

    TLineClasses classes(true, true);
    std::vector<std::uint32_t> ids1, ids2;
    for (const auto& l : lines1)
        ids1.push_back(classes.Add(l));
    for (const auto& l : lines2)
        ids2.push_back(classes.Add(l));
    TDiff reference;
    reference.Execute(ids1, ids2, algNP);
    ASSERT_EQ(made->Records().size(), reference.CompareList().size());
    for (std::size_t i = 0; i < made->Records().size(); ++i) {
        EXPECT_EQ(made->Records()[i].Kind, reference.CompareList()[i].Kind) << i;
        EXPECT_EQ(made->Records()[i].oldIndex1, reference.CompareList()[i].oldIndex1) << i;
        EXPECT_EQ(made->Records()[i].oldIndex2, reference.CompareList()[i].oldIndex2) << i;
    }
}

// The result window reads a file with a UTF-8 mark as its bytes (no UTF-16 copy): the same lines
// and the same records, under every option, as decoding it to UTF-16 gives.
TEST(TextComparisonTest, MarkedUtf8FileReadAsBytesComparesAsDecoded)
{
    using namespace std::string_literals; // bytes with NULs in them
    testsupport::TempDir folder;
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        std::string bytes;
        bool keptAsBytes;
    };
    const Case cases[] = {
        {bom + "Hello\r\na b\r\nz\r\n", true}, // as COMPARE writes it
        {bom + "Hello\ra b\nz", true},         // a lone CR and LF, no final break
        {bom + "Gr\xC3\xBC\xC3\x9F"
               "e\r\n\xF0\x9F\x98\x80 x\r\n",
         true},                              // beyond ASCII
        {bom + "a\r\nb\0c\r\nd\r\n"s, true}, // a NUL is a character like any other
        {bom, true},                         // the mark alone: no line
        {"\xFF\xFE"
         "a\0\r\0\n\0B\0"s,
         false},                         // UTF-16 LE
        {"\xFE\xFF\0a\0\n\0B"s, false},  // UTF-16 BE
        {"Caf\xE9\r\nhello\r\n", false}, // no mark: the code page
        {"Gr\xC3\xBC\xC3\x9F"
         "e\n",
         false}, // no mark, valid UTF-8: still the code page
    };
    const CompareOptions optionSets[] = {{}, {true, false, algNP}, {false, true, algNP}, {true, true, algND}};
    const std::u16string other = u"hello\nab\nGR\u00DC\u00DFE\nz\n\U0001F600x\ncaf\u00E9";
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = folder.Write("f" + std::to_string(n++) + ".txt", c.bytes);

        std::optional<LinedText> read = ReadComparedFile(name, "CP1252");
        ASSERT_TRUE(read.has_value()) << name;
        EXPECT_EQ(read->IsUtf8(), c.keptAsBytes) << name;
        // what the window read before: the text decoded
        const LinedText expected(ReadTextFile(name, TextEncoding::Ansi, "CP1252").text);
        ASSERT_EQ(read->Count(), expected.Count()) << name;
        for (std::size_t i = 0; i < expected.Count(); ++i)
            EXPECT_EQ(read->LineText(i), expected.LineText(i)) << name << " line " << i;
        for (const CompareOptions& options : optionSets) {
            auto byBytes = Made(u"", other, options), decodedOnes = Made(u"", other, options);
            byBytes->SetText(0, *read);
            decodedOnes->SetText(0, expected);
            byBytes->PrepareTexts();
            ASSERT_TRUE(byBytes->Run() || expected.Count() == 0);
            ASSERT_TRUE(decodedOnes->Run() || expected.Count() == 0);
            EXPECT_EQ(Kinds(*byBytes), Kinds(*decodedOnes)) << name;
            ASSERT_EQ(byBytes->Records().size(), decodedOnes->Records().size());
            for (std::size_t r = 0; r < byBytes->Records().size(); ++r) {
                const TCompareRec &a = byBytes->Records()[r], &b = decodedOnes->Records()[r];
                EXPECT_EQ(std::tie(a.oldIndex1, a.oldIndex2), std::tie(b.oldIndex1, b.oldIndex2)) << name;
            }
        }
    }
    EXPECT_FALSE(ReadComparedFile(folder.Path("missing.txt"), "CP1252").has_value());
    // a mark followed by bytes that are not UTF-8: an error naming the file, as before
    EXPECT_THROW(ReadComparedFile(folder.Write("broken.txt", bom + "a\xFF\n"), "CP1252"), TextFileError);
}
