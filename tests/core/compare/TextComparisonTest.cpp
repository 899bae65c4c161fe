// The comparison of two texts: options as values, reruns that redo only what changed, and the
// engine's refusals and cancels passed through.

#include "core/compare/TextComparison.h"
#include "textdiff/LineClasses.h"

#include <gtest/gtest.h>

#include <random>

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
