// Two texts compared as lists in any order: multisets of lines under the options.

#include "core/compare/ListComparison.h"

#include <gtest/gtest.h>

using namespace core;

TEST(ListComparison, GroupsCountsAndOrder)
{
    TextComparison c;
    c.SetText(0, LinedText(std::u16string(u"pear\napple\nfig\napple\napple\nkiwi\n")));
    c.SetText(1, LinedText(std::u16string(u"apple\nlime\nKIWI\npear\nlime\nplum\n")));
    const ListComparison lists = CompareAsLists(c);
    // in Text #1's order of first places; apple three times against once
    EXPECT_EQ(lists.inBoth, (std::vector<ListEntry>{{0, 1}, {1, 1}}));
    EXPECT_EQ(lists.onlyIn1, (std::vector<ListEntry>{{1, 2}, {2, 1}, {5, 1}}));
    EXPECT_EQ(lists.onlyIn2, (std::vector<ListEntry>{{1, 2}, {2, 1}, {5, 1}}));
    EXPECT_EQ(lists.linesInBoth, 2u);
    EXPECT_EQ(lists.linesOnlyIn1, 4u);
    EXPECT_EQ(lists.linesOnlyIn2, 4u);
    EXPECT_FALSE(lists.Same());
    EXPECT_EQ(ListGroupText(c.Text(0), lists.onlyIn1), u"apple\napple\nfig\nkiwi\n");
    EXPECT_EQ(ListGroupText(c.Text(1), lists.onlyIn2), u"lime\nlime\nKIWI\nplum\n");

    // under the options: kiwi and KIWI are one line
    c.SetOptions({true, false, textdiff::algNP});
    const ListComparison ignoring = CompareAsLists(c);
    EXPECT_EQ(ignoring.inBoth, (std::vector<ListEntry>{{0, 1}, {1, 1}, {5, 1}}));
    EXPECT_EQ(ignoring.onlyIn2, (std::vector<ListEntry>{{1, 2}, {5, 1}}));
}

TEST(ListComparison, AReportOfTheGroups)
{
    TextComparison c;
    c.SetText(0, LinedText(std::u16string(u"<b>\napple\napple\n")));
    c.SetText(1, LinedText(std::u16string(u"apple\nplum\n")));
    const std::string page = MakeListsReport(c, CompareAsLists(c), "a.txt", "b&c.txt");
    EXPECT_NE(page.find("<title>a.txt \u2194 b&amp;c.txt as lists</title>"), std::string::npos);
    EXPECT_NE(page.find("Only in Text #1: 2 lines, 2 distinct"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"t\">&lt;b&gt;</td>"), std::string::npos); // escaped
    EXPECT_NE(page.find("Only in Text #2: 1 line, 1 distinct"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"t\">plum</td>"), std::string::npos);
    EXPECT_NE(page.find("In both: 1 line, 1 distinct"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
}

TEST(ListComparison, SameListsInAnotherOrderAndEmptyTexts)
{
    TextComparison c;
    c.SetText(0, LinedText(std::u16string(u"b\na\nb\nc\n")));
    c.SetText(1, LinedText(std::u16string(u"c\nb\nb\na\n")));
    const ListComparison lists = CompareAsLists(c);
    EXPECT_TRUE(lists.Same());
    EXPECT_EQ(lists.inBoth, (std::vector<ListEntry>{{0, 2}, {1, 1}, {3, 1}}));

    EXPECT_TRUE(CompareAsLists({}, {}).Same());
    const std::vector<std::uint32_t> one{0, 0, 1};
    const ListComparison left = CompareAsLists(one, {});
    EXPECT_EQ(left.onlyIn1, (std::vector<ListEntry>{{0, 2}, {2, 1}}));
    EXPECT_TRUE(left.inBoth.empty());
    const std::vector<std::uint32_t> hashes{0xDEADBEEF};
    EXPECT_THROW(CompareAsLists(hashes, hashes), std::invalid_argument); // not line classes
}

TEST(ListComparison, ManyLinesByClassNumbers)
{
    // a million lines of 1,000 classes each way, Text #2 in the reverse order and one line short
    std::vector<std::uint32_t> a(1000000), b;
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = static_cast<std::uint32_t>(i * 7919 % 1000);
    b.assign(a.rbegin(), a.rend() - 1); // without a[0]
    const ListComparison lists = CompareAsLists(a, b);
    ASSERT_EQ(lists.onlyIn1.size(), 1u);
    EXPECT_EQ(lists.onlyIn1[0], (ListEntry{0, 1}));
    EXPECT_TRUE(lists.onlyIn2.empty());
    EXPECT_EQ(lists.inBoth.size(), 1000u);
    EXPECT_EQ(lists.linesInBoth, 999999u);
}
